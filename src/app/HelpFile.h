// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

// The maker's web site behind the About box's link button.
inline constexpr const char* kSiteUrl = "https://termix.example.org/";
inline constexpr const char* kSiteCaption = "termix.example.org";

// help.htm in the given folder, whether or not the folder text ends in a separator.
std::string HelpFilePath(const std::string& executableFolder);

// Where the help page of a program installed in executableFolder belongs: the data folder of
// its prefix (bin/../share/termix), never the documentation folder, which may be left out.
std::string InstalledHelpFile(const std::string& executableFolder);

// The help page of a program in executableFolder: next to it (the build tree), else where it is
// installed. Nothing when neither exists.
std::optional<std::string> FindHelpFile(const std::string& executableFolder);

// What the user is told when there is no help page at path.
std::string HelpFileMissingText(const std::string& path);
