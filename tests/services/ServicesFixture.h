// A headless engine, fresh user data, a clean services bridge, and a Java side
// of the test's own: each static method the test registers records its calls.
#pragma once
#include "engine/platform/JavaBridge.h"
#include "progress/store/UserData.h"
#include "progress/store/UserDataFile.h"
#include "services/JavaBind.h"
#include "services/JavaServices.h"
#include "services/ServicePlugin.h"
#include "services/inapp.h"
#include "services/kxStatistic.h"
#include "tests/support/Headless.h"

#include <map>
#include <string>
#include <vector>

class ServicesTest : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        __userdata::reset();
        UserData::shared().getCurrentXmlNode();
        engine::java::clearStaticMethods();
        ServicePlugin::shared().clearRouting();
        kxStatistic::shared().clear();
        inapp::reset();
    }
    void TearDown() override
    {
        engine::java::clearStaticMethods();
        ServicePlugin::shared().clearRouting();
        // A failed finish still on its way must not reach the next test.
        stepFrames(2);
        HeadlessTest::TearDown();
        __userdata::reset();
    }

    static std::string path(const char* cls) { return JavaBind::classPathOf(kJavaPackage, cls); }

    // cls.method answers with result; every call's arguments are kept under "cls.method".
    void java(const char* cls, const char* method, const char* format, engine::java::Value result = {},
              bool returnsBool = false)
    {
        const std::string key = std::string(cls) + "." + method;
        const std::string signature =
            "(" + JavaBind::argumentCodes(format).value_or("") + ")" + (returnsBool ? "Z" : "V");
        engine::java::registerStaticMethod(path(cls), method, signature, [this, key, result](const engine::java::Args& a) {
            calls[key].push_back(a);
            return result;
        });
    }

    // Flurry's events as the collections they were sent as.
    void recordStatistics()
    {
        ServicePlugin::shared().use(ServicePlugin::statistic, ServicePlugin::flurry);
        engine::java::registerStaticMethod(path("Flurry"), "logEvent", "(Ljava/lang/String;Ljava/lang/String;)V",
                                           [this](const engine::java::Args& a) -> engine::java::Value {
                                               sent.emplace_back(engine::java::asString(engine::java::arg(a, 1)));
                                               return {};
                                           });
    }
    [[nodiscard]] std::vector<std::string> sentNames() const
    {
        std::vector<std::string> names;
        for (const ParamCollection& p : sent)
            names.push_back(p.get("event"));
        return names;
    }

    std::map<std::string, std::vector<engine::java::Args>> calls;
    std::vector<ParamCollection> sent;
};
