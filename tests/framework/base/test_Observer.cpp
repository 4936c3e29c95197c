/*
 * Pins down how Observer calls listeners kept under integer tags, above all when a listener
 * changes the observer during a call. Additions wait until the outermost notification ends; a
 * removed listener is skipped at once, but leaves the set only at that end. Most tests have
 * listeners append names to a shared list and compare it with the expected order. The rest cover
 * suspension, collected results, and destroying or copying an observer from inside a listener.
 */
#include "framework/base/Observer.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {
using Calls = std::vector<std::string>;

// The list is captured by reference and must outlive the observer's calls; the name is copied into
// the listener.
std::function<void(int)> recorder(Calls& calls, std::string name)
{
    return [&calls, name](int) { calls.push_back(name); };
}
} // namespace

TEST(Observer, CallsListenersInAscendingTagOrder)
{
    Observer<void(int)> observer;
    Calls calls;
    observer.add(30, recorder(calls, "c"));
    observer.add(-5, recorder(calls, "a"));
    observer.add(10, recorder(calls, "b"));
    observer.add(10, recorder(calls, "b2")); // replaces
    observer.pushevent(1);
    // Tags -5, 10 and 30 give the order, and tag 10 holds only its later listener.
    EXPECT_EQ(calls, (Calls{"a", "b2", "c"}));

    observer.remove(-5);
    calls.clear();
    observer.pushevent(1);
    EXPECT_EQ(calls, (Calls{"b2", "c"}));
}

TEST(Observer, PassesArgumentsToEveryListener)
{
    Observer<void(const std::string&, int)> observer;
    std::vector<std::string> seen;
    observer.add(1, [&](const std::string& s, int n) { seen.push_back(s + std::to_string(n)); });
    observer.add(2, [&](const std::string& s, int n) { seen.push_back(s + std::to_string(n * 2)); });
    std::string text = "v";
    observer.pushevent(text, 21);
    EXPECT_EQ(seen, (std::vector<std::string>{"v21", "v42"}));
}

TEST(Observer, TagsOfDistinctObjectsDoNotCollide)
{
    // Two addresses 4 GiB apart must stay two listeners on a 64-bit build.
    if (sizeof(void*) < 8)
        GTEST_SKIP() << "32-bit build";
    // These pointers are never dereferenced, only turned into tags. Cut to 32 bits, both would be
    // 0x1000, and the second add would replace the first.
    auto low = reinterpret_cast<const void*>(uintptr_t{0x1000});
    auto high = reinterpret_cast<const void*>(uintptr_t{0x1000} + (uintptr_t{1} << 32));
    Observer<void()> observer;
    int calls = 0;
    observer.add(observerTag(low), [&] { ++calls; });
    observer.add(observerTag(high), [&] { ++calls; });
    EXPECT_EQ(observer.size(), 2u);
    observer.pushevent();
    EXPECT_EQ(calls, 2);
}

TEST(Observer, ChangesDuringNotificationWaitUntilItEnds)
{
    Observer<void(int)> observer;
    Calls calls;
    observer.add(1, [&](int) {
        calls.push_back("first");
        observer.add(0, recorder(calls, "early"));   // would come before us
        observer.add(5, recorder(calls, "late-1"));  // would come after us
        observer.add(5, recorder(calls, "late-2"));  // the last addition per tag wins
        observer.add(2, recorder(calls, "replaced")); // replaces a listener that still runs now
    });
    observer.add(2, recorder(calls, "second"));

    observer.pushevent(0);
    EXPECT_EQ(calls, (Calls{"first", "second"}));
    // The tags are now 0, 1, 2 and 5: two are new, 2 was replaced in place, and 5 was queued twice
    // but counts once.
    EXPECT_EQ(observer.size(), 4u);

    calls.clear();
    // Without this, the listener would queue its additions again and put "first" into the list.
    observer.remove(1);
    observer.pushevent(0);
    EXPECT_EQ(calls, (Calls{"early", "replaced", "late-2"}));
}

TEST(Observer, RemovedDuringNotificationIsNotCalledLaterInIt)
{
    Observer<void(int)> observer;
    Calls calls;
    // The listener removes itself while its own code is running, so the observer must keep it
    // alive until it returns.
    observer.add(1, [&](int) {
        calls.push_back("remover");
        observer.remove(2);
        observer.remove(1); // removing itself is safe too
    });
    observer.add(2, recorder(calls, "victim"));
    observer.add(3, recorder(calls, "bystander"));

    observer.pushevent(0);
    EXPECT_EQ(calls, (Calls{"remover", "bystander"}));
    EXPECT_FALSE(observer.contains(1));
    EXPECT_FALSE(observer.contains(2));
    EXPECT_TRUE(observer.contains(3));
}

TEST(Observer, RemovalsAreAppliedAfterAdditions)
{
    // Add-then-remove and remove-then-add within one notification both end removed.
    Observer<void(int)> observer;
    // Tag 7 is new while tag 8 already has a listener, so both a pending and an existing entry are
    // covered.
    observer.add(1, [&](int) {
        observer.add(7, [](int) {});
        observer.remove(7);
        observer.remove(8);
        observer.add(8, [](int) {});
    });
    observer.add(8, [](int) {});
    observer.pushevent(0);
    EXPECT_FALSE(observer.contains(7));
    EXPECT_FALSE(observer.contains(8));
    EXPECT_TRUE(observer.contains(1));
}

TEST(Observer, NestedNotificationsDeferUntilTheOutermostEnds)
{
    Observer<void(int)> observer;
    Calls calls;
    observer.add(1, [&](int depth) {
        calls.push_back("a" + std::to_string(depth));
        if (depth == 0) {
            // Passing 1 stops the recursion, since only depth 0 notifies again.
            observer.pushevent(1);
            // The inner notification has ended, but ours still runs.
            EXPECT_TRUE(observer.contains(2));
            EXPECT_FALSE(observer.contains(9));
        }
    });
    observer.add(2, [&](int depth) {
        calls.push_back("b" + std::to_string(depth));
        if (depth == 1) {
            // The removal is recorded here but still pending when the inner call returns, which is
            // why contains(2) is true in the outer listener.
            observer.remove(2);
            observer.add(9, recorder(calls, "new"));
        }
    });

    observer.pushevent(0);
    // b was removed by the inner notification, so the outer one skips it.
    EXPECT_EQ(calls, (Calls{"a0", "a1", "b1"}));
    EXPECT_FALSE(observer.contains(2));
    EXPECT_TRUE(observer.contains(9));
    EXPECT_FALSE(observer.isNotifying());
}

TEST(Observer, SuspensionCountsAndSilencesBothKindsOfNotification)
{
    Observer<int(int)> observer;
    int calls = 0;
    observer.add(1, [&](int v) { ++calls; return v; });
    EXPECT_FALSE(observer.isSuspended());

    // Suspended twice, so one resume lowers the count to 1 and the observer stays silent.
    observer.suspend();
    observer.suspend();
    observer.pushevent(1);
    // A suspended observer returns no results at all, not default values.
    EXPECT_TRUE(observer.pushevent_result(1).empty());
    observer.resume();
    observer.pushevent(1);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(observer.isSuspended());

    observer.resume();
    observer.resume(); // an extra resume does not make the counter negative
    observer.pushevent(1);
    EXPECT_EQ(calls, 1);
    // Had the extra resume taken the count to -1, this suspend would only bring it back to 0 and
    // the listener would run.
    observer.suspend();
    observer.pushevent(1);
    EXPECT_EQ(calls, 1);
}

TEST(Observer, PusheventResultCollectsInTagOrder)
{
    Observer<int(int)> observer;
    observer.add(20, [](int v) { return v * 2; });
    observer.add(10, [](int v) { return v + 1; });
    // Runs between tags 10 and 20. With 5 as input, tag 10 gives 6 and this one gives 5; tag 20
    // would add 10 but is removed before its turn.
    observer.add(15, [&](int v) {
        observer.remove(20);
        return v;
    });
    EXPECT_EQ(observer.pushevent_result(5), (std::vector<int>{6, 5}));
    // The second run removes tag 20 again, though it is already gone, and the result is unchanged.
    EXPECT_TRUE(observer.pushevent_result(5) == (std::vector<int>{6, 5}));
    EXPECT_TRUE(Observer<int()>().pushevent_result().empty());
}

TEST(Observer, ListenerMayDestroyTheNotifier)
{
    struct Notifier {
        Observer<void()> changed;
    };
    auto notifier = std::make_unique<Notifier>();
    int calls = 0;
    notifier->changed.add(1, [&] {
        ++calls;
        // Destroys the observer in the middle of its own loop. pushevent must then stop without
        // touching its members, so the listener at tag 2 is not called.
        notifier.reset();
    });
    notifier->changed.add(2, [&] { ++calls; });
    notifier->changed.pushevent();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(notifier, nullptr);
}

TEST(Observer, CopyMadeDuringNotificationIsIdle)
{
    Observer<void()> original;
    // An optional lets the copy be constructed inside the listener, while the original is still
    // notifying.
    std::optional<Observer<void()>> copy;
    original.add(1, [&] { copy.emplace(original); });
    original.pushevent();
    ASSERT_TRUE(copy);
    // If the copy took over the notifying state, its additions would wait for the end of a
    // notification it never started.
    EXPECT_FALSE(copy->isNotifying());
    copy->add(5, [] {}); // applied at once, not deferred
    EXPECT_TRUE(copy->contains(5));
    EXPECT_TRUE(copy->contains(1));
}
