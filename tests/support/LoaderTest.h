// A headless test of what the node loader reads: a folder of tests/data
// searched first, the macro table empty at the start and at the end, and
// node files given as text.
#pragma once
#include "engine/resources/FileUtils.h"
#include "framework/xmlLoader.h"
#include "tests/support/Headless.h"

#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace sw_test {

class LoaderTest : public HeadlessTest {
protected:
    explicit LoaderTest(std::string_view dataFolder) : m_data(std::string(SW_TEST_DATA) + "/" + std::string(dataFolder))
    {
    }

    void SetUp() override
    {
        HeadlessTest::SetUp();
        engine::FileUtils::shared().addSearchPath(m_data, true);
        xmlLoader::macros::clear();
    }
    void TearDown() override
    {
        xmlLoader::macros::clear();
        HeadlessTest::TearDown();
    }

    // The root of an XML text, kept alive by the fixture until the next.
    pugi::xml_node parse(const char* text)
    {
        m_doc.reset();
        EXPECT_TRUE(m_doc.load_string(text)) << text;
        return m_doc.first_child();
    }
    engine::IntrusivePtr<engine::Node> loadText(const char* text) { return xmlLoader::load_node(parse(text)); }

private:
    std::string m_data;
    pugi::xml_document m_doc;
};

} // namespace sw_test
