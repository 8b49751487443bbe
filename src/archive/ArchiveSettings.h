// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "archive/Archive.h"

#include <optional>
#include <span>
#include <string>

class QSettings;

// The archive's part of the program's own settings file (group "Archive"); the logger's
// settings file is not touched.
struct ArchiveSettings {
    std::string location; // empty: the default path
    bool addDownloads = true;
};

ArchiveSettings ReadArchiveSettings(QSettings& settings);
// Never keeps a password: the location is kept without one.
void WriteArchiveSettings(QSettings& settings, const ArchiveSettings& archive);
// Writes the file out and lets only its owner read it: it names the team's server and user.
void KeepSettingsPrivate(QSettings& settings);

// The user and host of this process, and the system clock.
ArchiveActor CurrentActor();

// After a download's file is saved: adds its bytes to the archive. Nothing when the run is in
// the archive (new or already there); else the one warning to show, naming the archive. A
// download may make the archive where there is none yet.
// Never throws; a server that does not answer gives up after a few seconds.
std::optional<std::string> ArchiveDownloadedRun(const ArchiveLocation& where, ArchiveActor actor,
                                                std::span<const std::uint8_t> rec0Bytes,
                                                const std::string& savedPath);

// The warning after a download whose run did not reach the archive: that it did not, then why.
std::string NotArchivedWarning(const std::string& reason);
