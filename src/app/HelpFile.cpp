// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HelpFile.h"

#include <filesystem>
#include <system_error>

#ifndef TERMIX_HELP_FROM_BIN
#define TERMIX_HELP_FROM_BIN "../share/doc/termix"
#endif

std::string HelpFilePath(const std::string& executableFolder) {
    if (!executableFolder.empty() && executableFolder.back() == '/')
        return executableFolder + "help.htm";
    return executableFolder + "/help.htm";
}

std::string FindHelpFile(const std::string& executableFolder) {
    const std::string beside = HelpFilePath(executableFolder);
    std::error_code ec;
    if (std::filesystem::is_regular_file(beside, ec))
        return beside;
    const std::filesystem::path installed =
        (std::filesystem::path(executableFolder) / TERMIX_HELP_FROM_BIN / "help.htm")
            .lexically_normal();
    if (std::filesystem::is_regular_file(installed, ec))
        return installed.string();
    return beside;
}
