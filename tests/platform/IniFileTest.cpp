// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/IniFile.h"

#include "support/Privileges.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Tests IniFile, which keeps keyed values in sections of a Windows-1251 text file with CRLF line
// ends. Lookups ignore the case of section and key names and the spaces around them, and a missing
// file, section or key gives the caller's default. A write changes only its own line and adds a
// key at the end of its section and a section at the end of the file. It replaces the file only
// when the text changes, keeping its permissions and symbolic links. Unreadable or non-regular
// files are never written, and neither are names or values that would break the line structure.
std::string Text(const std::filesystem::path& p) {
    const auto bytes = ReadAll(p);
    return {bytes.begin(), bytes.end()};
}

} // namespace

TEST(IniFile, AbsentFileGivesDefaults) {
    TempDir dir;
    const IniFile ini(dir / "none.ini");
    EXPECT_EQ(ini.ReadString("LOGGER CONFIG", "LOGGER NAME", "Имя логгера"), "Имя логгера");
    EXPECT_EQ(ini.ReadInt("VIEW CONFIG", "SELECTBACK", 7), 7);
}

TEST(IniFile, ReadsIntegersAsTheNumberAtTheStart) {
    TempDir dir;
    WriteAll(dir / "a.ini", "[S]\r\nA=12abc\r\nB=abc\r\nC=-40\r\nD=\r\nE = 7 \r\n");
    const IniFile ini(dir / "a.ini");
    EXPECT_EQ(ini.ReadInt("S", "A", 5), 12);
    // Text with no leading number reads as 0, not the default; only an empty value or a missing
    // key gives the default.
    EXPECT_EQ(ini.ReadInt("S", "B", 5), 0);
    EXPECT_EQ(ini.ReadInt("S", "C", 5), -40);
    EXPECT_EQ(ini.ReadInt("S", "D", 5), 5);
    // Section and key match regardless of case, and the spaces round the key and value are
    // ignored.
    EXPECT_EQ(ini.ReadInt("s", "e", 5), 7);
    EXPECT_EQ(ini.ReadInt("S", "F", 5), 5);
}

TEST(IniFile, TextIsWindows1251OnDisk) {
    TempDir dir;
    IniFile ini(dir / "a.ini");
    ASSERT_TRUE(ini.WriteString("LOGGER CONFIG", "LOGGER NAME", "Склад"));
    // A new file gets its section header and key, each ended by CRLF, with one byte per Cyrillic
    // letter.
    EXPECT_EQ(Text(dir / "a.ini"), "[LOGGER CONFIG]\r\nLOGGER NAME=\xD1\xEA\xEB\xE0\xE4\r\n");
    EXPECT_EQ(ini.ReadString("LOGGER CONFIG", "LOGGER NAME", ""), "Склад");
    // A value with no Windows-1251 form is refused.
    EXPECT_FALSE(ini.WriteString("LOGGER CONFIG", "LOGGER NAME", "温度"));
}

TEST(IniFile, WriteKeepsEveryOtherLineInPlace) {
    TempDir dir;
    WriteAll(dir / "a.ini", "; hand notes\n[VIEW CONFIG]\nSELECTBACK=2\nGRID=1\n\n[OTHER]\nX=1\n");
    IniFile ini(dir / "a.ini");
    ASSERT_TRUE(ini.WriteInt("view config", "selectback", 3));
    ASSERT_TRUE(ini.WriteInt("VIEW CONFIG", "NEW", 9));
    ASSERT_TRUE(ini.WriteInt("LOGGER CONFIG", "TEMPUNIT", 1));
    // LF lines come back as CRLF, the existing key takes the caller's spelling, NEW lands after
    // GRID and before the blank line, and the new section goes at the end.
    EXPECT_EQ(Text(dir / "a.ini"),
              "; hand notes\r\n[VIEW CONFIG]\r\nselectback=3\r\nGRID=1\r\nNEW=9\r\n"
              "\r\n[OTHER]\r\nX=1\r\n[LOGGER CONFIG]\r\nTEMPUNIT=1\r\n");
}

TEST(IniFile, FailedWriteReportsAndLeavesNoTemporaryBehind) {
    TempDir dir;
    std::filesystem::create_directory(dir / "a.ini"); // rename over a folder fails, even for root
    IniFile ini(dir / "a.ini");
    EXPECT_FALSE(ini.WriteInt("S", "A", 2));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a.ini"));
    // Only the folder is left, so no temporary file outlived the failed write.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(IniFile, UnchangedValueLeavesTheFileAsItIs) {
    TempDir dir;
    IniFile ini(dir / "a.ini");
    ASSERT_TRUE(ini.WriteInt("S", "A", 1));
    const auto inode = [&] {
        struct stat st {};
        stat((dir / "a.ini").c_str(), &st);
        return st.st_ino;
    };
    const auto before = inode();
    ASSERT_TRUE(ini.WriteInt("S", "A", 1));
    // The same inode shows an unchanged value rewrote nothing; a changed value gives a new inode,
    // so the file is replaced, not edited in place.
    EXPECT_EQ(inode(), before);
    ASSERT_TRUE(ini.WriteInt("S", "A", 2));
    EXPECT_NE(inode(), before);
    EXPECT_EQ(ini.ReadInt("S", "A", 0), 2);
}

TEST(IniFile, WriteRefusesWhatItCannotReadAndLeavesItAlone) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe.ini").c_str(), 0600), 0);
    IniFile pipe(dir / "pipe.ini");
    EXPECT_EQ(pipe.ReadInt("S", "A", 4), 4);
    // Reading a FIFO gives the default, and a write to it is refused without replacing it.
    EXPECT_FALSE(pipe.WriteInt("S", "A", 1));
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "pipe.ini"));

    WriteAll(dir / "a.ini", std::string("[VIEW CONFIG]\r\nSELECTBACK=2\r\n"));
    ::chmod((dir / "a.ini").c_str(), 0200);
    // Mode 0200 makes the file unreadable unless the user reads every file; then the rest proves
    // nothing and is skipped.
    if (std::ifstream(dir / "a.ini")) {
        GTEST_SKIP() << "this user reads every file";
    }
    IniFile ini(dir / "a.ini");
    EXPECT_FALSE(ini.WriteInt("LOGGER CONFIG", "TEMPUNIT", 1));
    ::chmod((dir / "a.ini").c_str(), 0600);
    EXPECT_EQ(Text(dir / "a.ini"), "[VIEW CONFIG]\r\nSELECTBACK=2\r\n");
}

// A private file stays private; a link stays a link and the file it names is written.
TEST(IniFile, WritesKeepPermissionsAndWriteThroughLinks) {
    TempDir dir;
    WriteAll(dir / "private.ini", "[S]\r\nA=1\r\n");
    ::chmod((dir / "private.ini").c_str(), 0600);
    IniFile priv(dir / "private.ini");
    ASSERT_TRUE(priv.WriteString("S", "A", "2"));
    EXPECT_EQ(std::filesystem::status(dir / "private.ini").permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    std::filesystem::create_directory(dir / "real");
    WriteAll(dir / "real" / "loggerconfig.ini", "[S]\r\nA=1\r\n");
    std::filesystem::create_symlink(dir / "real" / "loggerconfig.ini", dir / "link.ini");
    IniFile linked(dir / "link.ini");
    ASSERT_TRUE(linked.WriteString("S", "A", "3"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ini"));
    EXPECT_EQ(Text(dir / "real" / "loggerconfig.ini"), "[S]\r\nA=3\r\n");
}

// Renaming over a read-only file would get round its protection. Root may write anything, so
// a root run checks as "nobody".
TEST(IniFile, AReadOnlyFileIsNotReplaced) {
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0777);
    WriteAll(dir / "ro.ini", "[S]\r\nA=1\r\n");
    ::chmod((dir / "ro.ini").c_str(), 0444);
    EXPECT_EQ(RunUnprivileged([&] {
                  IniFile ini(dir / "ro.ini");
                  return ini.WriteString("S", "A", "2") ? 1 : 0;
              }),
              0);
    EXPECT_EQ(Text(dir / "ro.ini"), "[S]\r\nA=1\r\n");
}

// A value from the command line could otherwise add keys or a section of its own.
TEST(IniFile, WriteRefusesALineBreakAndLeavesTheFileAlone) {
    TempDir dir;
    const std::string before = "[LOGGER CONFIG]\r\nLOGGER NAME=Склад\r\n";
    WriteAll(dir / "a.ini", before);
    IniFile ini(dir / "a.ini");
    for (const char* value : {"x\r\n[VIEW CONFIG]\r\nSELECTBACK=3", "x\ny", "x\r"}) {
        EXPECT_FALSE(ini.WriteString("LOGGER CONFIG", "LOGGER NAME", value)) << value;
        // One bad key fails the whole batch: the unchanged file at the end shows TEMPUNIT was not
        // written either.
        EXPECT_FALSE(ini.WriteStrings("LOGGER CONFIG", {{"TEMPUNIT", "1"}, {"A\nB", "2"}}));
        EXPECT_FALSE(ini.WriteString("LOGGER\nCONFIG", "TEMPUNIT", "1"));
    }
    EXPECT_FALSE(ini.WriteString("LOGGER CONFIG", "A=B", "1")); // a key never holds "="
    EXPECT_FALSE(ini.WriteString("LOGGER CONFIG", "[A]", "1"));
    EXPECT_EQ(Text(dir / "a.ini"), before);
    EXPECT_EQ(ini.ReadString("VIEW CONFIG", "SELECTBACK", "-"), "-");
}
