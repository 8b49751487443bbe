// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/UdevRules.h"

#include <algorithm>
#include <cstdio>
#include <fnmatch.h>
#include <fstream>
#include <map>
#include <regex>
#include <system_error>

namespace {

// Four zero-padded lowercase hex digits, the form the rules' ids are compared in: 0x04b4 gives
// "04b4".
std::string Hex4(std::uint16_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", v);
    return text;
}

// udev patterns: shell globs, "|" between alternatives.
bool PatternMatches(const std::string& pattern, const std::string& value) {
    std::size_t start = 0;
    while (true) {
        // On the last alternative bar is npos, and substr clamps the overlong count to the
        // string's end, so "04b4|1a2b" tries "04b4" and then "1a2b".
        const std::size_t bar = pattern.find('|', start);
        const std::string one = pattern.substr(start, bar - start);
        // Flags 0: plain shell globs (*, ?, [...]), case-sensitive.
        if (fnmatch(one.c_str(), value.c_str(), 0) == 0) {
            return true;
        }
        if (bar == std::string::npos) {
            return false;
        }
        start = bar + 1;
    }
}

bool IsVendorKey(const std::string& key) {
    return key == "ATTR{idVendor}" || key == "ATTRS{idVendor}" || key == "SYSFS{idVendor}" ||
           key == "ENV{ID_VENDOR_ID}";
}

bool IsProductKey(const std::string& key) {
    return key == "ATTR{idProduct}" || key == "ATTRS{idProduct}" || key == "SYSFS{idProduct}" ||
           key == "ENV{ID_MODEL_ID}";
}

std::optional<UdevRuleMatch> MatchRule(const std::string& rule, const std::string& vendor,
                                       const std::string& product) {
    // A key with an optional {attribute}, an operator and a quoted value that may hold backslash
    // escapes; "==" is listed before "=" so a comparison is never read as an assignment, and text
    // between pairs is skipped.
    static const std::regex pair(
        R"re(([A-Za-z_]+(?:\{[^}]*\})?)\s*(==|!=|\+=|-=|:=|=)\s*"((?:[^"\\]|\\.)*)")re");
    bool vendorSeen = false;
    bool productSeen = false;
    UdevRuleMatch match;
    for (auto it = std::sregex_iterator(rule.begin(), rule.end(), pair);
         it != std::sregex_iterator(); ++it) {
        const std::string key = (*it)[1];
        const std::string op = (*it)[2];
        const std::string value = (*it)[3];
        if (IsVendorKey(key) || IsProductKey(key)) {
            const bool vendorKey = IsVendorKey(key);
            const bool fits = PatternMatches(value, vendorKey ? vendor : product);
            // A vendor or product comparison that contradicts the id rejects the whole rule at
            // once.
            if ((op == "==" && !fits) || (op == "!=" && fits)) {
                return std::nullopt;
            }
            (vendorKey ? vendorSeen : productSeen) = op == "==";
        } else if (key == "TAG" && (op == "+=" || op == "=") && value == "uaccess") {
            match.uaccess = true;
        } else if (key == "MODE" && op != "==" && op != "!=") {
            match.mode = value;
        } else if (key == "GROUP" && op != "==" && op != "!=") {
            match.group = value;
        }
    }
    // Both ids must have been compared with "==" and fitted, or the rule is not about this device.
    if (!vendorSeen || !productSeen) {
        return std::nullopt;
    }
    match.rule = rule;
    return match;
}

// Any one of uaccess, a MODE or a GROUP counts as giving access.
bool Grants(const UdevRuleMatch& m) {
    return m.uaccess || !m.mode.empty() || !m.group.empty();
}

// Every rule of the file that matches the id, in order.
std::vector<UdevRuleMatch> MatchFile(const std::filesystem::path& file, const std::string& vendor,
                                     const std::string& product) {
    std::vector<UdevRuleMatch> matches;
    // A file that cannot be opened fails the first getline and yields no matches.
    std::ifstream in(file);
    std::string rule;
    for (std::string line; std::getline(in, line);) {
        // Strips the carriage return of CRLF files, so it cannot hide a trailing backslash.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // A trailing backslash continues the rule on the next line; the pieces are joined with no
        // space added.
        if (!line.empty() && line.back() == '\\') {
            line.pop_back();
            rule += line;
            continue;
        }
        rule += line;
        const auto first = rule.find_first_not_of(" \t");
        // Blank lines and comment lines are skipped; leading blanks are trimmed before matching.
        if (first != std::string::npos && rule[first] != '#') {
            if (auto match = MatchRule(rule.substr(first), vendor, product)) {
                match->file = file;
                matches.push_back(std::move(*match));
            }
        }
        // Starts the next rule empty after each complete logical line.
        rule.clear();
    }
    return matches;
}

} // namespace

std::vector<std::filesystem::path> DefaultUdevRuleDirs() {
    return {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/local/lib/udev/rules.d",
            "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};
}

std::optional<UdevRuleMatch> FindUdevRule(const UsbId& id,
                                          const std::vector<std::filesystem::path>& dirs) {
    // udev reads the files of all folders as one list sorted by name.
    std::map<std::string, std::filesystem::path> files;
    // The folders are read in the order given; the first to hold a file name keeps it, since later
    // duplicates are not inserted.
    for (const auto& dir : dirs) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
            const std::string name = entry.path().filename().string();
            // Keyed by file name, so the map's order is the name order across all folders.
            if (entry.path().extension() == ".rules" && !files.contains(name)) {
                files.emplace(name, entry.path());
            }
        }
    }
    const std::string vendor = Hex4(id.vendor);
    const std::string product = Hex4(id.product);
    // A rule that grants access beats one that only matches (a symlink, a name).
    std::optional<UdevRuleMatch> first;
    for (const auto& [name, path] : files) {
        std::error_code ec;
        // The masking link keeps the name in the map, so the same name in a later folder stays
        // masked too.
        if (std::filesystem::is_symlink(path, ec) &&
            std::filesystem::read_symlink(path, ec) == "/dev/null") {
            continue;
        }
        for (auto& match : MatchFile(path, vendor, product)) {
            // Plain string order: "70-x.rules" is before, while "73-seat-late.rules" itself and
            // "99-x.rules" count as after.
            match.afterSeatLate = name >= "73-seat-late.rules";
            if (Grants(match)) {
                // The first granting rule in udev's order wins outright; otherwise the first
                // matching rule is returned, or nothing.
                return match;
            }
            if (!first) {
                first = std::move(match);
            }
        }
    }
    return first;
}

std::string LoggerRuleText(const UsbId& id) {
    // Matches the whole USB device by both ids and tags it uaccess, so FindUdevRule would report
    // it as granting.
    return "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"" +
           Hex4(id.vendor) + "\", ATTR{idProduct}==\"" + Hex4(id.product) + "\", TAG+=\"uaccess\"";
}
