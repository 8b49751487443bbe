// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HelpFile.h"

#include <filesystem>
#include <system_error>

#ifndef TERMIX_HELP_FROM_BIN
// A path relative to the executable's folder; a build can define its own before this point.
#define TERMIX_HELP_FROM_BIN "../share/termix"
#endif

std::string HelpFilePath(const std::string& executableFolder) {
    // The empty check comes first so back() is only read on a non-empty string.
    if (!executableFolder.empty() && executableFolder.back() == '/')
        return executableFolder + "help.htm";
    return executableFolder + "/help.htm";
}

std::string InstalledHelpFile(const std::string& executableFolder) {
    // lexically_normal folds the "bin/.." away without touching the disk, so "/usr/bin" gives
    // "/usr/share/termix/help.htm".
    return (std::filesystem::path(executableFolder) / TERMIX_HELP_FROM_BIN / "help.htm")
        .lexically_normal()
        .string();
}

std::optional<std::string> FindHelpFile(const std::string& executableFolder) {
    // With the error code, is_regular_file does not throw; a path it cannot check counts as absent
    // and the next one is tried.
    std::error_code ec;
    for (const std::string& path :
         {HelpFilePath(executableFolder), InstalledHelpFile(executableFolder)}) {
        if (std::filesystem::is_regular_file(path, ec))
            return path;
    }
    return std::nullopt;
}

std::string HelpFileMissingText(const std::string& path) {
    return "Файл справки " + path + " не найден.";
}
