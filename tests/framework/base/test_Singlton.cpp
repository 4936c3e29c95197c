/*
 * Checks that shared() builds one instance on first use, runs onCreate once and then keeps
 * returning that object. The counters are global, so the first test must run before the second,
 * which also touches Counter.
 */
#include "framework/base/Singlton.h"

#include <gtest/gtest.h>

namespace {
int g_constructed = 0;
int g_created = 0;

class Counter : public Singlton<Counter> {
public:
    void onCreate() override
    {
        ++g_created;
        // The hook already sees the finished instance.
        seenSelf = &Counter::shared() == this;
    }
    int value = 0;
    bool seenSelf = false;

private:
    // The base class needs this to reach the private constructor.
    friend class Singlton<Counter>;
    Counter() { ++g_constructed; }
};

class Plain : public Singlton<Plain> {
public:
    int value = 7;
};
} // namespace

TEST(Singlton, FirstCallCreatesThenRunsOnCreateOnce)
{
    EXPECT_EQ(g_constructed, 0);
    Counter& first = Counter::shared();
    first.value = 5;
    EXPECT_EQ(&Counter::shared(), &first);
    EXPECT_EQ(Counter::shared().value, 5);
    EXPECT_EQ(g_constructed, 1);
    EXPECT_EQ(g_created, 1);
    EXPECT_TRUE(first.seenSelf);
}

TEST(Singlton, DefaultOnCreateDoesNothing)
{
    EXPECT_EQ(Plain::shared().value, 7);
    EXPECT_NE(static_cast<void*>(&Plain::shared()), static_cast<void*>(&Counter::shared()));
}
