// SPDX-License-Identifier: GPL-3.0-or-later
// The archive's behaviour, the same table of cases on SQLite and on PostgreSQL.
#include "ArchiveBackends.h"

#include <gtest/gtest.h>

namespace {

using ArchiveTest = ArchiveBackendTest;

TEST_P(ArchiveTest, KeepsTheExactBytesAndTheRunsStatistics) {
    auto archive = OpenArchive();
    ASSERT_TRUE(archive);
    // RunBytes("Камера 3", 100, 5, 70): 100 samples a minute apart on 5 March from 08:00, starting
    // at 7.0 and rising 0.1 each.
    const auto bytes = RunBytes("Камера 3", 100, 5, 70);
    const std::int64_t id = AddRun(*archive, bytes, "/runs/k3.rec0");

    const auto stored = archive->Bytes(id);
    ASSERT_TRUE(stored.Ok()) << stored.error->message;
    EXPECT_EQ(*stored.value, bytes);

    // Find returns the statistics worked out when the bytes were added.
    const auto run = archive->Find(id);
    ASSERT_TRUE(run.Ok()) << run.error->message;
    EXPECT_EQ(run.value->loggerName, "Камера 3");
    // The SHA-256 digest is kept as 64 hex characters.
    EXPECT_EQ(run.value->sha256.size(), 64U);
    EXPECT_EQ(run.value->firstSampleTime, "2025-03-05 08:00:00");
    // The 100th sample comes 99 minutes after the first: 08:00 + 99 min = 09:39.
    EXPECT_EQ(run.value->lastSampleTime, "2025-03-05 09:39:00");
    EXPECT_EQ(run.value->periodSec, 60);
    EXPECT_EQ(run.value->sampleCount, 100);
    EXPECT_EQ(run.value->lowLimit, 2.0);
    EXPECT_EQ(run.value->highLimit, 8.0);
    EXPECT_DOUBLE_EQ(*run.value->min, 7.0);
    // Samples 7.0 + 0.1·i for i = 0…99 give min 7.0, max 16.9 and mean (7.0 + 16.9) / 2 = 11.95.
    EXPECT_DOUBLE_EQ(*run.value->max, 16.9);
    EXPECT_NEAR(*run.value->mean, 11.95, 1e-9);
    EXPECT_TRUE(run.value->mkt);
    // 7.0 ... 8.0 inside, 8.1 ... 16.9 above: one excursion of 89 samples of a minute.
    EXPECT_EQ(run.value->excursionCount, 1);
    // Samples i = 11…99 lie above the high limit 8.0: 89 samples of 60 s, 5340 s in all.
    EXPECT_EQ(run.value->timeAboveSec, 89 * 60);
    EXPECT_EQ(run.value->timeBelowSec, 0);
    // The first sample above 8.0 is i = 11, eleven minutes after 08:00.
    EXPECT_EQ(run.value->firstAlarmTime, "2025-03-05 08:11:00");
    // A server names the login and keeps its own clock.
    if (GetParam() == ArchiveBackend::Kind::Sqlite) {
        // Only on SQLite is the actor's fixed clock used; a server's own time cannot be predicted
        // here.
        EXPECT_EQ(run.value->addedAtUtc, "2026-03-01T10:00:00Z");
    }
    EXPECT_EQ(run.value->addedBy,
              GetParam() == ArchiveBackend::Kind::Sqlite ? "tester" : m_backend->Location().user);
    EXPECT_EQ(run.value->addedOnHost, "bench-host");
    EXPECT_EQ(run.value->sourcePath, "/runs/k3.rec0");
}

TEST_P(ArchiveTest, TheSameBytesTwiceAreTheSameRun) {
    auto archive = OpenArchive();
    ASSERT_TRUE(archive);
    // Ten samples; the content, not the path, decides whether it is the same run.
    const auto bytes = RunBytes("A", 10);
    const auto first = archive->Add(bytes, "/a.rec0");
    const auto second = archive->Add(bytes, "/copy-of-a.rec0");
    ASSERT_TRUE(first.Ok() && second.Ok());
    EXPECT_FALSE(first.value->alreadyThere);
    // The second add under another path reports alreadyThere and returns the first run's id, and
    // only one run is listed.
    EXPECT_TRUE(second.value->alreadyThere);
    EXPECT_EQ(first.value->runId, second.value->runId);
    EXPECT_EQ(archive->List({}).value->size(), 1U);
}

TEST_P(ArchiveTest, AnEmptyRunAndOneWithoutRealDatesAreKept) {
    auto archive = OpenArchive();
    ASSERT_TRUE(archive);
    // A run of zero samples is kept; its statistics are empty optionals rather than zeros.
    const auto run = archive->Find(AddRun(*archive, RunBytes("Пусто", 0)));
    ASSERT_TRUE(run.Ok());
    EXPECT_EQ(run.value->sampleCount, 0);
    EXPECT_FALSE(run.value->min);
    EXPECT_FALSE(run.value->mkt);
    // With no samples there is no first sample time either.
    EXPECT_FALSE(run.value->firstSampleTime);
}

TEST_P(ArchiveTest, RefusesBytesThatAreNoRecording) {
    auto archive = OpenArchive();
    ASSERT_TRUE(archive);
    // Four bytes that are no recording.
    const std::vector<std::uint8_t> junk = {'n', 'o', 'p', 'e'};
    const auto added = archive->Add(junk, "/junk.rec0");
    ASSERT_FALSE(added.Ok());
    EXPECT_EQ(added.error->kind, ArchiveErrorKind::NotARecording);
    // The refusal names the archive it came from, and nothing is left stored.
    EXPECT_NE(added.error->message.find(archive->DisplayName()), std::string::npos);
    EXPECT_TRUE(archive->List({}).value->empty());
}

TEST_P(ArchiveTest, AMissingRunIsNotFound) {
    auto archive = OpenArchive();
    ASSERT_TRUE(archive);
    // On an empty archive id 42 is NotFound for both the run and its bytes.
    EXPECT_EQ(archive->Find(42).error->kind, ArchiveErrorKind::NotFound);
    EXPECT_EQ(archive->Bytes(42).error->kind, ArchiveErrorKind::NotFound);
}

TEST_P(ArchiveTest, FiltersHoldTogether) {
    auto archive = OpenArchive();
    ASSERT_TRUE(archive);
    // Day 1, 3 and 10 of March; samples a minute apart end on the same day.
    const std::int64_t cold = AddRun(*archive, RunBytes("Камера 3", 40, 1, 30));    // inside
    const std::int64_t warm = AddRun(*archive, RunBytes("КАМЕРА 12", 100, 3, 70));  // above
    const std::int64_t other = AddRun(*archive, RunBytes("Fridge_1%", 40, 10, 30)); // inside
    struct Case {
        const char* name;
        RunFilter filter;
        std::vector<std::int64_t> expected;
    };
    // Builds a default RunFilter and applies one setter, so each case fills only the fields it
    // tests.
    const auto with = [](auto set) {
        RunFilter filter;
        set(filter);
        return filter;
    };
    const std::vector<Case> cases = {
        {"all", {}, {cold, warm, other}},
        {"logger in any case",
         with([](RunFilter& f) { f.loggerContains = "камера"; }),
         {cold, warm}},
        {"logger, other script", with([](RunFilter& f) { f.loggerContains = "fridge"; }), {other}},
        {"percent is literal", with([](RunFilter& f) { f.loggerContains = "_1%"; }), {other}},
        {"underscore is literal", with([](RunFilter& f) { f.loggerContains = "e_"; }), {other}},
        {"from", with([](RunFilter& f) { f.from = "2025-03-03"; }), {warm, other}},
        {"to", with([](RunFilter& f) { f.to = "2025-03-03"; }), {cold, warm}},
        {"from and to",
         with([](RunFilter& f) {
             f.from = "2025-03-02";
             f.to = "2025-03-09";
         }),
         {warm}},
        {"excursions", with([](RunFilter& f) { f.withExcursionsOnly = true; }), {warm}},
        {"nothing",
         with([](RunFilter& f) {
             f.loggerContains = "камера";
             f.from = "2025-03-04";
         }),
         {}},
    };
    for (const Case& c : cases) {
        // Names the case in any failure message from this pass of the loop.
        SCOPED_TRACE(c.name);
        const auto listed = archive->List(c.filter);
        // An ASSERT here ends the whole test at the first case whose List fails.
        ASSERT_TRUE(listed.Ok()) << listed.error->message;
        std::vector<std::int64_t> ids;
        for (const ArchivedRun& run : *listed.value) {
            ids.push_back(run.id);
        }
        EXPECT_EQ(ids, c.expected);
    }
}

// The TEST_P cases run once for each backend kind, with GetParam() giving the kind.
TERMIX_ON_BOTH_BACKENDS(ArchiveTest);

} // namespace
