// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/RecordingFile.h"

#include "support/ConfigBuilder.h"
#include "support/Privileges.h"
#include "support/TempDir.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Tests the .rec0 recording format and how it is saved. EncodeRecording writes "TVX", then the
// 64-byte block from EncodeConfig, then each sample as two little-endian bytes. ReadRecording
// parses that back and sorts bad input into Empty, WrongMagic, Truncated or TooManySamples, each
// with its own message. SamplesFromLogger turns raw logger memory into samples, and
// WriteRecordingFile replaces the target while keeping its permissions and links, and keeps the
// old content on failure. Block builds the fixed configuration every test uses, varying only the
// sample count and unit, and MakeRun pairs it with samples so the two agree.
LoggerConfig Block(std::uint32_t count, std::uint8_t tempUnit = 0) {
    return ConfigBuilder()
        .Points(100)
        .Count(count)
        .Period(60)
        .Stamp({2015, 3, 5, 10, 0, 0})
        .Alarms(-5.0F, 8.0F)
        .Unit(tempUnit)
        .Name("Камера 1");
}

// What the user is told of a write: nothing when it succeeded.
std::string WriteMessage(const std::string& path, const Recording& run) {
    // FileWriteMessage is asked only on failure, so the tests compare against an empty string to
    // require success.
    const FileWriteResult written = WriteRecordingFile(path, run);
    return written.Ok() ? std::string() : FileWriteMessage(written, path);
}

Recording MakeRun(std::vector<std::int16_t> samples, std::uint8_t tempUnit = 0) {
    const auto n = static_cast<std::uint32_t>(samples.size());
    // The count is taken from the samples, so the block always matches them unless a test changes
    // it on purpose.
    return {Block(n, tempUnit), std::move(samples)};
}

// ReadAll gives unsigned char, and this converts it for comparison with EncodeRecording's bytes.
std::vector<std::uint8_t> Bytes(const std::vector<unsigned char>& v) {
    return {v.begin(), v.end()};
}

RecordingReadResult ReadBytes(const std::vector<std::uint8_t>& bytes) {
    // Reading from a memory stream runs every check of the reader without any file.
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    return ReadRecording(in);
}

// Counting directory entries shows whether a temporary file was left behind.
std::size_t EntriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

} // namespace

TEST(RecordingBytes, MagicBlockThenLittleEndianSamples) {
    const Recording run = MakeRun({1, -1, 0x1234, -400});
    const auto bytes = EncodeRecording(run);
    // 67 is the 3 magic bytes plus the 64-byte block.
    ASSERT_EQ(bytes.size(), 67U + 2 * 4);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "TVX");
    const ConfigBytes block = EncodeConfig(run.config);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), bytes.begin() + 3));
    // Little-endian two's complement: 1 is 01 00, -1 is FF FF, 0x1234 is 34 12, and -400, which is
    // 0xFE70, is 70 FE.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 67, bytes.end()),
              (std::vector<std::uint8_t>{0x01, 0x00, 0xFF, 0xFF, 0x34, 0x12, 0x70, 0xFE}));
}

TEST(RecordingBytes, WrittenFileIsExactlyHeaderPlusTwoBytesPerSample) {
    TempDir dir;
    // Zero samples gives a header-only file, and 32000 comes near the largest count a logger
    // holds.
    for (const std::size_t n : {0U, 1U, 2U, 32000U}) {
        const Recording run = MakeRun(std::vector<std::int16_t>(n, 215));
        const auto path = (dir / ("run" + std::to_string(n) + ".rec0")).string();
        ASSERT_EQ(WriteMessage(path, run), "");
        const auto onDisk = Bytes(ReadAll(path));
        EXPECT_EQ(onDisk.size(), 67 + 2 * n);
        EXPECT_EQ(onDisk, EncodeRecording(run));
        const auto back = ReadBytes(onDisk);
        ASSERT_EQ(back.status, RecordingReadStatus::Ok) << n;
        EXPECT_EQ(back.recording, run);
    }
}

TEST(RecordingBytes, SamplesMustMatchTheBlocksCount) {
    Recording run = MakeRun({1, 2, 3});
    run.config.recordedCount = 4;
    // A block counting 4 samples over 3 present encodes to nothing, and the write fails with
    // EINVAL before any file or temporary exists.
    EXPECT_TRUE(EncodeRecording(run).empty());
    TempDir dir;
    EXPECT_EQ(WriteRecordingFile((dir / "run.rec0").string(), run).error, EINVAL);
    EXPECT_FALSE(fs::exists(dir / "run.rec0"));
    EXPECT_EQ(EntriesIn(dir.Path()), 0U);
}

TEST(SamplesFromLogger, ConvertsToFahrenheitTenthsOnlyWhenTheBlockSaysSo) {
    const std::vector<std::uint8_t> data{0x01, 0x00, 0xFF, 0xFF, 0x4E,
                                         0xFF, 0x4D, 0xFF, 0x72, 0x01}; // 1, -1, -178, -179, 370
    // Units 1 and 0x21 both convert; 370 becomes (370*9 + 1600) / 5 = 986.
    EXPECT_EQ(SamplesFromLogger(Block(5, 1), data),
              (std::vector<std::int16_t>{321, 318, 0, -2, 986}));
    EXPECT_EQ(SamplesFromLogger(Block(5, 0x21), data),
              (std::vector<std::int16_t>{321, 318, 0, -2, 986}));
    EXPECT_EQ(SamplesFromLogger(Block(5, 0), data),
              (std::vector<std::int16_t>{1, -1, -178, -179, 370}));
}

TEST(SamplesFromLogger, TakesTheBlocksCountAndRefusesMoreThanTheBytesHold) {
    std::vector<std::uint8_t> page(64, 0); // one downloaded block of 32 samples
    page[0] = 0xFA;                        // 250
    EXPECT_EQ(SamplesFromLogger(Block(1), page), (std::vector<std::int16_t>{250}));
    // 32 samples fill the 64 bytes exactly; 33 would need 66.
    EXPECT_EQ(SamplesFromLogger(Block(32), page)->size(), 32U);
    EXPECT_EQ(SamplesFromLogger(Block(0), page), std::vector<std::int16_t>{});
    EXPECT_FALSE(SamplesFromLogger(Block(33), page).has_value());
    // Even the largest 32-bit count is simply refused as more than the bytes hold.
    EXPECT_FALSE(SamplesFromLogger(Block(0xFFFFFFFF), page).has_value());
    // One byte is less than one sample.
    EXPECT_FALSE(SamplesFromLogger(Block(1), std::span<const std::uint8_t>(page.data(), 1)));
}

TEST(RecordingPathFor, AppendsTheExtensionUnlessTheTextIsThere) {
    // A name containing ".rec0" anywhere, even before another suffix, is kept; the check is
    // case-sensitive, so ".REC0" still gets the extension.
    const std::pair<std::string, std::string> cases[] = {
        {"/data/run", "/data/run.rec0"},
        {"/data/run.rec0", "/data/run.rec0"},
        {"/data/run.rec0.bak", "/data/run.rec0.bak"},
        {"/data/run.REC0", "/data/run.REC0.rec0"},
        {"/data/run.rec", "/data/run.rec.rec0"},
        {"/data/run.txt", "/data/run.txt.rec0"},
    };
    for (const auto& [chosen, written] : cases) {
        EXPECT_EQ(RecordingPathFor(chosen), written) << chosen;
    }
}

TEST(RecordingRead, ExtraBytesAfterTheSamplesAreIgnored) {
    const Recording run = MakeRun({100, 200, -300});
    auto bytes = EncodeRecording(run);
    // Bytes past the counted samples are ignored.
    bytes.insert(bytes.end(), {0xDE, 0xAD, 0xBE});
    const auto back = ReadBytes(bytes);
    ASSERT_EQ(back.status, RecordingReadStatus::Ok);
    EXPECT_EQ(back.recording, run);
}

TEST(RecordingRead, NeverConvertsWhateverTheUnit) {
    // Samples stored under unit 1 come back exactly as written, with no conversion on reading.
    const Recording run = MakeRun({320, 986, -2}, 1);
    const auto back = ReadBytes(EncodeRecording(run));
    ASSERT_EQ(back.status, RecordingReadStatus::Ok);
    EXPECT_EQ(back.recording.samples, run.samples);
}

TEST(RecordingRead, EmptyFileReadsNothing) {
    const auto back = ReadBytes({});
    EXPECT_EQ(back.status, RecordingReadStatus::Empty);
    // An empty file produces no message at all.
    EXPECT_EQ(RecordingReadMessage(back, "/x.rec0"), "");
}

TEST(RecordingRead, BadFilesEndWithTheirWarning) {
    const auto good = EncodeRecording(MakeRun({1, 2, 3, 4}));
    // The count sits at file bytes 11 to 14, low byte first: the 3 magic bytes plus offset 8 into
    // the block.
    auto withCount = [&](std::uint32_t n) {
        auto b = good;
        for (int i = 0; i < 4; ++i) {
            b[11 + i] = static_cast<std::uint8_t>(n >> (8 * i));
        }
        return b;
    };
    auto prefix = [&](std::size_t size) {
        return std::vector<std::uint8_t>(good.begin(), good.begin() + size);
    };
    auto wrongMagic = good;
    // The last magic byte becomes 'Y'.
    wrongMagic[2] = 'Y';

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        RecordingReadStatus status;
    };
    const Case cases[] = {
        {"wrong magic", wrongMagic, RecordingReadStatus::WrongMagic},
        {"lower-case magic",
         [&] {
             auto b = good;
             b[0] = 't';
             return b;
         }(),
         RecordingReadStatus::WrongMagic},
        {"two foreign bytes", {'M', 'Z'}, RecordingReadStatus::WrongMagic},
        {"magic cut short", prefix(2), RecordingReadStatus::Truncated},
        {"magic only", prefix(3), RecordingReadStatus::Truncated},
        {"block cut short", prefix(66), RecordingReadStatus::Truncated},
        {"last sample cut in half", prefix(good.size() - 1), RecordingReadStatus::Truncated},
        {"one sample missing", prefix(good.size() - 2), RecordingReadStatus::Truncated},
        {"count one too many", withCount(5), RecordingReadStatus::Truncated},
        {"largest count a logger holds, small file", withCount(32767),
         RecordingReadStatus::Truncated},
    };
    for (const auto& c : cases) {
        const auto back = ReadBytes(c.bytes);
        EXPECT_EQ(back.status, c.status) << c.name;
        // A failed read never returns partial samples.
        EXPECT_TRUE(back.recording.samples.empty()) << c.name;
        EXPECT_EQ(RecordingReadMessage(back, "/x.rec0"),
                  c.status == RecordingReadStatus::WrongMagic
                      ? "Ошибка! Файл содержит некорректные данные."
                      : "Неожиданный формат файла /x.rec0: он обрывается раньше конца записи.")
            << c.name;
    }
}

// A logger holds at most 65,535 data bytes: a block counting more samples than that came from
// no logger, and says so by name, however many bytes follow it.
TEST(RecordingRead, CountsBeyondALoggersMemoryAreRefusedByName) {
    // 32767 samples, the most a logger holds, are accepted.
    const Recording largest = MakeRun(std::vector<std::int16_t>(32767, -32768));
    const auto back = ReadBytes(EncodeRecording(largest));
    ASSERT_EQ(back.status, RecordingReadStatus::Ok);
    EXPECT_EQ(back.recording, largest);

    auto withCount = [](std::vector<std::uint8_t> b, std::uint32_t n) {
        for (int i = 0; i < 4; ++i) {
            b[11 + i] = static_cast<std::uint8_t>(n >> (8 * i));
        }
        return b;
    };
    // oneMore carries all 32768 samples, so only the count can cause its refusal.
    auto oneMore = EncodeRecording(largest);
    oneMore.push_back(0x01);
    oneMore.push_back(0x00);
    const auto header = EncodeRecording(MakeRun({}));
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::uint32_t count;
    };
    const Case cases[] = {
        {"one more than a logger holds, all there", withCount(oneMore, 32768), 32768},
        {"largest int, header only", withCount(header, 0x7FFFFFFFU), 0x7FFFFFFFU},
        {"no int can count it", withCount(header, 0x80000000U), 0x80000000U},
        {"all ones", withCount(header, 0xFFFFFFFFU), 0xFFFFFFFFU},
    };
    for (const auto& c : cases) {
        const auto refused = ReadBytes(c.bytes);
        EXPECT_EQ(refused.status, RecordingReadStatus::TooManySamples) << c.name;
        EXPECT_TRUE(refused.recording.samples.empty()) << c.name;
        EXPECT_EQ(RecordingReadMessage(refused, "/data/x.rec0"),
                  "Файл /data/x.rec0 поврежден: в нем указано " + std::to_string(c.count) +
                      " значений, а логгер хранит не больше 32767.")
            << c.name;
    }
}

// The bytes of the last, padded page beyond 65,535 never make a sample of their own.
TEST(SamplesFromLogger, NoMoreSamplesThanALoggerHolds) {
    const std::vector<std::uint8_t> fullMemory(65536, 0x11);
    EXPECT_EQ(SamplesHeld(fullMemory), 32767U);
    // An odd trailing byte makes no sample: 129 bytes hold 64.
    EXPECT_EQ(SamplesHeld(std::vector<std::uint8_t>(129, 0)), 64U);
    EXPECT_EQ(SamplesFromLogger(Block(32767), fullMemory)->size(), 32767U);
    EXPECT_FALSE(SamplesFromLogger(Block(32768), fullMemory));
}

TEST(RecordingWrite, ReplacesAnExistingFileWhole) {
    TempDir dir;
    const auto path = (dir / "run.rec0").string();
    ASSERT_EQ(WriteMessage(path, MakeRun(std::vector<std::int16_t>(500, 7))), "");
    ::chmod(path.c_str(), 0640);
    const Recording shorter = MakeRun({1, 2});
    ASSERT_EQ(WriteMessage(path, shorter), "");
    EXPECT_EQ(Bytes(ReadAll(path)), EncodeRecording(shorter));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Only the file remains, so the replacement left no temporary behind.
    EXPECT_EQ(EntriesIn(dir.Path()), 1U);
}

TEST(RecordingWrite, WritesThroughASymbolicLinkAndKeepsIt) {
    TempDir dir;
    fs::create_directory(dir / "store");
    const auto real = dir / "store" / "run.rec0";
    WriteAll(real, "old");
    fs::create_symlink(real, dir / "link.rec0");
    const Recording run = MakeRun({5, 6});
    ASSERT_EQ(WriteMessage((dir / "link.rec0").string(), run), "");
    EXPECT_TRUE(fs::is_symlink(dir / "link.rec0"));
    // The link's target receives the new content, while the link itself stays a link.
    EXPECT_EQ(Bytes(ReadAll(real)), EncodeRecording(run));
}

TEST(RecordingWrite, FailuresReportTheFileErrorAndLeaveNothingBehind) {
    TempDir dir;
    fs::create_directory(dir / "folder.rec0");
    WriteAll(dir / "plain", "not a folder");
    struct Case {
        std::string path;
        std::string text;
    };
    // Three failures: the target is a folder, its parent is missing, or a path part is a plain
    // file; a missing parent gets the folder wording from FolderErrorText.
    const Case cases[] = {
        {(dir / "folder.rec0").string(),
         "Доступ к " + (dir / "folder.rec0").string() + " запрещен: это папка, а не файл."},
        {(dir / "missing" / "run.rec0").string(),
         "Файл " + (dir / "missing" / "run.rec0").string() + " не записан: папка " +
             (dir / "missing").string() + " не найдена."},
        {(dir / "plain" / "run.rec0").string(),
         (dir / "plain" / "run.rec0").string() +
             " содержит недопустимый путь: часть пути - не папка."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WriteMessage(c.path, MakeRun({1, 2, 3})), c.text);
    }
    EXPECT_TRUE(fs::is_directory(dir / "folder.rec0"));
    EXPECT_TRUE(fs::is_empty(dir / "folder.rec0"));
    EXPECT_EQ(ReadAll(dir / "plain").size(), 12U);
    // The folder is untouched and empty, the plain file still holds its 12 bytes, and no other
    // entry appeared.
    EXPECT_EQ(EntriesIn(dir.Path()), 2U);
}

// A file-size limit makes the write fail part-way, as a full disk does, and no privilege
// lifts it.
TEST(RecordingWrite, AWriteThatFailsPartWayLeavesTheOldFileWhole) {
    TempDir dir;
    const auto path = (dir / "run.rec0").string();
    const Recording old = MakeRun({10, 20, 30});
    ASSERT_EQ(WriteMessage(path, old), "");

    std::string error;
    {
        // The limit is lifted when limit leaves this block; 4000 samples need 67 + 8000 bytes,
        // well over 1000.
        const FileSizeLimit limit(1000);
        error = WriteMessage(path, MakeRun(std::vector<std::int16_t>(4000, 1)));
    }

    // The size limit is reported in the same words as a full disk.
    EXPECT_EQ(error, "Диск переполнен при обращении к " + path + ": нет места на диске.");
    // The old recording is intact, byte for byte.
    EXPECT_EQ(Bytes(ReadAll(path)), EncodeRecording(old));
    EXPECT_EQ(EntriesIn(dir.Path()), 1U);
}

// A FIFO or device under the name is never opened for writing (that would block or write into
// the device): the save is refused and the thing stays as it was.
TEST(RecordingWrite, TargetsThatAreNoRegularFileAreRefused) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe.rec0").c_str(), 0644), 0);
    // A link to /dev/null is refused too, so the check applies to what the link names.
    fs::create_symlink("/dev/null", dir / "null.rec0");
    for (const char* name : {"pipe.rec0", "null.rec0"}) {
        const std::string path = (dir / name).string();
        EXPECT_EQ(WriteMessage(path, MakeRun({1, 2})),
                  "Запись в " + path + " невозможна: это не обычный файл.");
    }
    EXPECT_TRUE(fs::is_fifo(dir / "pipe.rec0"));
    EXPECT_TRUE(fs::is_symlink(dir / "null.rec0"));
    // Only the FIFO and the link remain, so no temporary was created.
    EXPECT_EQ(EntriesIn(dir.Path()), 2U);
}
