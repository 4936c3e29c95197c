// The store bridge: one answer a request, on the main thread in the per-frame
// update, details cached, and no purchase left waiting.
#include "tests/services/ServicesFixture.h"

#include <thread>

class StoreBridgeTest : public ServicesTest {
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        java("InApps", "requestDetails", "%s");
        java("InApps", "purchase", "%s");
    }
    static void answerDetails(const std::string& id, float price, const char* currency)
    {
        engine::java::callNative(path("InApps"), "nativeResultDetails",
                                 {0, id, price, std::string("$") + std::to_string(price), std::string(currency)});
    }
    static void answerPurchase(int result, const std::string& id)
    {
        engine::java::callNative(path("InApps"), "nativeResultPurchase", {result, id, std::string("token-1"), 0});
    }
};

TEST_F(StoreBridgeTest, DetailsAreAskedOnceAnsweredOnTheMainThreadAndThenCached)
{
    std::vector<inapp::SkuDetails> answers;
    auto keep = [&](const inapp::SkuDetails& d) { answers.push_back(d); };
    inapp::details("pack", keep);
    inapp::details("pack", keep);
    EXPECT_EQ(calls["InApps.requestDetails"].size(), 1u) << "one question for both askers";
    std::thread([] { answerDetails("pack", 4.99f, "EUR"); }).join();
    EXPECT_TRUE(answers.empty());
    stepFrames(1);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].result, inapp::Result::Success);
    EXPECT_EQ(answers[0].priceText, "4.99 EUR");

    inapp::details("pack", keep);
    EXPECT_EQ(answers.size(), 3u) << "a known price is answered at once";
    EXPECT_EQ(calls["InApps.requestDetails"].size(), 1u);
}

TEST(StoreBridge, PriceTextsNameTheCurrencyUnlessItIsRoublesOrDollars)
{
    struct Case {
        float price;
        const char* currency;
        const char* storeText;
        const char* shown;
    };
    const Case cases[] = {
        {4.99f, "USD", "$4.99", "$4.99"},
        {299, "RUB", "299 ₽", "299 ₽"},
        {4.49f, "EUR", "€4,49", "4.49 EUR"},
        {-1, "EUR", "", ""},
    };
    for (const Case& c : cases) {
        inapp::SkuDetails d;
        d.price = c.price;
        d.currency = c.currency;
        d.priceText = c.storeText;
        EXPECT_EQ(inapp::priceText(d), c.shown) << c.currency;
    }
}

TEST_F(StoreBridgeTest, APurchaseIsAnsweredOnceAndASecondOneWhileItWaitsFailsAtOnce)
{
    std::vector<inapp::PurchaseResult> first, second, third;
    inapp::purchase("gold1", [&](const inapp::PurchaseResult& r) { first.push_back(r); });
    inapp::purchase("gold2", [&](const inapp::PurchaseResult& r) { second.push_back(r); });
    ASSERT_EQ(second.size(), 1u) << "no wait indicator may stay up for it";
    EXPECT_EQ(second[0].result, inapp::Result::Failure);
    EXPECT_EQ(calls["InApps.purchase"].size(), 1u);

    answerPurchase(0, "level3"); // nobody asked for this one
    stepFrames(1);
    EXPECT_TRUE(first.empty());
    EXPECT_TRUE(logs.contains("nobody is waiting for"));
    answerPurchase(0, "gold1");
    answerPurchase(0, "gold1");
    stepFrames(2);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].result, inapp::Result::Success);
    EXPECT_EQ(first[0].text, "token-1");

    // Answered: the next purchase goes to the store.
    inapp::purchase("gold2", [&](const inapp::PurchaseResult& r) { third.push_back(r); });
    EXPECT_EQ(calls["InApps.purchase"].size(), 2u);
    EXPECT_TRUE(third.empty());
}

TEST_F(ServicesTest, WithoutAStoreEveryRequestIsStillAnswered)
{
    std::vector<inapp::PurchaseResult> bought;
    std::vector<inapp::SkuDetails> details;
    inapp::purchase("gold1", [&](const inapp::PurchaseResult& r) { bought.push_back(r); });
    inapp::details("gold1", [&](const inapp::SkuDetails& d) { details.push_back(d); });
    stepFrames(1);
    ASSERT_EQ(bought.size(), 1u);
    EXPECT_EQ(bought[0].result, inapp::Result::Failure);
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details[0].result, inapp::Result::Failure);
    EXPECT_EQ(details[0].price, -1);
    EXPECT_TRUE(inapp::loadNotConsumedProducts().empty());
}
