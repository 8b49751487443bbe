// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

// What systemd-logind knows of a user's sessions: uaccess gives the device to the user of the
// active session on a seat, so that is the session that counts.
struct SeatSession {
    bool logindRunning = false;
    std::string id;   // the user's session on a seat (the active one if any); empty: none
    std::string seat; // "seat0"
    bool active = false;
    bool remoteOnly = false; // the user has sessions, none of them on a seat
};

// Reads logind's runtime files under runDir (/run/systemd): users/UID lists the sessions,
// sessions/ID says where each one is. logind counts as running when systemd runs (system/)
// or elogind does (/run/elogind.pid), and users/ and seats/ are there.
SeatSession FindSeatSession(const std::filesystem::path& runDir, unsigned uid);
