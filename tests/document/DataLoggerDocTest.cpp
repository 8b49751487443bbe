// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/DataLoggerDoc.h"

#include "recording/RecordingFile.h"
#include "support/ConfigBuilder.h"
#include "support/Privileges.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TempDir.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <tuple>

namespace fs = std::filesystem;

namespace {

// Tests CDataLoggerDoc, which holds one logger recording: its config block, its samples, a linked
// stack of zoom windows, the drawn and title flags, the file name and the last start mode. Runs
// are built with ConfigBuilder and EncodeRecording, then loaded through OpenRecordingFile,
// ReadRecordingFile or SetRecording. Every load must leave the whole recording shown with one
// stack entry, which ExpectWholeRecording checks. Every refused load must leave each field a paint
// or export reads as it was, which Snapshot captures and compares. Block builds the config every
// run here uses, with a given count and unit.
LoggerConfig Block(std::uint32_t count, std::uint8_t tempUnit = 0) {
    return ConfigBuilder()
        .Count(count)
        .Period(10)
        .Stamp({2015, 3, 5, 10, 0, 0})
        .Alarms(0.0F, 8.0F)
        .Unit(tempUnit)
        .Name("Склад");
}

Recording MakeRun(std::vector<std::int16_t> samples, std::uint8_t tempUnit = 0) {
    // The block's count is taken from the samples, so block and samples agree unless a test makes
    // them differ.
    const auto n = static_cast<std::uint32_t>(samples.size());
    return {Block(n, tempUnit), std::move(samples)};
}

std::vector<unsigned char> FileBytes(const Recording& run) {
    const auto b = EncodeRecording(run);
    return {b.begin(), b.end()};
}

using Window = std::tuple<int, int, int, int>;

Window Shown(const CDataLoggerDoc& doc) {
    const ChartWindow w = doc.Window();
    return {w.first, w.last, w.top, w.bottom};
}

// The walk starts at ZoomTop and follows each below link, so the first entry is the window shown
// and the last is the whole recording.
std::vector<Window> Stack(const CDataLoggerDoc& doc) {
    std::vector<Window> entries;
    for (const ZoomLevel* z = doc.ZoomTop(); z != nullptr; z = z->below.get()) {
        entries.emplace_back(z->first, z->last, z->top, z->bottom);
    }
    return entries;
}

// Everything a paint, readout or export could read.
struct Snapshot {
    int count, first, last, top, bottom;
    // The config is kept as its encoded bytes, so two configs compare field for field through
    // EncodeConfig.
    ConfigBytes block;
    std::vector<std::int16_t> samples;
    std::vector<Window> stack;
    bool drawn, titlePending;
    std::string fileName, pathName;
    std::uint8_t lastStartMode;

    explicit Snapshot(const CDataLoggerDoc& d)
        : count(d.Count()), first(d.Window().first), last(d.Window().last), top(d.Window().top),
          bottom(d.Window().bottom), block(EncodeConfig(d.m_config)), samples(d.Samples()),
          stack(Stack(d)), drawn(d.m_bDrawn), titlePending(d.m_bTitlePending),
          fileName(d.m_strFileName), pathName(d.PathName()), lastStartMode(d.m_nLastStartMode) {}
    // The defaulted equality compares every member, so any changed field, stack entry or flag
    // fails the check.
    bool operator==(const Snapshot&) const = default;
};

// What every load leaves: the whole recording in the window, one entry on the stack.
void ExpectWholeRecording(const CDataLoggerDoc& doc, const Recording& run) {
    const int n = static_cast<int>(run.samples.size());
    EXPECT_EQ(doc.Count(), n);
    EXPECT_EQ(doc.m_config.recordedCount, static_cast<std::uint32_t>(n));
    EXPECT_EQ(doc.Samples(), run.samples);
    // Windows are 1-based: a run of n samples shows first 1 and last n.
    EXPECT_EQ(doc.Window().first, 1);
    EXPECT_EQ(doc.Window().last, n);
    EXPECT_GT(doc.Window().top, doc.Window().bottom);
    EXPECT_EQ(Stack(doc), (std::vector<Window>{{1, n, doc.Window().top, doc.Window().bottom}}));
    EXPECT_FALSE(doc.m_bDrawn);
    // A recording needs at least two samples to count as one.
    EXPECT_EQ(doc.HasRecording(), n >= 2);
}

class DocumentTest : public ::testing::Test {
protected:
    std::string Save(const std::string& name, const Recording& run) {
        const auto path = (dir / name).string();
        WriteAll(path, FileBytes(run));
        return path;
    }

    // A document that has shown a recording from a file and been zoomed and painted.
    void LoadGood() {
        ASSERT_EQ(doc.OpenRecordingFile(Save("good.rec0", good), boxes), OpenOutcome::Recording);
        // The zoom to 2..4 and the set flags give a refused load later something visible to undo.
        doc.PushZoom(2, 4, 300, 100);
        doc.m_bDrawn = true;
        doc.m_nLastStartMode = 2;
        // Boxes are cleared so each later check sees only its own messages.
        boxes.shown.clear();
    }

    TempDir dir;
    RecordingMessageBoxes boxes;
    CDataLoggerDoc doc;
    Recording good = MakeRun({215, 220, 231, 198, 240, 225});
};

} // namespace

TEST_F(DocumentTest, StartsEmpty) {
    EXPECT_FALSE(doc.HasRecording());
    EXPECT_EQ(doc.Count(), 0);
    // An empty document shows 400 over 0, and a push on it is dropped: the depth stays 0.
    EXPECT_EQ(doc.Window().top, 400);
    EXPECT_EQ(doc.Window().bottom, 0);
    EXPECT_EQ(doc.ZoomDepth(), 0);
    EXPECT_FALSE(doc.ZoomOut());
    EXPECT_FALSE(doc.ViewAll());
    doc.PushZoom(1, 2, 300, 100);
    EXPECT_EQ(doc.ZoomDepth(), 0);
    EXPECT_EQ(doc.DecideSave().action, SaveAction::Nothing);
}

TEST_F(DocumentTest, OpeningAFileSetsTheRecordingAndItsName) {
    const auto path = Save("run1.rec0", good);
    ASSERT_EQ(doc.OpenRecordingFile(path, boxes), OpenOutcome::Recording);
    EXPECT_TRUE(boxes.shown.empty());
    ExpectWholeRecording(doc, good);
    // With 24.0 as the highest sample and 19.8 as the lowest, the axis is 400 over 0.
    EXPECT_EQ(doc.Window().top, 400);
    EXPECT_EQ(doc.Window().bottom, 0);
    EXPECT_EQ(EncodeConfig(doc.m_config), EncodeConfig(good.config));
    EXPECT_EQ(doc.m_strFileName, "run1.rec0");
    // Only the base name is kept as the file name, and a title update is left pending.
    EXPECT_TRUE(doc.m_bTitlePending);
    EXPECT_EQ(doc.PathName(), path);
}

TEST_F(DocumentTest, DownloadedRecordingKeepsNameTitleAndStartMode) {
    LoadGood();
    doc.m_bTitlePending = false;
    const Recording fahrenheit = MakeRun(std::vector<std::int16_t>(50, 770), 1);
    doc.SetRecording(fahrenheit.config, fahrenheit.samples);
    ExpectWholeRecording(doc, fahrenheit);
    // Fahrenheit 770 throughout gives the 1040 over 320 axis.
    EXPECT_EQ(doc.Window().top, 1040);
    EXPECT_EQ(doc.Window().bottom, 320);
    // A recording set directly keeps the old file name, title flag and start mode, but has no
    // path, so PathName is empty.
    EXPECT_EQ(doc.m_strFileName, "good.rec0");
    EXPECT_FALSE(doc.m_bTitlePending);
    EXPECT_EQ(doc.m_nLastStartMode, 2);
    EXPECT_EQ(doc.PathName(), "");
    doc.SetFileName("new.rec0");
    EXPECT_EQ(doc.m_strFileName, "new.rec0");
    // SetFileName marks the title pending again.
    EXPECT_TRUE(doc.m_bTitlePending);
}

TEST_F(DocumentTest, TooFewSamplesAreSetButAreNoRecording) {
    LoadGood();
    for (const Recording& run : {MakeRun({150}), MakeRun({})}) {
        ASSERT_EQ(doc.OpenRecordingFile(Save("short.rec0", run), boxes), OpenOutcome::Recording);
        ExpectWholeRecording(doc, run);
        EXPECT_FALSE(doc.HasRecording());
        // On a run of one or zero samples the push is dropped: the depth stays at the single base
        // entry, and neither zoom out nor view all has anything to do.
        doc.PushZoom(1, 1, 300, 100);
        EXPECT_EQ(doc.ZoomDepth(), 1);
        EXPECT_FALSE(doc.ZoomOut());
        EXPECT_FALSE(doc.ViewAll());
        EXPECT_EQ(doc.DecideSave().action, SaveAction::Nothing);
    }
    EXPECT_EQ(doc.Window().top, 400);
    EXPECT_EQ(doc.Window().bottom, 0);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(DocumentTest, LowestSampleBelowTheTableGetsTheFloor) {
    LoadGood(); // window bottom 100 after the zoom
    const Recording frozen = MakeRun({-500, -450, 120});
    doc.SetRecording(frozen.config, frozen.samples);
    ExpectWholeRecording(doc, frozen);
    // -500 lies below the axis table, so the bottom is the -400 floor; the bottom of 100 left by
    // the earlier zoom plays no part.
    EXPECT_EQ(doc.Window().bottom, -400);
    EXPECT_EQ(doc.Window().top, 400);
}

TEST_F(DocumentTest, SamplesDecideTheCountWhenTheBlockDisagrees) {
    LoggerConfig block = Block(1000);
    // The samples win over the block's count, and the block is rewritten to match.
    doc.SetRecording(block, {1, 2, 3});
    EXPECT_EQ(doc.Count(), 3);
    EXPECT_EQ(doc.Window().last, 3);
    EXPECT_EQ(doc.m_config.recordedCount, 3U);

    // 32768 samples are cut to the logger's 32767.
    doc.SetRecording(Block(0), std::vector<std::int16_t>(32768, 5));
    EXPECT_EQ(doc.Count(), 32767);
    EXPECT_EQ(doc.Samples().size(), 32767U);
    EXPECT_EQ(doc.m_config.recordedCount, 32767U);
}

TEST_F(DocumentTest, BadFilesAreRefusedWithTheirMessageAndChangeNothing) {
    LoadGood();
    const Snapshot before(doc);

    auto wrongMagic = FileBytes(good);
    // Each bad file is made from a good one with one change: a wrong first byte, three bytes cut
    // from the end, or a count field set to 0xFF in all four bytes, which the expected message
    // reads as 4294967295.
    wrongMagic[0] = 'X';
    auto truncated = FileBytes(MakeRun(std::vector<std::int16_t>(100, 300)));
    truncated.resize(truncated.size() - 3);
    auto hugeCount = FileBytes(good);
    hugeCount[11] = hugeCount[12] = hugeCount[13] = hugeCount[14] = 0xFF;
    WriteAll(dir / "wrong.rec0", wrongMagic);
    WriteAll(dir / "cut.rec0", truncated);
    WriteAll(dir / "huge.rec0", hugeCount);
    // An upper-case extension, a trailing .bak and no extension each bring the same refusal text,
    // without a warning icon, although their contents are good.
    WriteAll(dir / "RUN.REC0", FileBytes(good));
    WriteAll(dir / "run.rec0.bak", FileBytes(good));
    WriteAll(dir / "noextension", FileBytes(good));
    fs::create_directory(dir / "folder.rec0");

    const auto p = [&](const std::string& name) { return (dir / name).string(); };
    // cases and paths are matched by index, so the two lists must stay in the same order.
    const RecordingMessageBoxes::Shown cases[] = {
        {" " + p("absent.rec0") + " файл не найден.", MessageIcon::None, MessageButtons::Ok},
        {"Доступ к " + p("RUN.REC0") + " запрещен.", MessageIcon::None, MessageButtons::Ok},
        {"Доступ к " + p("run.rec0.bak") + " запрещен.", MessageIcon::None, MessageButtons::Ok},
        {"Доступ к " + p("noextension") + " запрещен.", MessageIcon::None, MessageButtons::Ok},
        {"Ошибка! Файл содержит некорректные данные.", MessageIcon::Warning, MessageButtons::Ok},
        {UnexpectedFormatText(p("cut.rec0")), MessageIcon::Warning, MessageButtons::Ok},
        {"Файл " + p("huge.rec0") +
             " поврежден: в нем указано 4294967295 значений, а логгер хранит не больше 32767.",
         MessageIcon::Warning, MessageButtons::Ok},
        {"Доступ к " + p("folder.rec0") + " запрещен: это папка, а не файл.", MessageIcon::Warning,
         MessageButtons::Ok},
    };
    const std::string paths[] = {p("absent.rec0"), p("RUN.REC0"),   p("run.rec0.bak"),
                                 p("noextension"), p("wrong.rec0"), p("cut.rec0"),
                                 p("huge.rec0"),   p("folder.rec0")};
    for (std::size_t i = 0; i < std::size(paths); ++i) {
        boxes.shown.clear();
        // A file that is no recording at all still completes the open; the rest fail it.
        EXPECT_EQ(doc.OpenRecordingFile(paths[i], boxes),
                  paths[i] == p("wrong.rec0") ? OpenOutcome::NotARecording : OpenOutcome::Refused)
            << paths[i];
        ASSERT_EQ(boxes.shown.size(), 1U) << paths[i];
        EXPECT_EQ(boxes.shown[0].text, cases[i].text);
        EXPECT_EQ(boxes.shown[0].icon, cases[i].icon) << paths[i];
        EXPECT_EQ(boxes.shown[0].buttons, MessageButtons::Ok);
        EXPECT_TRUE(Snapshot(doc) == before) << paths[i];
    }
}

// The largest run a logger holds opens whole, at the extremes of the sample values; one
// sample more, even in a sparse file as long as it claims, is refused before it is read.
TEST_F(DocumentTest, TheLargestRunALoggerHoldsAndNoMore) {
    std::vector<std::int16_t> samples(32767, -32768);
    // The run is full length at the lowest sample value, with the highest value last, so the axis
    // goes to its 1200 top and -400 floor.
    samples.back() = 32767;
    const Recording largest = MakeRun(samples);
    ASSERT_EQ(doc.OpenRecordingFile(Save("largest.rec0", largest), boxes), OpenOutcome::Recording);
    EXPECT_TRUE(boxes.shown.empty());
    ExpectWholeRecording(doc, largest);
    EXPECT_EQ(Shown(doc), (Window{1, 32767, 1200, -400}));

    const Snapshot before(doc);
    const std::string sparse = (dir / "sparse.rec0").string();
    auto claims = FileBytes(MakeRun({1, 2}));
    claims[11] = claims[12] = claims[13] = 0xFF;
    // These four bytes make the count 2147483647, and the file is then stretched sparsely to the
    // length that count claims, so only the count limit can refuse it.
    claims[14] = 0x7F;
    WriteAll(sparse, claims);
    fs::resize_file(sparse, kRecordingHeaderSize + 2 * std::uintmax_t{0x7FFFFFFF});
    EXPECT_EQ(doc.OpenRecordingFile(sparse, boxes), OpenOutcome::Refused);
    ASSERT_EQ(boxes.shown.size(), 1U);
    EXPECT_EQ(boxes.shown[0].text, "Файл " + sparse +
                                       " поврежден: в нем указано 2147483647 значений, а логгер "
                                       "хранит не больше 32767.");
    EXPECT_TRUE(Snapshot(doc) == before);
}

TEST_F(DocumentTest, EmptyFileCountsAsOpenedAndChangesNothing) {
    LoadGood();
    const Snapshot before(doc);
    WriteAll(dir / "empty.rec0", std::string());
    // An empty file is Empty: no box, and nothing in the document changes.
    EXPECT_EQ(doc.OpenRecordingFile((dir / "empty.rec0").string(), boxes), OpenOutcome::Empty);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(Snapshot(doc) == before);
}

TEST_F(DocumentTest, ReadsFromAStreamWithTheNameOfThePath) {
    const auto bytes = FileBytes(good);
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    // Reading from a stream takes the file name from the last part of the given path.
    ASSERT_EQ(doc.ReadRecordingFile(in, "/data/cold room.rec0", boxes), OpenOutcome::Recording);
    ExpectWholeRecording(doc, good);
    EXPECT_EQ(doc.m_strFileName, "cold room.rec0");
}

TEST_F(DocumentTest, ZoomOutStepsBackAndViewAllReturnsToTheWholeRecording) {
    const auto path = Save("run.rec0", good);
    ASSERT_EQ(doc.OpenRecordingFile(path, boxes), OpenOutcome::Recording);
    // The whole six-sample recording at its default axis.
    const Window whole{1, 6, 400, 0};
    EXPECT_FALSE(doc.ZoomOut());
    EXPECT_FALSE(doc.ViewAll());

    doc.PushZoom(2, 5, 300, 100);
    doc.PushZoom(3, 4, 250, 200);
    EXPECT_EQ(doc.ZoomDepth(), 3);
    EXPECT_EQ(Shown(doc), Window(3, 4, 250, 200));
    // Zoom out pops one level at a time and will not pop the base entry.
    ASSERT_TRUE(doc.ZoomOut());
    EXPECT_EQ(Shown(doc), Window(2, 5, 300, 100));
    ASSERT_TRUE(doc.ZoomOut());
    EXPECT_EQ(Shown(doc), whole);
    EXPECT_FALSE(doc.ZoomOut());
    EXPECT_EQ(doc.ZoomDepth(), 1);

    for (int i = 0; i < 5; ++i) {
        doc.PushZoom(2, 5, 300 - i, 100);
    }
    // After five pushes, view all drops them all and leaves only the base entry.
    ASSERT_TRUE(doc.ViewAll());
    EXPECT_EQ(Shown(doc), whole);
    EXPECT_EQ(Stack(doc), std::vector<Window>{whole});
}

TEST_F(DocumentTest, ZoomStaysInsideTheRecording) {
    doc.SetRecording(good.config, good.samples);
    // A zoom past either end is clamped to 1..6.
    doc.PushZoom(-5, 99, 300, 100);
    EXPECT_EQ(doc.Window().first, 1);
    EXPECT_EQ(doc.Window().last, 6);
}

TEST_F(DocumentTest, ADeepZoomStackIsFreedWithoutRecursion) {
    doc.SetRecording(good.config, good.samples);
    // The base entry plus a million pushes makes 1,000,001. Freeing a chain this long one link
    // after another through nested calls could exhaust the stack, so the test passes only if both
    // the reset and the destructor free it some other way.
    for (int i = 0; i < 1'000'000; ++i) {
        doc.PushZoom(1, 2, 300, 100);
    }
    EXPECT_EQ(doc.ZoomDepth(), 1'000'001);
    doc.SetRecording(good.config, good.samples);
    EXPECT_EQ(doc.ZoomDepth(), 1);
    for (int i = 0; i < 1'000'000; ++i) {
        doc.PushZoom(1, 2, 300, 100);
    } // the document's destructor frees these
}

TEST_F(DocumentTest, SaveWritesTheWholeRecordingOrNothing) {
    EXPECT_EQ(doc.DecideSave().action, SaveAction::Nothing);

    // A downloaded recording has no file yet: ask for one; the name rule applies.
    doc.SetRecording(good.config, good.samples);
    EXPECT_EQ(doc.DecideSave().action, SaveAction::AskForPath);
    // A path with no extension is saved with .rec0 added; the empty return means success, and the
    // file name follows.
    ASSERT_EQ(doc.SaveRecordingFile((dir / "saved").string()), "");
    EXPECT_EQ(ReadAll(dir / "saved.rec0"), FileBytes(good));
    EXPECT_EQ(doc.m_strFileName, "saved.rec0");

    // An opened one goes back to its own file in full, dropping bytes that carried nothing.
    auto withTail = FileBytes(good);
    // The trailing byte carries nothing, so the file written back equals the plain encoding; the
    // zoom does not cut what is saved.
    withTail.push_back(0x55);
    WriteAll(dir / "opened.rec0", withTail);
    ASSERT_EQ(doc.OpenRecordingFile((dir / "opened.rec0").string(), boxes), OpenOutcome::Recording);
    doc.PushZoom(2, 3, 300, 200);
    const SaveDecision decision = doc.DecideSave();
    ASSERT_EQ(decision.action, SaveAction::WriteToPath);
    EXPECT_EQ(decision.path, (dir / "opened.rec0").string());
    ASSERT_EQ(doc.SaveRecordingFile(decision.path), "");
    EXPECT_EQ(ReadAll(dir / "opened.rec0"), FileBytes(good));

    // A save that cannot finish leaves the file as it was.
    fs::create_directory(dir / "taken.rec0");
    // A directory in the way returns the refusal text, and the document's path stays on the file
    // it came from.
    EXPECT_EQ(doc.SaveRecordingFile((dir / "taken.rec0").string()),
              "Доступ к " + (dir / "taken.rec0").string() + " запрещен: это папка, а не файл.");
    EXPECT_EQ(doc.PathName(), (dir / "opened.rec0").string());
}

// What a user meets opening and saving, as an ordinary user (root may read and write
// anything): each message is Russian, names the file and says why.
TEST_F(DocumentTest, FileFailuresSpeakRussianNamingTheFileAndTheCause) {
    const auto p = [&](const std::string& name) { return (dir / name).string(); };
    const Recording run = MakeRun({10, 20, 30});
    WriteAll(dir / "secret.rec0", FileBytes(run));
    ::chmod(p("secret.rec0").c_str(), 0600);
    // Three letters and 64 zero bytes are not a recording, which gives the incorrect-data message.
    WriteAll(dir / "wrong.rec0", std::string("XYZ") + std::string(64, '\0'));
    const std::vector<unsigned char> good = FileBytes(run);
    // One byte cut from the end is enough for the early-end message.
    WriteAll(dir / "cut.rec0", std::vector<unsigned char>(good.begin(), good.end() - 1));
    fs::create_directory(dir / "locked");
    ::chmod(p("locked").c_str(), 0755);
    ::chmod(dir.Path().c_str(), 0755);

    const std::vector<std::string> expected = {
        "Доступ к " + p("secret.rec0") + " запрещен: нет прав доступа.",
        " " + p("gone.rec0") + " файл не найден.",
        "Ошибка! Файл содержит некорректные данные.",
        "Неожиданный формат файла " + p("cut.rec0") + ": он обрывается раньше конца записи.",
        "Файл " + p("locked/run.rec0") + " не записан: нет прав на запись в папку " + p("locked") +
            ".",
    };
    // The child cannot report through gtest: it says what differs and exits non-zero.
    EXPECT_EQ(RunUnprivileged([&] {
                  RecordingMessageBoxes boxes;
                  CDataLoggerDoc doc;
                  // Each of the four opens adds exactly one box in this order; the save's message
                  // is appended last, so the whole list is compared in order.
                  for (const char* name : {"secret.rec0", "gone.rec0", "wrong.rec0", "cut.rec0"})
                      doc.OpenRecordingFile(p(name), boxes);
                  doc.SetRecording(run.config, run.samples);
                  std::vector<std::string> texts = boxes.Texts();
                  texts.push_back(doc.SaveRecordingFile(p("locked/run")));
                  if (texts == expected)
                      return 0;
                  for (const std::string& text : texts)
                      std::fprintf(stderr, "%s\n", text.c_str());
                  return 1;
              }),
              0);
    // The refused save left no file in the locked folder.
    EXPECT_FALSE(fs::exists(dir / "locked" / "run.rec0"));
}
