// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/Archive.h"
#include "archive/ArchiveSettings.h"
#include "support/TempDir.h"

#include <QFile>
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
        // The password fragment must appear nowhere in the shown name, even in the second case
        // where the stored password contains it.
        EXPECT_EQ(where->DisplayName().find("cret"), std::string::npos);
    }
}

// Each text must fail to parse: an empty text, no database path, an empty database name, port 0, a
// port above 65535, a port with letters, a fragment, a bad percent escape and a bare query word.
TEST(ArchiveLocation, RefusesMalformedUrisAndEmptyText) {
    for (const char* text : {"", "postgresql://host", "postgresql://host/", "postgresql://h:0/d",
                             "postgresql://h:99999/d", "postgresql://h:5x/d", "postgresql://h/d#x",
                             "postgresql://h/%zz", "postgresql://h/d?x"}) {
        EXPECT_FALSE(ParseArchiveLocation(text)) << text;
    }
}

// Query parameters are kept in the order written, with their values percent-decoded.
// connect_timeout is read as seconds and tcp_user_timeout as milliseconds into the typed limits.
// DisplayName leaves every parameter out and adds the default port.
TEST(ArchiveLocation, CarriesLibpqsParametersAndRefusesOthersByName) {
    const auto where = ParseArchiveLocation(
        "postgresql://ann@db/runs?sslmode=require&sslrootcert=%2Fetc%2Fca%20root.crt"
        "&connect_timeout=7&tcp_user_timeout=1500");
    ASSERT_TRUE(where);
    EXPECT_EQ(where->database, "runs");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"sslmode", "require"},
        {"sslrootcert", "/etc/ca root.crt"},
        {"connect_timeout", "7"},
        {"tcp_user_timeout", "1500"}};
    EXPECT_EQ(where->parameters, expected);
    EXPECT_EQ(where->limits.connect, std::chrono::seconds(7));
    EXPECT_EQ(where->limits.tcpUserTimeout, std::chrono::milliseconds(1500));
    EXPECT_EQ(where->DisplayName(), "postgresql://ann@db:5432/runs");

    struct Refused {
        const char* text;
        const char* fault; // a part of what the message says
    };
    // Each text must fail to parse. ArchiveLocationFault must name the reason: an unknown or
    // misspelt key quoted by name, a password parameter with a pointer to the password file, a
    // timeout that is not a number, or a semicolon in options.
    const Refused refused[] = {
        {"postgresql://ann:pw1@db/runs?sslmod=require", "«sslmod»"},
        {"postgresql://ann:pw1@db/runs?client_encoding=LATIN1", "«client_encoding»"},
        {"postgresql://ann@db/runs?password=pw1", "~/.pgpass"},
        {"postgresql://ann@db/runs?connect_timeout=soon", "целое число"},
        {"postgresql://ann@db/runs?options=a;b", "«;»"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.text);
        EXPECT_FALSE(ParseArchiveLocation(r.text));
        const std::string fault = ArchiveLocationFault(r.text);
        EXPECT_NE(fault.find(r.fault), std::string::npos) << fault;
        // The typed password must not be echoed into the message, even where the message quotes
        // the offending part.
        EXPECT_EQ(fault.find("pw1"), std::string::npos);
    }
}

// LocationWithoutPassword replaces a password with ***, both in the userinfo and in any password
// or sslpassword parameter, matching the key regardless of case. LocationToKeep removes the same
// text together with its ':' or its whole parameter. Neither adds a port. In the second case
// "p@w1" is treated as the whole password, so the host starts after the last '@'. The last case is
// a file path, left as typed although it contains ':pw1@'.
TEST(ArchiveLocation, APasswordIsMaskedForMessagesAndDroppedForKeeping) {
    struct Case {
        const char* typed;
        const char* shown;
        const char* kept;
    };
    const Case cases[] = {
        {"postgresql://clerk:pw1@db/runs", "postgresql://clerk:***@db/runs",
         "postgresql://clerk@db/runs"},
        {"postgresql://clerk:p@w1@%2Frun%2Fpg/runs?sslmode=require",
         "postgresql://clerk:***@%2Frun%2Fpg/runs?sslmode=require",
         "postgresql://clerk@%2Frun%2Fpg/runs?sslmode=require"},
        {"postgresql://clerk@db/runs?password=pw1", "postgresql://clerk@db/runs?password=***",
         "postgresql://clerk@db/runs"},
        {"postgresql://clerk@db/runs?sslmode=require&PassWord=pw1&application_name=x",
         "postgresql://clerk@db/runs?sslmode=require&PassWord=***&application_name=x",
         "postgresql://clerk@db/runs?sslmode=require&application_name=x"},
        {"postgresql://clerk@db/runs?sslpassword=pw1&sslmode=require",
         "postgresql://clerk@db/runs?sslpassword=***&sslmode=require",
         "postgresql://clerk@db/runs?sslmode=require"},
        {"/home/ann/archive:pw1@x.sqlite", "/home/ann/archive:pw1@x.sqlite",
         "/home/ann/archive:pw1@x.sqlite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(LocationWithoutPassword(c.typed), c.shown);
        EXPECT_EQ(LocationToKeep(c.typed), c.kept);
    }
}

// A relative path is resolved against the working directory and its ".." step is collapsed, so
// "sub/../archive.sqlite" becomes the working directory plus "archive.sqlite"; for an SQLite
// location the display name is exactly that path.
TEST(ArchiveLocation, APathIsMadeAbsolute) {
    const auto where = ParseArchiveLocation("sub/../archive.sqlite");
    ASSERT_TRUE(where);
    EXPECT_EQ(where->kind, ArchiveLocation::Kind::Sqlite);
    EXPECT_EQ(where->sqlitePath, (std::filesystem::current_path() / "archive.sqlite").string());
    EXPECT_EQ(where->DisplayName(), where->sqlitePath);
}

// ChooseArchiveSetting returns the first argument that is set and not empty, and falls back to
// DefaultArchivePath. The default lies under XDG_DATA_HOME. A relative XDG_DATA_HOME is passed
// over in favour of HOME/.local/share.
TEST(ArchiveLocation, TheStrongestNonEmptySettingWins) {
    const std::string dataHome = std::getenv("XDG_DATA_HOME"); // set for every test program
    const char* home = std::getenv("HOME");
    // HOME may be unset, in which case an empty value is restored at the end.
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

// A settings file that still holds a password reads back without it. After a location with another
// password is written and KeepSettingsPrivate runs, neither password is in the file's bytes, and
// no one but the owner may read or write the file.
TEST(ArchiveSettingsFile, NeverHoldsAPasswordAndOnlyItsOwnerReadsIt) {
    TempDir dir;
    const QString path = QString::fromStdString((dir / "termix.conf").string());
    {
        // As an older version left it.
        QSettings older(path, QSettings::IniFormat);
        older.setValue("Archive/Location", "postgresql://clerk:pw1@db/runs");
        // Flushes to disk so the second QSettings on the same path reads the older value.
        older.sync();
    }
    QSettings settings(path, QSettings::IniFormat);
    EXPECT_EQ(ReadArchiveSettings(settings).location, "postgresql://clerk@db/runs");
    WriteArchiveSettings(settings, {"postgresql://clerk:pw2@db/runs", true});
    KeepSettingsPrivate(settings);
    EXPECT_EQ(settings.value("Archive/Location").toString(), "postgresql://clerk@db/runs");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_FALSE(content.contains("pw1"));
    EXPECT_FALSE(content.contains("pw2"));
    // Only the group and other read/write bits are checked; the owner's and execute bits may be
    // anything.
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                    QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
}

// An empty file yields an empty location and addDownloads true. A written pair is stored under
// Archive/Location and reads back unchanged, including a false addDownloads.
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
