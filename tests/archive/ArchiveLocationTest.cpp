// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/Archive.h"
#include "archive/ArchiveSettings.h"
#include "support/TempDir.h"

#include <QSettings>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(ArchiveLocation, ParsesPostgresUris) {
    struct Case {
        const char* text;
        const char* user;
        const char* password;
        const char* host;
        int port;
        const char* database;
        const char* shown;
    };
    const Case cases[] = {
        {"postgresql://termix@db.example:5433/runs", "termix", "", "db.example", 5433, "runs",
         "postgresql://termix@db.example:5433/runs"},
        {"postgresql://ann:s%40cret@db/runs", "ann", "s@cret", "db", 5432, "runs",
         "postgresql://ann@db:5432/runs"},
        {"postgres://u@%2Ftmp%2Fpg%20sock/archive", "u", "", "/tmp/pg sock", 5432, "archive",
         "postgresql://u@%2Ftmp%2Fpg%20sock:5432/archive"},
        {"postgresql://[::1]:6000/a", "", "", "::1", 6000, "a", "postgresql://[::1]:6000/a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto where = ParseArchiveLocation(c.text);
        ASSERT_TRUE(where);
        EXPECT_EQ(where->kind, ArchiveLocation::Kind::Postgres);
        EXPECT_EQ(where->user, c.user);
        EXPECT_EQ(where->password, c.password);
        EXPECT_EQ(where->host, c.host);
        EXPECT_EQ(where->port, c.port);
        EXPECT_EQ(where->database, c.database);
        EXPECT_EQ(where->DisplayName(), c.shown);
        EXPECT_EQ(where->DisplayName().find("cret"), std::string::npos);
    }
}

TEST(ArchiveLocation, RefusesMalformedUrisAndEmptyText) {
    for (const char* text : {"", "postgresql://host", "postgresql://host/", "postgresql://h:0/d",
                             "postgresql://h:99999/d", "postgresql://h:5x/d",
                             "postgresql://h/d?sslmode=require", "postgresql://h/%zz"}) {
        EXPECT_FALSE(ParseArchiveLocation(text)) << text;
    }
}

TEST(ArchiveLocation, APathIsMadeAbsolute) {
    const auto where = ParseArchiveLocation("sub/../archive.sqlite");
    ASSERT_TRUE(where);
    EXPECT_EQ(where->kind, ArchiveLocation::Kind::Sqlite);
    EXPECT_EQ(where->sqlitePath, (std::filesystem::current_path() / "archive.sqlite").string());
    EXPECT_EQ(where->DisplayName(), where->sqlitePath);
}

TEST(ArchiveLocation, TheStrongestNonEmptySettingWins) {
    const std::string dataHome = std::getenv("XDG_DATA_HOME"); // set for every test program
    const char* home = std::getenv("HOME");
    const std::string homeBefore = home != nullptr ? home : "";
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(DefaultArchivePath(), "/data/home/termix/archive.sqlite");
    EXPECT_EQ(ChooseArchiveSetting("a", "b", "c"), "a");
    EXPECT_EQ(ChooseArchiveSetting("", "b", "c"), "b");
    EXPECT_EQ(ChooseArchiveSetting(std::nullopt, std::nullopt, "c"), "c");
    EXPECT_EQ(ChooseArchiveSetting("", "", ""), "/data/home/termix/archive.sqlite");
    ::setenv("XDG_DATA_HOME", "relative", 1);
    ::setenv("HOME", "/home/ann", 1);
    EXPECT_EQ(DefaultArchivePath(), "/home/ann/.local/share/termix/archive.sqlite");
    // The test environment's private data folder, for the tests after this one.
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    ::setenv("HOME", homeBefore.c_str(), 1);
}

TEST(ArchiveSettingsFile, KeepsItsGroupAndDefaults) {
    TempDir dir;
    QSettings settings(QString::fromStdString((dir / "termix.conf").string()),
                       QSettings::IniFormat);
    const ArchiveSettings fresh = ReadArchiveSettings(settings);
    EXPECT_EQ(fresh.location, "");
    EXPECT_TRUE(fresh.addDownloads);
    WriteArchiveSettings(settings, {"postgresql://a@h/d", false});
    EXPECT_EQ(settings.value("Archive/Location").toString(), "postgresql://a@h/d");
    const ArchiveSettings read = ReadArchiveSettings(settings);
    EXPECT_EQ(read.location, "postgresql://a@h/d");
    EXPECT_FALSE(read.addDownloads);
}

} // namespace
