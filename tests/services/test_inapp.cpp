// The store bridge: one answer a request, on the main thread in the per-frame
// update, details cached, and no purchase left waiting.
#include "tests/services/ServicesFixture.h"

#include <thread>

// Checks the store bridge from request to answer, with the store played by two recorded Java
// methods and two native callbacks. A details request or a purchase goes out at once, and the
// store's reply is delivered when a frame is stepped. Details may have several askers and are kept
// once known, while only one purchase can wait at a time. A request that cannot be sent still gets
// an answer, so that no caller waits forever.
class StoreBridgeTest : public ServicesTest {
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        java("InApps", "requestDetails", "%s");
        java("InApps", "purchase", "%s");
    }
    // The store text is built with std::to_string, which writes six decimals: 4.99 becomes
    // "$4.990000". The text expected by the test therefore cannot have been copied from it.
    static void answerDetails(const std::string& id, float price, const char* currency)
    {
        engine::java::callNative(path("InApps"), "nativeResultDetails",
                                 {0, id, price, std::string("$") + std::to_string(price), std::string(currency)});
    }
    // The text "token-1" is fixed, and a successful purchase hands it on to its caller.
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
    // Made from the price and the currency, because for EUR the store's own text is not shown.
    EXPECT_EQ(answers[0].priceText, "4.99 EUR");

    inapp::details("pack", keep);
    // No frame is stepped since the request, so the third answer must have come from inside the
    // call.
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
    // Dollars and roubles keep the store's text, while EUR at 4.49 is written as "4.49 EUR"
    // whatever the store's own format was. A price of -1 marks an unknown one and gives an empty
    // text, not "-1 EUR".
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
    // Checked before any frame is stepped: the refusal comes inside the call, and the first
    // purchase goes on waiting.
    ASSERT_EQ(second.size(), 1u) << "no wait indicator may stay up for it";
    EXPECT_EQ(second[0].result, inapp::Result::Failure);
    EXPECT_EQ(calls["InApps.purchase"].size(), 1u);

    answerPurchase(0, "gold1");
    // The first answer uses up the pending purchase, so the repeated one finds nobody and is only
    // logged.
    answerPurchase(0, "gold1");
    stepFrames(2);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].result, inapp::Result::Success);
    EXPECT_EQ(first[0].text, "token-1");
    EXPECT_TRUE(logs.contains("nobody is waiting for"));

    // Answered: the next purchase goes to the store.
    inapp::purchase("gold2", [&](const inapp::PurchaseResult& r) { third.push_back(r); });
    EXPECT_EQ(calls["InApps.purchase"].size(), 2u);
    EXPECT_TRUE(third.empty());
}

// An answer that does not name the pending product still ends its wait: a
// purchase left pending would refuse every later one for the rest of the run.
TEST_F(StoreBridgeTest, AnyAnswerOfTheStoreEndsThePendingPurchase)
{
    struct Case {
        const char* name;
        int result;
        const char* id;
        inapp::Result answered;
    };
    // Only a success that names the pending product counts as bought. A success for "level3" while
    // "gold1" waits ends the wait as a failure, so nothing is granted for the wrong product.
    const Case cases[] = {
        {"its own success", 0, "gold1", inapp::Result::Success},
        {"a failure naming no product", 1, "", inapp::Result::Failure},
        {"a failure naming another product", 1, "level3", inapp::Result::Failure},
        {"a success for another product", 0, "level3", inapp::Result::Failure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round ends with "gold2" still waiting for the store, and without this reset it
        // would refuse the next round's "gold1".
        inapp::reset();
        std::vector<inapp::PurchaseResult> answers;
        inapp::purchase("gold1", [&](const inapp::PurchaseResult& r) { answers.push_back(r); });
        answerPurchase(c.result, c.id);
        stepFrames(1);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].result, c.answered);
        // The answer carries the product that was asked for, even when the store named another or
        // none.
        EXPECT_EQ(answers[0].productId, "gold1");

        std::vector<inapp::PurchaseResult> next;
        inapp::purchase("gold2", [&](const inapp::PurchaseResult& r) { next.push_back(r); });
        EXPECT_TRUE(next.empty()) << "the next purchase goes to the store";
    }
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
    // The price is -1 and not 0, so an unknown price cannot be taken for a free product.
    EXPECT_EQ(details[0].price, -1);
    EXPECT_TRUE(inapp::loadNotConsumedProducts().empty());
}
