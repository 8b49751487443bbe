// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AtomicFile.h"

#include "support/Privileges.h"
#include "support/TempDir.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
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
        {"folder", EISDIR, false,
         "Доступ к " + (dir / "folder").string() + " запрещен: это папка, а не файл."},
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
    EXPECT_EQ(FileWriteMessage(result, "/x/run.bin"),
              "Диск переполнен при обращении к /x/run.bin: нет места на диске.");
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

// The link is kept and the file it names is made, through a chain of links too.
TEST(AtomicFile, ADanglingLinkIsWrittenThrough) {
    TempDir dir;
    fs::create_directory(dir / "store");
    fs::create_symlink(dir / "store" / "made.txt", dir / "absolute");
    fs::create_symlink("store/chained.txt", dir / "relative");
    fs::create_symlink("relative", dir / "outer");
    ASSERT_TRUE(WriteFileAtomically(dir / "absolute", "one").Ok());
    ASSERT_TRUE(WriteFileAtomically(dir / "outer", "two").Ok());
    for (const char* link : {"absolute", "relative", "outer"}) {
        EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
    }
    EXPECT_EQ(Text(dir / "store" / "made.txt"), "one");
    EXPECT_EQ(Text(dir / "store" / "chained.txt"), "two");
    EXPECT_EQ(EntriesIn(dir / "store"), 2U);
    EXPECT_EQ(EntriesIn(dir.Path()), 4U);
}

TEST(AtomicFile, ALinkLoopIsRefusedAndLeftAsItIs) {
    TempDir dir;
    fs::create_symlink("self", dir / "self");
    fs::create_symlink("pong", dir / "ping");
    fs::create_symlink("ping", dir / "pong");
    fs::create_symlink("self/file.txt", dir / "inside");
    for (const char* name : {"self", "ping", "inside"}) {
        const FileWriteResult result = WriteFileAtomically(dir / name, "bytes");
        EXPECT_EQ(result.error, ELOOP) << name;
        EXPECT_EQ(FileWriteMessage(result, "/x/loop"),
                  "/x/loop содержит недопустимый путь: символические ссылки образуют петлю.");
    }
    for (const char* name : {"self", "ping", "pong", "inside"}) {
        EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
    }
    EXPECT_EQ(EntriesIn(dir.Path()), 4U);
}

// The temporary beside the file must fit where the file's own name just fits.
TEST(AtomicFile, NamesUpToTheSystemsLimitCanBeWrittenAndReplaced) {
    TempDir dir;
    for (const std::size_t length : {249U, 250U, 254U, 255U}) {
        const fs::path path = dir / std::string(length, 'n');
        ASSERT_TRUE(WriteFileAtomically(path, "first").Ok()) << length;
        ASSERT_TRUE(WriteFileAtomically(path, "second").Ok()) << length;
        EXPECT_EQ(Text(path), "second") << length;
        fs::remove(path);
    }
    const FileWriteResult tooLong = WriteFileAtomically(dir / std::string(256, 'n'), "x");
    EXPECT_EQ(tooLong.error, ENAMETOOLONG);
    EXPECT_EQ(EntriesIn(dir.Path()), 0U);
}

// Root tidying up a user's files must not hand them over to root.
TEST(AtomicFile, RootReplacingAUsersFileKeepsItsOwnerGroupAndMode) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file to another user";
    }
    TempDir dir;
    const fs::path path = dir / "users.txt";
    WriteAll(path, "old");
    ASSERT_EQ(::chown(path.c_str(), 4321, 8765), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(WriteFileAtomically(path, "new").Ok());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321U);
    EXPECT_EQ(st.st_gid, 8765U);
    EXPECT_EQ(st.st_mode & 07777, 0640U);
    EXPECT_EQ(Text(path), "new");
    EXPECT_EQ(EntriesIn(dir.Path()), 1U);
}

// A user who may write another's file but not give a file away still gets the bytes written.
TEST(AtomicFile, AnOwnerThatCannotBeKeptDoesNotStopTheWrite) {
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0777);
    const fs::path path = dir / "shared.txt";
    WriteAll(path, "old");
    ::chmod(path.c_str(), 0666);

    EXPECT_EQ(RunUnprivileged([&] { return WriteFileAtomically(path, "new").Ok() ? 0 : 1; }), 0);
    EXPECT_EQ(Text(path), "new");
    EXPECT_EQ(Mode(path), static_cast<fs::perms>(0666));
    EXPECT_EQ(EntriesIn(dir.Path()), 1U);
}

// What the producer writes is on its way to disk while it still produces: the sink holds no
// more than its buffer, whatever the size of the file.
TEST(AtomicFile, StreamedBytesReachTheTemporaryAsTheyAreProduced) {
    TempDir dir;
    WriteAll(dir / "big.bin", "old");
    const std::string piece(1000, 'p');
    constexpr std::size_t kPieces = 1000;
    std::uintmax_t seenOnDisk = 0;
    const FileWriteResult result = StreamFileAtomically(dir / "big.bin", [&](FileSink& sink) {
        for (std::size_t i = 0; i < kPieces; ++i) {
            sink.Write(piece);
        }
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            if (entry.path().filename() != "big.bin") {
                seenOnDisk = entry.file_size();
            }
        }
        EXPECT_EQ(Text(dir / "big.bin"), "old");
    });
    ASSERT_TRUE(result.Ok());
    EXPECT_GE(seenOnDisk, piece.size() * kPieces - FileSink::kBufferSize);
    EXPECT_EQ(fs::file_size(dir / "big.bin"), piece.size() * kPieces);
    EXPECT_EQ(EntriesIn(dir.Path()), 1U);
}

// After the first failed write the sink says so and takes nothing more; the producer may
// stop early or go on, the old file stays whole either way. A producer that throws leaves
// nothing behind either.
TEST(AtomicFile, AStreamThatFailsOrThrowsLeavesTheOldFileWhole) {
    TempDir dir;
    WriteAll(dir / "run.bin", "old contents");
    FileWriteResult result;
    bool failedSeen = false;
    {
        const FileSizeLimit limit(100000);
        result = StreamFileAtomically(dir / "run.bin", [&](FileSink& sink) {
            for (int i = 0; i < 500; ++i) {
                sink.Write(std::string(1000, 'z'));
            }
            failedSeen = sink.Failed();
        });
    }
    EXPECT_TRUE(failedSeen);
    EXPECT_EQ(result.error, EFBIG);
    EXPECT_EQ(Text(dir / "run.bin"), "old contents");
    EXPECT_EQ(EntriesIn(dir.Path()), 1U);

    EXPECT_THROW(StreamFileAtomically(dir / "run.bin",
                                      [](FileSink& sink) {
                                          sink.Write(std::string(200000, 'y'));
                                          throw std::runtime_error("producer gave up");
                                      }),
                 std::runtime_error);
    EXPECT_EQ(Text(dir / "run.bin"), "old contents");
    EXPECT_EQ(EntriesIn(dir.Path()), 1U);
}

// Another user's link in /tmp could send the bytes anywhere the writer may write. The kernel's
// rule for sticky world-writable folders decides which links are followed, through a chain too.
TEST(AtomicFile, AnotherUsersLinkInAStickySharedFolderIsNotFollowed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root may give a link to another user";
    }
    constexpr uid_t kNobody = 65534;
    const struct {
        const char* name;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool followed;
    } cases[] = {
        {"another user's link in a sticky shared folder", 01777, 0, kNobody, false},
        {"the writer's own link", 01777, 0, 0, true},
        {"the link of the folder's owner", 01777, kNobody, kNobody, true},
        {"a shared folder without the sticky bit", 0777, 0, kNobody, true},
        {"a sticky folder that others may not write", 01755, 0, kNobody, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path shared = dir / "shared";
        fs::create_directory(shared);
        ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, 0), 0);
        ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
        const fs::path target = dir / "victim.txt";
        WriteAll(target, "old");
        const fs::path link = shared / "run.rec0";
        fs::create_symlink(target, link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, 0), 0);
        // A chain of the writer's own links leads to the same link.
        fs::create_symlink(link, dir / "mine");

        for (const fs::path& path : {link, dir / "mine"}) {
            const FileWriteResult result = WriteFileAtomically(path, "new");
            EXPECT_EQ(result.Ok(), c.followed) << path;
            EXPECT_EQ(Text(target), c.followed ? "new" : "old") << path;
            EXPECT_TRUE(fs::is_symlink(link));
            if (!c.followed) {
                EXPECT_TRUE(result.linkRefused);
                EXPECT_EQ(FileWriteMessage(result, path.string()),
                          "Запись в " + path.string() +
                              " отклонена: это символическая ссылка другого пользователя в "
                              "общей папке.");
            }
            WriteAll(target, "old");
        }
        EXPECT_EQ(EntriesIn(shared), 1U);
    }
}
