// A fresh writable directory and user data for every test, the counters
// reloaded from it, and listeners that are taken off again however a test ends.
#pragma once
#include "battle/score/ScoreCounter.h"
#include "progress/store/UserData.h"
#include "progress/store/UserDataFile.h"

#include "tests/support/Headless.h"

#include <functional>
#include <utility>
#include <vector>

class ScoreTest : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        __userdata::reset();
        ScoreCounter::shared().clear();
    }

    void TearDown() override
    {
        for (auto& [id, tag] : m_listening)
            ScoreCounter::shared().observer(id).remove(tag);
        __userdata::reset();
        HeadlessTest::TearDown();
    }

    // A new launch: the files are read again and the counters loaded from them.
    static void relaunch()
    {
        __userdata::reset();
        ScoreCounter::shared().clear();
    }

    void listen(int id, ObserverTag tag, std::function<void(int)> f)
    {
        ScoreCounter::shared().observer(id).add(tag, std::move(f));
        m_listening.emplace_back(id, tag);
    }

private:
    std::vector<std::pair<int, ObserverTag>> m_listening;
};

#include "engine/resources/FileUtils.h"

#include <filesystem>
#include <fstream>
#include <string_view>

// Writes a content file under the writable directory and makes that the resource root.
inline void writeContent(const std::string& root, const std::string& relative, std::string_view text)
{
    const std::filesystem::path path = std::filesystem::path(root) / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    engine::FileUtils::shared().setResourceRoot(root);
}
