// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// A program running beside the test, its standard output read line by line as it comes (for
// a test that acts in the middle of the program's work); standard error is dropped. Killed and
// reaped when dropped.
class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& extraEnv = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line without its line feed; nothing at the end of the output, or when no line
    // comes within timeoutSeconds (a guard against a hang, not a measure).
    std::optional<std::string> ReadLine(int timeoutSeconds);

    // SIGKILL, then waits for it: true when the signal ended it (it had not exited before).
    bool Kill();

    // Waits for the end: the exit code, -1 when a signal ended it.
    int Wait();

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_buffer;
    std::optional<int> m_status;
};
