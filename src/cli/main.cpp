// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliCommands.h"
#include "link/Pause.h"
#include "link/UsbLibraryFactory.h"
#include "platform/FileErrorText.h"
#include "platform/IniFile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    // Past a file-size limit (ulimit -f) a write then fails with EFBIG and the command ends with
    // its message, instead of the signal killing it mid-write.
    std::signal(SIGXFSZ, SIG_IGN);
    SystemClock clock;
    SleepingPause pause;
    CliEnvironment env{{std::cout, std::cerr, isatty(STDERR_FILENO) == 1},
                       [] { return MakeUsbLibrary(""); },
                       clock,
                       pause,
                       SettingsFilePath()};
    const int code = RunCli(std::vector<std::string>(argv + 1, argv + argc), env);
    // The close is the last chance to hear of a write that did not arrive (a network file).
    // After a failure already reported, it only repeats it. The descriptor is closed, not the
    // stream: the streams are flushed once more at exit, by then with nothing left to write.
    errno = 0;
    if ((std::fflush(stdout) != 0 || ::close(STDOUT_FILENO) != 0) && code == kExitOk) {
        const int error = errno;
        std::cerr << "termix-cli: стандартный вывод не записан"
                  << (error != 0 ? ": " + FileErrorReason(error) : std::string()) << '\n';
        return kExitFailed;
    }
    return code;
}
