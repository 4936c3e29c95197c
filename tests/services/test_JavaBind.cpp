// Java methods found by class, method and argument format; what is not there is said once and skipped.
#include "tests/services/ServicesFixture.h"

#include "engine/platform/Device.h"

// Checks how a Java static method is found from a class, a name and a format string, and what
// happens when it is not there. The format is turned into the argument part of a Java signature,
// and a bind looks for a method registered under that exact signature. Tests register the Java
// side through the fixture, call through the bind and read the recorded arguments and the log.
// Registration may come or go between calls, and each call has to follow the current state.
TEST(JavaBind, FormatsBecomeArgumentCodes)
{
    struct Case {
        const char* format;
        std::optional<std::string> codes;
    };
    // Tokens map one by one, so "%s%d" gives a string code followed by I. An unknown letter, a
    // lone percent sign or a space between tokens makes the whole format invalid, which is nullopt
    // and not the empty string of a method without arguments.
    const Case cases[] = {
        {"", ""},
        {"void", ""},
        {"%s%d", "Ljava/lang/String;I"},
        {"%b%f%c", "ZFC"},
        {"%s%s%s", "Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;"},
        {"%x", std::nullopt},
        {"%s%", std::nullopt},
        {"%d %d", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JavaBind::argumentCodes(c.format), c.codes) << c.format;
    EXPECT_EQ(JavaBind::classPathOf("org.example.app", "Flurry"), "org/example/app/Flurry");
}

TEST_F(ServicesTest, ABindSaysWhetherItFoundItsMethodAndCallsItWithItsArguments)
{
    java("PushNotification", "createNotification", "%s%d");
    JavaBind found(kJavaPackage, "PushNotification", "createNotification", "%s%d");
    EXPECT_TRUE(found.isFound());
    EXPECT_TRUE(logs.contains("JavaBind: find method [ org/stonewatch/app/PushNotification createNotification"
                              "(Ljava/lang/String;I) ] found"));
    found.call("chest", 60);
    ASSERT_EQ(calls["PushNotification.createNotification"].size(), 1u);
    EXPECT_EQ(calls["PushNotification.createNotification"][0],
              (engine::java::Args{std::string("chest"), 60}));
    // A call that does not match the format is refused rather than sent wrong.
    found.call("chest");
    // The format promises a string and a number, so the call with the string alone leaves the
    // count at 1.
    EXPECT_EQ(calls["PushNotification.createNotification"].size(), 1u);

    JavaBind missing(kJavaPackage, "AdMob", "showBanner");
    EXPECT_FALSE(missing.isFound());
    EXPECT_TRUE(logs.contains("JavaBind: find method [ org/stonewatch/app/AdMob showBanner() ] not found"));
    missing.call();
    EXPECT_FALSE(JavaBind(kJavaPackage, "AdMob", "interstitialAvailabled", "", JavaBind::Returns::Bool).callBool());
}

TEST_F(ServicesTest, AnUnknownFormatTokenIsLoggedAndTheMethodCountsAsNotFound)
{
    java("Facebook", "share", "%s%s%s");
    // The registered method takes three strings, and only the middle token of this format differs,
    // so the failure comes from the format and not from an absent method.
    JavaBind bind(kJavaPackage, "Facebook", "share", "%s%q%s");
    EXPECT_FALSE(bind.isFound());
    EXPECT_TRUE(logs.contains("unknown argument format [%s%q%s]"));
    bind.call("a", "b", "c");
    EXPECT_TRUE(calls["Facebook.share"].empty());
}

// Whether the Java side is there is asked at each call, not once for the process.
TEST_F(ServicesTest, AnAddressOpensThroughTheJavaSideWhileItIsThereAndTheEngineOtherwise)
{
    std::vector<std::string> engineOpened;
    engine::Device::setOpenURLHandler([&](const std::string& url) {
        engineOpened.push_back(url);
        return true;
    });
    openUrl("https://a.example");
    java("AppActivity", "openUrl", "%s");
    openUrl("https://b.example");
    engine::java::clearStaticMethods();
    openUrl("https://c.example");
    // The handler refers to the local engineOpened, so it is taken off before the test ends.
    engine::Device::setOpenURLHandler({});
    EXPECT_EQ(engineOpened, (std::vector<std::string>{"https://a.example", "https://c.example"}));
    ASSERT_EQ(calls["AppActivity.openUrl"].size(), 1u);
    EXPECT_EQ(engine::java::asString(calls["AppActivity.openUrl"][0].at(0)), "https://b.example");

    // An initialization asked before the Java side came up is not the last word.
    AdMob::initialization();
    EXPECT_FALSE(AdMob::isInitialized());
    java("AdMob", "initialization", "");
    AdMob::initialization();
    EXPECT_TRUE(AdMob::isInitialized());
}

TEST_F(ServicesTest, AMethodThatComesLaterIsCalledByABindMadeBefore)
{
    JavaBind bind(kJavaPackage, "Tapjoy", "showOffers");
    // The bind must have failed once first, otherwise the call below would not show a second
    // lookup.
    ASSERT_FALSE(bind.isFound());
    java("Tapjoy", "showOffers", "");
    bind.call();
    EXPECT_EQ(calls["Tapjoy.showOffers"].size(), 1u);
}
