/*
 * Builds the hooks through which the level editor checks a level and plays it. A check copies the
 * content folder to a scratch folder, puts the edited text in place of the level file, runs the
 * validator there and removes the copy, so the real file is not touched. Playing starts this same
 * program as a child process with scratch saves. The play and playing hooks share one PlaySession,
 * and its running() is also what notices the end of the game and clears up.
 */
#include "host/EditorSupport.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "host/Validator.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <memory>

extern char** environ;

namespace host {
namespace {
namespace fs = std::filesystem;

std::string makeTempDir(const char* name)
{
    // mkdtemp writes the real name over the X's in place, so pattern then holds the folder made.
    std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

// The game the editor started: one at a time, its saves in a folder of its own.
struct PlaySession {
    pid_t pid = -1;
    std::string dataDir;

    bool running()
    {
        if (pid < 0)
            return false;
        int status = 0;
        // WNOHANG makes this a poll: 0 means the game still runs. Once it has ended, the same call
        // collects its exit status, and pid goes back to -1 so it is not waited for again.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == 0)
            return true;
        engine::log("host: the game started from the editor ended (%s %d)",
                    WIFEXITED(status) ? "exit code" : "signal", WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
        pid = -1;
        std::error_code ec;
        fs::remove_all(dataDir, ec);
        dataDir.clear();
        return false;
    }

    bool start(const std::string& contentDir, int level, std::string& reason)
    {
        // Asking also removes a finished game's save folder, which has to happen before dataDir is
        // given a new name below.
        if (running()) {
            reason = "the game is already running";
            return false;
        }
        dataDir = makeTempDir("stonewatch-editor-play");
        if (dataDir.empty()) {
            reason = "no scratch folder for the game's saves";
            return false;
        }
        const std::string program = fs::read_symlink("/proc/self/exe").string();
        std::vector<std::string> args = {program,      "--level",    std::to_string(level), "--content", contentDir,
                                         "--data-dir", dataDir,      "--window",             "1366x768"};
        // These pointers lead into the strings of args, so args must stay unchanged until the
        // spawn; the null marks the end of the list.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int failed = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
        if (failed != 0) {
            // After a failed spawn the value of pid cannot be relied on; -1 tells running() there
            // is no child.
            pid = -1;
            reason = std::string("cannot start ") + program + ": " + std::strerror(failed);
            return false;
        }
        engine::log("host: the editor started the game on level %d (process %d)", level, static_cast<int>(pid));
        return true;
    }
};

} // namespace

std::vector<std::string> validateLevelText(const std::string& contentDir, const std::string& levelFile,
                                           const std::string& text)
{
    std::vector<std::string> faults;
    const std::string copy = makeTempDir("stonewatch-editor-check");
    if (copy.empty())
        return {levelFile + ":0: no scratch folder to check the level in"};
    std::error_code ec;
    fs::copy(contentDir, copy, fs::copy_options::recursive, ec);
    {
        // The inner block closes the stream, so the text is written out before the validator reads
        // the copy. An error from the folder copy above is reported here too, through ec.
        std::ofstream out(fs::path(copy) / levelFile, std::ios::binary | std::ios::trunc);
        out << text;
        if (ec || !out)
            faults.push_back(levelFile + ":0: the level could not be checked: " +
                             (ec ? ec.message() : std::string("cannot write the copy")));
    }
    if (faults.empty()) {
        // The validator points the file search at the tree it checks; the editor's own goes back after.
        auto& files = engine::FileUtils::shared();
        const std::string root = files.resourceRoot();
        const std::vector<std::string> paths = files.searchPaths();
        // The whole tree is checked, but only this level's faults are passed on; warnings and
        // other files' faults are dropped.
        for (const ContentFault& fault : validateContent(copy, false))
            if (fault.file == levelFile && !fault.warning)
                faults.push_back(fault.text());
        files.setResourceRoot(root);
        files.setSearchPaths(paths);
    }
    fs::remove_all(copy, ec);
    return faults;
}

EditorHooks makeEditorHooks(const std::string& contentDir)
{
    EditorHooks hooks;
    hooks.validate = [contentDir](const std::string& levelFile, const std::string& text) {
        return validateLevelText(contentDir, levelFile, text);
    };
    // Held by shared pointer because both hooks need the same session, for as long as either of
    // them lives.
    auto session = std::make_shared<PlaySession>();
    hooks.play = [session, contentDir](int level, std::string& reason) { return session->start(contentDir, level, reason); };
    hooks.playing = [session] { return session->running(); };
    const std::string maps = (fs::path(contentDir) / "ini" / "maps").string();
    hooks.readOnly = ::access(maps.c_str(), W_OK) != 0;
    if (hooks.readOnly)
        engine::log("host: the level folder '%s' cannot be written; the editor opens read-only", maps.c_str());
    return hooks;
}

} // namespace host
