// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The parent's environment, copied into the child after the extra entries.
extern char** environ;

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& extraEnv) {
    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends out of the child. The dup2 action then gives the child its
    // stdout as a new descriptor that does not carry the flag.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe for " << program;
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    // The child's stderr is discarded, so only its stdout reaches ReadLine.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStrings) {
        // posix_spawn takes non-const char pointers. argStrings and envStrings must not change
        // size until the spawn, or these pointers would dangle.
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    // The extra entries come before the inherited ones, so a lookup that scans from the front
    // finds them first.
    std::vector<std::string> envStrings(extraEnv);
    for (char** e = environ; *e != nullptr; ++e) {
        envStrings.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (auto& e : envStrings) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    const int spawned =
        posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // The parent drops its write end just above, so read reports end of file once the child exits.
    m_out = pipeFds[0];
    // On a failed spawn the read end stays open for the destructor to close, and every call that
    // checks m_pid treats the process as absent.
    if (spawned != 0) {
        m_pid = -1;
        ADD_FAILURE() << "cannot start " << program;
    }
}

ChildProcess::~ChildProcess() {
    // A child that was never reaped is killed and waited for, so none outlives the test object.
    if (m_pid > 0 && !m_status) {
        Kill();
    }
    if (m_out >= 0) {
        ::close(m_out);
    }
}

// Lines already buffered are returned before any read. The timeout applies to each poll rather
// than to the whole call. Timeout, error or end of file gives nullopt, and text after the last
// newline stays buffered.
std::optional<std::string> ChildProcess::ReadLine(int timeoutSeconds) {
    for (;;) {
        if (const auto nl = m_buffer.find('\n'); nl != std::string::npos) {
            std::string line = m_buffer.substr(0, nl);
            m_buffer.erase(0, nl + 1);
            return line;
        }
        if (m_out < 0) {
            return std::nullopt;
        }
        pollfd p{m_out, POLLIN, 0};
        const int ready = ::poll(&p, 1, timeoutSeconds * 1000);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return std::nullopt;
        }
        char chunk[4096];
        const ssize_t n = ::read(m_out, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return std::nullopt;
        }
        m_buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

bool ChildProcess::Kill() {
    if (m_pid <= 0 || m_status) {
        return false;
    }
    ::kill(m_pid, SIGKILL);
    // Wait reaps the child and records its status. A child that had already exited on its own
    // reports false here.
    Wait();
    return WIFSIGNALED(*m_status) && WTERMSIG(*m_status) == SIGKILL;
}

// The status is fetched once and cached, so repeated calls and Kill never wait twice for the same
// pid. The result is the exit code, or -1 when the child was killed by a signal or never started.
int ChildProcess::Wait() {
    if (m_pid <= 0) {
        return -1;
    }
    if (!m_status) {
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_status = status;
    }
    return WIFEXITED(*m_status) ? WEXITSTATUS(*m_status) : -1;
}
