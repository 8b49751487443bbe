// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// The maker's web site behind the About box's link button.
inline constexpr const char* kSiteUrl = "https://termix.example.org/";
inline constexpr const char* kSiteCaption = "termix.example.org";

// help.htm in the given folder, whether or not the folder text ends in a separator.
std::string HelpFilePath(const std::string& executableFolder);

// The help page of a program in executableFolder: next to it (the build tree), else in the
// documentation folder of the prefix it is installed in (bin/../share/doc/termix). When
// neither exists, the page next to the program, whose absence the caller does not report.
std::string FindHelpFile(const std::string& executableFolder);
