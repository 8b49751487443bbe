// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/LibusbLibrary.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The folders udev reads its rules from, the one that wins a shared file name first.
std::vector<std::filesystem::path> DefaultUdevRuleDirs();

// A udev rule that matches the logger's USB id, and what it grants.
struct UdevRuleMatch {
    std::filesystem::path file;
    std::string rule; // the rule's text, on one line
    bool uaccess = false;
    std::string mode;  // MODE="..." if given
    std::string group; // GROUP="..." if given
    // uaccess takes effect only in files that sort before 73-seat-late.rules.
    bool afterSeatLate = false;
};

// The first rule, in udev's order, of the rule files in effect (for one file name the first
// folder wins; a link to /dev/null masks the name) whose match keys for idVendor and idProduct
// fit the id. Match keys this reading does not know are taken to match.
std::optional<UdevRuleMatch> FindUdevRule(const UsbId& id,
                                          const std::vector<std::filesystem::path>& dirs);

// The rule Termix installs, for the given id.
std::string LoggerRuleText(const UsbId& id);
