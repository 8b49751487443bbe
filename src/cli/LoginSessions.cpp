// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/LoginSessions.h"

#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

namespace {

// KEY=VALUE lines, as logind writes them (values may be quoted).
std::map<std::string, std::string> ReadKeyValues(const std::filesystem::path& file) {
    std::map<std::string, std::string> values;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos) {
            continue;
        }
        std::string value = line.substr(eq + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        values[line.substr(0, eq)] = value;
    }
    return values;
}

} // namespace

SeatSession FindSeatSession(const std::filesystem::path& runDir, unsigned uid) {
    SeatSession result;
    std::error_code ec;
    // users/ alone may be left over (a /run that outlived its logind, a container's copy).
    // logind keeps seats/ beside it, and runs under systemd (system/, as sd_booted checks) or as
    // elogind (its pid file in /run).
    const bool underInit = std::filesystem::is_directory(runDir / "system", ec) ||
                           std::filesystem::exists(runDir.parent_path() / "elogind.pid", ec);
    result.logindRunning = underInit && std::filesystem::is_directory(runDir / "users", ec) &&
                           std::filesystem::is_directory(runDir / "seats", ec);
    if (!result.logindRunning) {
        return result;
    }
    const auto user = ReadKeyValues(runDir / "users" / std::to_string(uid));
    const auto sessions = user.find("SESSIONS");
    if (sessions == user.end()) {
        return result;
    }
    std::istringstream ids(sessions->second);
    bool any = false;
    for (std::string id; ids >> id;) {
        any = true;
        const auto session = ReadKeyValues(runDir / "sessions" / id);
        const auto seat = session.find("SEAT");
        const auto remote = session.find("REMOTE");
        if (seat == session.end() || seat->second.empty() ||
            (remote != session.end() && remote->second == "1")) {
            continue;
        }
        const auto active = session.find("ACTIVE");
        const bool isActive = active != session.end() && active->second == "1";
        if (result.id.empty() || (isActive && !result.active)) {
            result.id = id;
            result.seat = seat->second;
            result.active = isActive;
        }
    }
    result.remoteOnly = any && result.id.empty();
    return result;
}
