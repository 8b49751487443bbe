// SPDX-License-Identifier: GPL-3.0-or-later
#include "compare/Study.h"

#include "compare/CompareFixtures.h"
#include "platform/Sha256.h"
#include "recording/RecordingFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Views the string's characters as unsigned bytes without copying. The span is valid only while s
// lives, so each caller passes it straight into one hashing or loading call, where a temporary
// argument still lives.
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

} // namespace

// A text of the form "archive:" plus an id becomes an ArchiveRunSource holding that id, and a
// plain path is taken as a file. For both, RunSourceLabel gives back exactly the text that was
// parsed.
TEST(RunSource, ArchiveIdsAndPathsAreTold) {
    const auto archive = ParseRunSource("archive:12");
    ASSERT_TRUE(archive);
    EXPECT_EQ(std::get<ArchiveRunSource>(*archive).runId, 12);
    EXPECT_EQ(RunSourceLabel(*archive), "archive:12");
    const auto file = ParseRunSource("store/a.rec0");
    ASSERT_TRUE(file);
    EXPECT_EQ(RunSourceLabel(*file), "store/a.rec0");
    // The rejected forms are empty text, a missing id, a zero id, a negative id, trailing
    // characters after the digits and a space after the colon. Streaming bad into the expectation
    // names the case that failed.
    for (const char* bad :
         {"", "archive:", "archive:0", "archive:-3", "archive:1x", "archive: 1"}) {
        EXPECT_FALSE(ParseRunSource(bad)) << bad;
    }
}

// Checks the hasher against fixed digests of three inputs. "abc" needs 3 + 1 + 8 = 12 bytes with
// its padding and length, so it stays in one 64-byte block; the 56-byte text takes the
// second-block path.
TEST(Sha256, KnownDigestsAcrossThePaddingEdge) {
    EXPECT_EQ(Sha256Hex(Bytes("")),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex(Bytes("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes: the length no longer fits the block, so the padding takes a second one.
    EXPECT_EQ(Sha256Hex(Bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

// MakeRun builds a run in memory, EncodeRecording turns it into file bytes and LoadRunBytes parses
// them back, so the last check is a round trip. The digest is taken over the raw bytes as given,
// and the label and the non-ASCII place come back exactly as passed.
TEST(LoadRun, BytesOfARecordingAreReadAndHashed) {
    const LoadedRun made = MakeRun({.samples = {10, 20}});
    const std::vector<std::uint8_t> bytes = EncodeRecording(made.recording);
    const RunLoad load = LoadRunBytes("archive:4", bytes, "полка 2");
    ASSERT_TRUE(std::holds_alternative<LoadedRun>(load));
    const auto& run = std::get<LoadedRun>(load);
    EXPECT_EQ(run.label, "archive:4");
    EXPECT_EQ(run.place, "полка 2");
    EXPECT_EQ(run.sha256, Sha256Hex(bytes));
    EXPECT_EQ(run.recording, made.recording);
}

// Every way a load can fail yields a RunFailure rather than a LoadedRun. For a file that does not
// exist, both the label and the message carry the path.
TEST(LoadRun, FailuresNameTheRunWithTheProgramsTexts) {
    const TempDir dir;
    const std::string missing = (dir / "none.rec0").string();
    const RunLoad gone = LoadRunFile(missing);
    ASSERT_TRUE(std::holds_alternative<RunFailure>(gone));
    EXPECT_EQ(std::get<RunFailure>(gone).label, missing);
    EXPECT_NE(std::get<RunFailure>(gone).message.find(missing), std::string::npos);

    // Bytes that do not open like a recording give exactly kWrongMagicText.
    const RunLoad wrong = LoadRunBytes("x.rec0", Bytes("not a recording"));
    ASSERT_TRUE(std::holds_alternative<RunFailure>(wrong));
    EXPECT_EQ(std::get<RunFailure>(wrong).message, kWrongMagicText);

    // Dropping the last byte of a valid encoding leaves a file whose header reads but whose body
    // is short. Its message must equal UnexpectedFormatText built from that same path.
    std::vector<std::uint8_t> cut = EncodeRecording(MakeRun({.samples = {10, 20}}).recording);
    cut.pop_back();
    const std::string path = (dir / "cut.rec0").string();
    WriteAll(path, std::vector<unsigned char>(cut.begin(), cut.end()));
    const RunLoad truncated = LoadRunFile(path);
    ASSERT_TRUE(std::holds_alternative<RunFailure>(truncated));
    EXPECT_EQ(std::get<RunFailure>(truncated).message, UnexpectedFormatText(path));

    // No bytes at all also fails, and the message at least names the label.
    const RunLoad empty = LoadRunBytes("e.rec0", {});
    ASSERT_TRUE(std::holds_alternative<RunFailure>(empty));
    EXPECT_NE(std::get<RunFailure>(empty).message.find("e.rec0"), std::string::npos);
}

// Six runs go in, and four of them fail, each for a different reason: no samples, a zero period, a
// start on 30 February, and a start in 2100. The failures are listed in input order and the two
// good runs keep their order.
TEST(MakeStudy, RunsThatCannotJoinAreNamedAndTheRestCompared) {
    std::vector<LoadedRun> runs;
    runs.push_back(MakeRun({.label = "good1.rec0", .samples = {10}}));
    runs.push_back(MakeRun({.label = "empty.rec0", .samples = {}}));
    runs.push_back(MakeRun({.label = "noperiod.rec0", .samples = {10}, .periodSec = 0}));
    runs.push_back(
        MakeRun({.label = "nodate.rec0", .start = {2024, 2, 30, 0, 0, 0}, .samples = {10}}));
    runs.push_back(MakeRun({.label = "good2.rec0", .samples = {20}}));
    // 76 years on: beyond what the axis holds in seconds.
    runs.push_back(MakeRun({.label = "far.rec0", .start = {2100, 1, 1, 0, 0, 0}, .samples = {10}}));
    const StudyBuild build = MakeStudy(std::move(runs), {});
    ASSERT_EQ(build.study.runs.size(), 2U);
    EXPECT_EQ(build.study.runs[0].label, "good1.rec0");
    EXPECT_EQ(build.study.runs[1].label, "good2.rec0");
    ASSERT_EQ(build.failures.size(), 4U);
    EXPECT_EQ(build.failures[0].label, "empty.rec0");
    EXPECT_EQ(build.failures[1].label, "noperiod.rec0");
    EXPECT_EQ(build.failures[2].label, "nodate.rec0");
    EXPECT_EQ(build.failures[3].label, "far.rec0");
    // Both good runs hold a single sample at the same default start, so the axis ends where it
    // begins.
    EXPECT_EQ(build.study.endSec, 0);
    // Every failure message must contain the label of its own run.
    for (const RunFailure& f : build.failures) {
        EXPECT_NE(f.message.find(f.label), std::string::npos) << f.message;
    }
}

// With alignStarts, each run is placed from 0 rather than by its date. The run dated 30 February
// therefore joins, and the study has no origin at all.
TEST(MakeStudy, AnUndatedRunJoinsWhenStartsAreAligned) {
    const StudyBuild build =
        MakeStudy({MakeRun({.start = {2024, 2, 30, 0, 0, 0}, .samples = {10, 20}}),
                   MakeRun({.start = {2024, 5, 1, 8, 0, 0}, .samples = {30}, .periodSec = 30})},
                  {.alignStarts = true});
    EXPECT_TRUE(build.failures.empty());
    ASSERT_EQ(build.study.runs.size(), 2U);
    EXPECT_FALSE(build.study.origin);
    EXPECT_EQ(build.study.runs[0].startSec, 0);
    EXPECT_EQ(build.study.runs[1].startSec, 0);
    // The first run's two samples at the default 60-second period sit at 0 and 60. The second
    // run's single sample sits at 0, so the axis ends at 60.
    EXPECT_EQ(build.study.endSec, 60);
    // With no origin, times read as elapsed. 90061 s is 86400 + 3661, which is 1 day, 1 h, 1 min
    // and 1 s.
    EXPECT_EQ(StudyTimeText(build.study, 90061), "+1 01:01:01");
}

// The runs start a minute apart from 00:01, so r1 is the origin and r64 is 63 minutes after it.
// r65 goes past kMaxStudyRuns and is named as a failure instead of being dropped silently.
TEST(MakeStudy, SixtyFourRunsJoinAndTheSixtyFifthIsNamed) {
    std::vector<LoadedRun> runs;
    for (int i = 1; i <= kMaxStudyRuns + 1; ++i) {
        runs.push_back(MakeRun({.label = "r" + std::to_string(i) + ".rec0",
                                .start = AddSeconds({2024, 1, 1, 0, 0, 0}, i * 60),
                                .samples = {static_cast<std::int16_t>(i), 0}}));
    }
    const StudyBuild build = MakeStudy(std::move(runs), {});
    ASSERT_EQ(build.study.runs.size(), static_cast<std::size_t>(kMaxStudyRuns));
    ASSERT_EQ(build.failures.size(), 1U);
    EXPECT_EQ(build.failures[0].label, "r65.rec0");
    EXPECT_EQ(build.study.runs.back().startSec, 63 * 60);
    // Each run's second sample lies one 60-second period after its start, so the axis ends at
    // r64's start plus 60.
    EXPECT_EQ(build.study.endSec, 63 * 60 + 60);
}

// The origin is the earliest first sample of all runs, here the second run at 23:59 on 31
// December. The first run starts 12 h 1 min later, which is 43260 s.
TEST(MakeStudy, TheAxisStartsAtTheEarliestFirstSample) {
    const Study study =
        MakeStudyOf({{.start = {2024, 1, 1, 12, 0, 0}, .samples = {1, 2, 3}},
                     {.start = {2023, 12, 31, 23, 59, 0}, .samples = {1, 2}, .periodSec = 600}});
    ASSERT_TRUE(study.origin);
    EXPECT_EQ(*study.origin, (CivilDateTime{2023, 12, 31, 23, 59, 0}));
    EXPECT_EQ(study.runs[0].startSec, 12 * 3600 + 60);
    EXPECT_EQ(study.runs[1].startSec, 0);
    // Sample numbers are 1-based, so sample 2 of a run starting at 0 with a 600-second period lies
    // at 600.
    EXPECT_EQ(study.runs[1].SampleSec(2), 600);
    EXPECT_EQ(study.endSec, 12 * 3600 + 60 + 120);
    // 61 s after 23:59:00 on 31 December is 00:00:01 the next day, written day-month-year.
    EXPECT_EQ(StudyTimeText(study, 61), "01-01-2024 00:00:01");
}

// °F to °C rounds to the nearest tenth: 33.0 °F = 0.56 °C, 31.0 °F = -0.56 °C, -40 is -40.
TEST(MakeStudy, RunsInTheOtherUnitAreConvertedAndSaySo) {
    std::vector<LoadedRun> runs;
    runs.push_back(MakeRun({.label = "a.rec0", .samples = {0}, .low = 0.0F, .high = 10.0F}));
    // unit = 1 marks °F, and samples are tenths of a degree. 680 is 68.0 °F, which is 20.0 °C and
    // becomes 200; 986 is 98.6 °F, which is 37.0 °C and becomes 370.
    runs.push_back(MakeRun({.label = "b.rec0",
                            .samples = {680, 330, 310, -400, 986},
                            .unit = 1,
                            .low = 32.0F,
                            .high = 50.0F}));
    const StudyBuild build = MakeStudy(std::move(runs), {});
    ASSERT_EQ(build.study.runs.size(), 2U);
    // The study's unit is taken from the first run, which here is in °C.
    EXPECT_FALSE(build.study.fahrenheit);
    const StudyRun& b = build.study.runs[1];
    EXPECT_TRUE(b.convertedUnit);
    EXPECT_FALSE(IsFahrenheit(b.recording.config));
    EXPECT_EQ(b.recording.samples, (std::vector<std::int16_t>{200, 6, -6, -400, 370}));
    // One note is written per converted run, numbered by the run's position and naming its label.
    ASSERT_EQ(build.notes.size(), 1U);
    EXPECT_EQ(build.notes[0], "Запись 2 (b.rec0): °F пересчитаны в °C");
    // 32 ... 50 °F are the first run's 0 ... 10 °C: the limits are shared.
    EXPECT_EQ(build.study.limits.source, StudyLimits::Source::Shared);
    EXPECT_EQ(build.study.limits.lowTenths, 0);
    EXPECT_EQ(build.study.limits.highTenths, 100);

    // And the other way: the first run sets °F.
    const StudyBuild toF = MakeStudy({MakeRun({.samples = {500}, .unit = 1}),
                                      MakeRun({.label = "c.rec0", .samples = {100, -178}})},
                                     {});
    EXPECT_TRUE(toF.study.fahrenheit);
    // 100 is 10.0 °C, which is 50.0 °F and becomes 500. -178 is -17.8 °C, which gives -0.04 °F and
    // rounds to 0.
    EXPECT_EQ(toF.study.runs[1].recording.samples, (std::vector<std::int16_t>{500, 0}));
    EXPECT_EQ(toF.notes.at(0), "Запись 2 (c.rec0): °C пересчитаны в °F");
}

TEST(MakeStudy, LimitsSharedDifferingOrTyped) {
    const RunRecipe a{.samples = {10}, .low = 2.0F, .high = 8.0F};
    const RunRecipe same{.samples = {20}, .low = 2.0F, .high = 8.0F};
    const RunRecipe other{.samples = {20}, .low = 0.0F, .high = 8.0F};
    const RunRecipe none{.samples = {20}};

    // Runs with equal limits share them, expressed in tenths: 2.0 and 8.0 become 20 and 80. A
    // shared result writes no note.
    const Study shared = MakeStudyOf({a, same});
    EXPECT_EQ(shared.limits.source, StudyLimits::Source::Shared);
    EXPECT_EQ(shared.limits.lowTenths, 20);
    EXPECT_EQ(shared.limits.highTenths, 80);
    EXPECT_EQ(LimitsNoteText(shared.limits), "");

    // Runs that all lack limits still count as shared, but there is nothing to draw.
    const Study bothNone = MakeStudyOf({none, none});
    EXPECT_EQ(bothNone.limits.source, StudyLimits::Source::Shared);
    EXPECT_FALSE(bothNone.limits.lowTenths);
    EXPECT_FALSE(bothNone.limits.highTenths);

    // A different low limit, or limits on only one run, makes the study's limits differ. No limits
    // are shown then, and the note asks for study limits to be typed.
    for (const RunRecipe& differing : {other, none}) {
        const Study study = MakeStudyOf({a, differing});
        EXPECT_EQ(study.limits.source, StudyLimits::Source::Differing);
        EXPECT_FALSE(study.limits.lowTenths);
        EXPECT_FALSE(study.limits.highTenths);
        EXPECT_EQ(LimitsNoteText(study.limits),
                  "Границы не показаны: у записей они разные; задайте границы исследования");
    }

    // Typed limits win over runs whose limits differ, and they are converted to tenths: -1.5
    // becomes -15 and 6.7 becomes 67.
    const Study typed = MakeStudyOf({a, other}, {.lowLimit = -1.5, .highLimit = 6.7});
    EXPECT_EQ(typed.limits.source, StudyLimits::Source::Typed);
    EXPECT_EQ(typed.limits.lowTenths, -15);
    EXPECT_EQ(typed.limits.highTenths, 67);
    EXPECT_EQ(LimitsNoteText(typed.limits), "");
}

TEST(StudyWindow, WholeAndBetweenTimes) {
    // The first run's samples lie at 0, 60 and 120. The second run starts a minute later, so its
    // samples lie at 60 and 120.
    const Study study = MakeStudyOf({{.start = {2024, 1, 1, 0, 0, 0}, .samples = {0, 50, 20}},
                                     {.start = {2024, 1, 1, 0, 1, 0}, .samples = {-30, 10}}});
    const ChartWindow whole = WholeStudyWindow(study);
    EXPECT_EQ(whole.first, 0);
    EXPECT_EQ(whole.last, 120);
    // The vertical range covers at least the lowest and highest sample across all runs, which are
    // -30 and 50.
    EXPECT_LE(whole.bottom, -30);
    EXPECT_GE(whole.top, 50);

    EXPECT_EQ(StudyWindowBetween(study, std::nullopt, std::nullopt), whole);
    // Giving only a start moves the first edge and keeps the end and the vertical range of the
    // whole window.
    const auto part = StudyWindowBetween(study, CivilDateTime{2024, 1, 1, 0, 0, 30}, std::nullopt);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->first, 30);
    EXPECT_EQ(part->last, 120);
    EXPECT_EQ(part->top, whole.top);
    // A start before the origin is clamped to 0, and an end at 00:01:00 lies 60 s after the
    // origin.
    const auto clamped = StudyWindowBetween(study, CivilDateTime{2023, 1, 1, 0, 0, 0},
                                            CivilDateTime{2024, 1, 1, 0, 1, 0});
    ASSERT_TRUE(clamped);
    EXPECT_EQ(clamped->first, 0);
    EXPECT_EQ(clamped->last, 60);
    // A window wholly after the axis ends, or wholly before it begins, gives nothing.
    EXPECT_FALSE(StudyWindowBetween(study, CivilDateTime{2024, 1, 2, 0, 0, 0}, std::nullopt));
    EXPECT_FALSE(StudyWindowBetween(study, std::nullopt, CivilDateTime{2023, 12, 31, 0, 0, 0}));

    const Study aligned =
        MakeStudyOf({{.samples = {1, 2}}, {.samples = {3}}}, {.alignStarts = true});
    // An aligned study has no origin, so a date cannot be placed on its axis.
    EXPECT_FALSE(StudyWindowBetween(aligned, CivilDateTime{2024, 1, 1, 0, 0, 0}, std::nullopt));
}

// SamplesWithin returns the 1-based first and last sample numbers that lie inside the inclusive
// span, or nothing when no sample does.
TEST(StudyWindow, SamplesWithinASpanOfTheAxis) {
    StudyRun run;
    run.recording.samples = {1, 2, 3, 4, 5};
    run.startSec = 100;
    run.periodSec = 60;
    // Samples lie at 100, 160, 220, 280, 340.
    EXPECT_EQ(SamplesWithin(run, 0, 1000), std::pair(1, 5));
    EXPECT_EQ(SamplesWithin(run, 100, 100), std::pair(1, 1));
    // Only the sample at 160 lies within 101 to 219.
    EXPECT_EQ(SamplesWithin(run, 101, 219), std::pair(2, 2));
    EXPECT_EQ(SamplesWithin(run, 161, 339), std::pair(3, 4));
    EXPECT_FALSE(SamplesWithin(run, 0, 99));
    EXPECT_FALSE(SamplesWithin(run, 341, 400));
    // This span falls in the gap between the samples at 160 and 220.
    EXPECT_FALSE(SamplesWithin(run, 161, 219));
}
