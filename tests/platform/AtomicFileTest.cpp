#include "platform/AtomicFile.h"

#include "support/Privileges.h"
#include "support/TempDir.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string Text(const fs::path& path) {
    const auto bytes = ReadAll(path);
    return {bytes.begin(), bytes.end()};
}

// Everything in the folder, so a temporary left behind shows.
std::size_t EntriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

fs::perms Mode(const fs::path& path) {
    return fs::status(path).permissions() & fs::perms::all;
}

} // namespace

TEST(AtomicFile, NewFileGetsTheBytesAndTheUsualPermissions) {
    TempDir dir;
    const mode_t mask = ::umask(022);
    const FileWriteResult result = WriteFileAtomically(dir / "new.txt", std::string("a\0b", 3));
    ::umask(mask);
    ASSERT_TRUE(result.Ok());
    EXPECT_EQ(Text(dir / "new.txt"), std::string("a\0b", 3));
    EXPECT_EQ(Mode(dir / "new.txt"), static_cast<fs::perms>(0644));
    EXPECT_EQ(EntriesIn(dir.Path()), 1U);
}

TEST(AtomicFile, ReplacedFileKeepsItsPermissionBits) {
    TempDir dir;
    WriteAll(dir / "old.txt", std::string(1000, 'x'));
    ::chmod((dir / "old.txt").c_str(), 0604);
    ASSERT_TRUE(WriteFileAtomically(dir / "old.txt", "short").Ok());
    EXPECT_EQ(Text(dir / "old.txt"), "short");
    EXPECT_EQ(Mode(dir / "old.txt"), static_cast<fs::perms>(0604));
    EXPECT_EQ(EntriesIn(dir.Path()), 1U);
}

TEST(AtomicFile, WritesThroughAChainOfLinksAndKeepsThem) {
    TempDir dir;
    fs::create_directory(dir / "store");
    WriteAll(dir / "store" / "real.txt", "old");
    fs::create_symlink(dir / "store" / "real.txt", dir / "first");
    fs::create_symlink("first", dir / "second");
    ASSERT_TRUE(WriteFileAtomically(dir / "second", "new").Ok());
    EXPECT_TRUE(fs::is_symlink(dir / "first"));
    EXPECT_TRUE(fs::is_symlink(dir / "second"));
    EXPECT_EQ(Text(dir / "store" / "real.txt"), "new");
    EXPECT_EQ(EntriesIn(dir / "store"), 1U);
}

TEST(AtomicFile, MissingFoldersFailUnlessAskedToMakeThem) {
    TempDir dir;
    const fs::path path = dir / "a" / "b" / "file.ini";
    EXPECT_EQ(WriteFileAtomically(path, "x").error, ENOENT);
    EXPECT_FALSE(fs::exists(dir / "a"));
    ASSERT_TRUE(WriteFileAtomically(path, "x", true).Ok());
    EXPECT_EQ(Text(path), "x");
}

// A folder, a FIFO (whose open would block) and a device behind a link are never replaced or
// written into.
TEST(AtomicFile, TargetsThatAreNoRegularFileAreRefused) {
    TempDir dir;
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    fs::create_symlink("/dev/null", dir / "device");
    struct Case {
        const char* name;
        int error;
        bool notRegular;
        std::string message;
    };
    const Case cases[] = {
        {"folder", EISDIR, false, "Access to " + (dir / "folder").string() + " was denied."},
        {"fifo", EINVAL, true,
         "Запись в " + (dir / "fifo").string() + " невозможна: это не обычный файл."},
        {"device", EINVAL, true,
         "Запись в " + (dir / "device").string() + " невозможна: это не обычный файл."},
    };
    for (const Case& c : cases) {
        const FileWriteResult result = WriteFileAtomically(dir / c.name, "bytes");
        EXPECT_EQ(result.error, c.error) << c.name;
        EXPECT_EQ(result.notRegular, c.notRegular) << c.name;
        EXPECT_EQ(FileWriteMessage(result, (dir / c.name).string()), c.message) << c.name;
    }
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    EXPECT_TRUE(fs::is_symlink(dir / "device"));
    EXPECT_EQ(EntriesIn(dir.Path()), 3U);
}

// A file-size limit makes the write fail part-way, as a full disk does, and no privilege
// lifts it.
TEST(AtomicFile, AFullDiskLeavesTheOldFileWholeAndNoTemporary) {
    TempDir dir;
    WriteAll(dir / "run.bin", "old contents");
    FileWriteResult result;
    {
        const FileSizeLimit limit(1000);
        result = WriteFileAtomically(dir / "run.bin", std::string(5000, 'z'));
    }

    EXPECT_EQ(result.error, EFBIG);
    EXPECT_EQ(FileWriteMessage(result, "/x/run.bin"), "Disk full while accessing /x/run.bin.");
    EXPECT_EQ(Text(dir / "run.bin"), "old contents");
    EXPECT_EQ(EntriesIn(dir.Path()), 1U);
}

// The folder lets anyone rename over the file, but the file itself is read-only: the write
// must not get round that. Root may write anything, so a root run checks as "nobody".
TEST(AtomicFile, AReadOnlyFileIsNotReplaced) {
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0777);
    WriteAll(dir / "locked.txt", "keep me");
    ::chmod((dir / "locked.txt").c_str(), 0444);

    EXPECT_EQ(RunUnprivileged([&] {
                  return WriteFileAtomically(dir / "locked.txt", "changed").error == EACCES ? 0 : 1;
              }),
              0);
    EXPECT_EQ(Text(dir / "locked.txt"), "keep me");
    EXPECT_EQ(EntriesIn(dir.Path()), 1U);
}
