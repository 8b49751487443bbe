// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "archive/Archive.h"
#include "archive/ArchiveSettings.h"
#include "cli/ArchiveArgs.h"
#include "compare/Study.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct CliStreams;

// Where the archive setting comes from besides the command line, and who acts.
struct ArchiveSources {
    std::optional<std::string> environment; // $TERMIX_ARCHIVE
    ArchiveSettings settings;               // the program's own settings file
    ArchiveActor actor;
    // In place of the waits the location gives; tests make them short.
    std::optional<ServerLimits> limits = std::nullopt;
};

// $TERMIX_ARCHIVE, the "Archive" group of QSettings("company", kAppTitle), this user and host.
ArchiveSources ArchiveSourcesOfSystem();

// termix-cli archive ...: the exit code.
int RunArchive(const ArchiveCommand& cmd, const ArchiveSources& sources, CliStreams& io);

// After a download's file is saved: adds the run to the archive the sources choose, unless
// the settings turn that off. Nothing, or the one warning to show.
std::optional<std::string> ArchiveSavedDownload(const ArchiveSources& sources,
                                                std::span<const std::uint8_t> rec0Bytes,
                                                const std::string& savedPath);

// The archive's runs for another command (compare): each run's exact bytes and place, or why it
// cannot be had, named "archive:ID". The archive --archive or the sources choose is opened once.
// Drawing needs a GUI application: one made before this call serves the SQL drivers too.
std::vector<RunLoad> LoadArchiveRuns(const std::vector<std::int64_t>& runIds,
                                     const std::optional<std::string>& location,
                                     const ArchiveSources& sources);

// After an output file is written from archived runs: an "exported" event for each in the
// archive --archive or the sources choose, its detail naming the file and its format. Nothing
// when every run is noted, else the one warning to show; the file stays either way.
std::optional<std::string> NoteArchivedExport(const std::vector<std::int64_t>& runIds,
                                              const std::string& detail,
                                              const std::optional<std::string>& location,
                                              const ArchiveSources& sources);
