// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/RunProgram.h"

#include "support/TempDir.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// The parent's own environment, copied into the child's after the extra entries.
extern char** environ;

namespace {

// Waits for pid; after timeoutSeconds (0: never) kills it. True when it was killed.
bool WaitFor(pid_t pid, int timeoutSeconds, int& status) {
    // A timeout of zero or less blocks until the child ends and never kills it, so a hang stalls
    // the test.
    if (timeoutSeconds <= 0) {
        waitpid(pid, &status, 0);
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    // waitpid with WNOHANG returns 0 while the child still runs; it is polled every 10 ms, and
    // after SIGKILL the blocking waitpid reaps it so status holds the signal.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

Ran RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& extraEnv) {
    return RunProgramWithin(0, program, args, extraEnv);
}

Ran RunProgramWithin(int timeoutSeconds, const std::string& program,
                     const std::vector<std::string>& args,
                     const std::vector<std::string>& extraEnv) {
    // Both streams go to files in a temporary folder, so nothing has to drain them while the child
    // runs; the folder goes when this function returns, after both files are read.
    TempDir dir;
    const std::string outPath = (dir / "out").string();
    const std::string errPath = (dir / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 are opened in the child only, created or truncated, readable by the
    // owner alone.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);

    // argv[0] is the program path itself, then args; the pointers point into argStrings, which
    // must live until the spawn.
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStrings) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    // Extra entries come ahead of the inherited ones, so a lookup that takes the first match sees
    // the test's value.
    std::vector<std::string> envStrings(extraEnv);
    for (char** e = environ; *e != nullptr; ++e) {
        envStrings.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (auto& e : envStrings) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    Ran ran;
    pid_t pid = 0;
    // posix_spawn takes program as a path and does not search PATH.
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The result then keeps exitCode -1 and empty output.
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return ran;
    }
    int status = 0;
    ran.timedOut = WaitFor(pid, timeoutSeconds, status);
    // A child killed by the guard reports exitCode -1 with timedOut true.
    ran.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const auto text = [](const std::string& path) {
        const auto bytes = ReadAll(path);
        return std::string(bytes.begin(), bytes.end());
    };
    ran.out = text(outPath);
    ran.err = text(errPath);
    return ran;
}
