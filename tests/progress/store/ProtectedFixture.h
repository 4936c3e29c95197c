// Shared fixture of the protected-file tests: a fresh temporary folder, the
// log lines written meanwhile, and FileUtils put back as it was.
#pragma once
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "progress/store/CryptoData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Tests derive from this to get a folder of their own and to search the log. SetUp saves the
// shared FileUtils settings before a test can change them, and TearDown restores them even after a
// failed check.
class ProtectedFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& files = engine::FileUtils::shared();
        m_savedRoot = files.resourceRoot();
        m_savedPaths = files.searchPaths();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite and test name are both in the folder's name, so equally named tests of two suites
        // stay apart.
        m_dir = std::filesystem::temp_directory_path() /
            ("sw_protected_" + std::string(info->test_suite_name()) + "_" + info->name());
        // Clears what an interrupted run may have left, since TearDown did not get to remove it.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        engine::setLogEcho(false);
        engine::setLogSink([this](std::string_view line) { m_log.emplace_back(line); });
    }

    void TearDown() override
    {
        // The sink holds a pointer to this fixture, so it must be gone before the fixture is
        // destroyed.
        engine::setLogSink({});
        engine::setLogEcho(true);
        auto& files = engine::FileUtils::shared();
        files.setResourceRoot(m_savedRoot);
        files.setSearchPaths(m_savedPaths);
        std::filesystem::remove_all(m_dir);
    }

    [[nodiscard]] std::string path(const std::string& name) const { return (m_dir / name).string(); }

    // Creates the parent folders too, so a name may contain subfolders, and returns the full path
    // for the code under test.
    std::string write(const std::string& name, const CryptoData& bytes) const
    {
        std::string full = path(name);
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream out(full, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return full;
    }

    // A file that cannot be opened reads as empty, the same as an empty file.
    [[nodiscard]] static CryptoData readBytes(const std::string& full)
    {
        std::ifstream in(full, std::ios::binary);
        return CryptoData(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }

    // Whether one log line mentions every given piece.
    [[nodiscard]] bool logged(std::initializer_list<std::string_view> pieces) const
    {
        // The pieces may come in any order but must share one line; pieces spread over two lines
        // do not match.
        return std::any_of(m_log.begin(), m_log.end(), [&](const std::string& line) {
            return std::all_of(pieces.begin(), pieces.end(),
                [&](std::string_view piece) { return line.find(piece) != std::string::npos; });
        });
    }

    std::filesystem::path m_dir;
    std::vector<std::string> m_log;

private:
    std::string m_savedRoot;
    std::vector<std::string> m_savedPaths;
};
