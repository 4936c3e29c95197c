// Shared fixture of the user-data tests: a fresh writable directory, the
// store's module state forgotten before and after, and file helpers.
#pragma once
#include "progress/store/ProtectedFiles.h"
#include "progress/store/UserDataFile.h"

#include "tests/support/Headless.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class UserDataTest : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        __userdata::reset();
    }

    void TearDown() override
    {
        __userdata::reset();
        HeadlessTest::TearDown();
    }

    // The next use of the store reads the files again, as a new launch does.
    static void relaunch() { __userdata::reset(); }

    [[nodiscard]] std::string file(const std::string& name) const { return writableDir() + name; }
    [[nodiscard]] bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

    void writeFile(const std::string& name, std::string_view bytes) const
    {
        std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    [[nodiscard]] std::string readFile(const std::string& name) const
    {
        std::ifstream in(file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The document a file holds, masked or plain, as compact text ("" when unreadable).
    [[nodiscard]] std::string documentIn(const std::string& name) const
    {
        return __userdata::serialize(loadDoc(file(name)));
    }
};
