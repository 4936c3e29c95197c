#include "framework/base/ParamCollection.h"

#include <gtest/gtest.h>

using Entries = std::map<std::string, std::string, std::less<>>;

TEST(ParamCollection, ParsesEntries)
{
    struct Case {
        const char* text;
        Entries expected;
    };
    const Case cases[] = {
        {"", {}},
        {"a:1", {{"a", "1"}}},
        {"a:1,b:2", {{"a", "1"}, {"b", "2"}}},
        {"url:http://x:8080", {{"url", "http://x:8080"}}}, // split at the first colon
        {"flag,b:", {{"flag", ""}, {"b", ""}}},             // no colon, or nothing after it: empty value
        {":lost,,b:2,", {{"b", "2"}}},                       // empty keys are skipped
        {"a:1,a:2", {{"a", "2"}}},                           // the later entry wins
        {"list:1\x01" "2\x01" "3", {{"list", "1,2,3"}}},     // 0x01 stands for a comma
        {" a : 1", {{" a ", " 1"}}},                         // spaces are kept
    };
    for (const Case& c : cases) {
        ParamCollection params(c.text);
        EXPECT_EQ(static_cast<const Entries&>(params), c.expected) << "text: " << c.text;
    }
}

TEST(ParamCollection, GetFallsBackToDefault)
{
    ParamCollection params("color:FF0000FF,width:");
    EXPECT_EQ(params.get("color", "000000FF"), "FF0000FF");
    EXPECT_EQ(params.get("offset", "2x-2"), "2x-2");
    EXPECT_EQ(params.get("offset"), "");
    EXPECT_EQ(params.get("width", "1"), ""); // present but empty is not absent
    EXPECT_TRUE(params.has("width"));
}

TEST(ParamCollection, TextFormRoundTripsCommas)
{
    ParamCollection params;
    params.set("b", "x,y");
    params.set("a", "1");
    EXPECT_EQ(params.string(), "a:1,b:x\x01y");
    ParamCollection back(params.string());
    EXPECT_EQ(back.get("b"), "x,y");
    EXPECT_EQ(back, params);
}

TEST(ParamCollection, ParseAddsToExistingEntries)
{
    ParamCollection params("a:1,b:2");
    params.parse("b:3,c:4");
    EXPECT_EQ(params.string(), "a:1,b:3,c:4");
}
