// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "archive/Archive.h"
#include "archiveui/ArchiveAccess.h"
#include "recording/RecordingFile.h"
#include "support/ConfigBuilder.h"
#include "support/TempDir.h"

#include <QSettings>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// A SQLite archive in a fresh folder, the program's settings file beside it, and the runs a
// test puts in.
class ArchiveFixture : public ::testing::Test {
protected:
    std::string ArchivePath() const { return (dir / "archive.sqlite").string(); }
    std::string SettingsPath() const { return (dir / "termix.conf").string(); }

    static ArchiveActor Actor() {
        return {"tester", "bench", [] { return std::string("2024-05-01T12:00:00Z"); }};
    }

    // No $TERMIX_ARCHIVE; the default archive is the fixture's.
    ArchiveAccess Access() const {
        ArchiveAccess access;
        access.settings = [path = SettingsPath()] {
            return std::make_unique<QSettings>(QString::fromStdString(path), QSettings::IniFormat);
        };
        access.variable = [] { return std::optional<std::string>(); };
        access.defaultPath = ArchivePath();
        access.actor = [] { return Actor(); };
        return access;
    }

    std::unique_ptr<Archive> OpenArchive() const {
        const std::optional<ArchiveLocation> where = ParseArchiveLocation(ArchivePath());
        EXPECT_TRUE(where.has_value());
        ArchiveResult<std::unique_ptr<Archive>> opened =
            Archive::Open(*where, Actor(), ArchiveOpenMode::CreateIfMissing);
        EXPECT_TRUE(opened.Ok()) << (opened.error ? opened.error->message : "");
        return opened.Ok() ? std::move(*opened.value) : nullptr;
    }

    // A run of n samples every 10 minutes from start, rising from base tenths.
    static Recording MakeRun(const std::string& logger, const CivilDateTime& start, int n,
                             int base) {
        Recording run;
        run.config = ConfigBuilder()
                         .Name(logger)
                         .Period(600)
                         .Stamp(start)
                         .Alarms(2.0F, 8.0F)
                         .Count(static_cast<std::uint32_t>(n));
        for (int i = 0; i < n; ++i)
            run.samples.push_back(static_cast<std::int16_t>(base + i % 7));
        return run;
    }

    // Adds the run to the archive; its number there.
    std::int64_t AddRun(const Recording& run) {
        const std::unique_ptr<Archive> archive = OpenArchive();
        if (!archive)
            return 0;
        const std::vector<std::uint8_t> bytes = EncodeRecording(run);
        const ArchiveResult<AddOutcome> added = archive->Add(bytes, "");
        EXPECT_TRUE(added.Ok()) << (added.error ? added.error->message : "");
        return added.Ok() ? added.value->runId : 0;
    }

    TempDir dir;
};
