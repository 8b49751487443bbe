// SPDX-License-Identifier: GPL-3.0-or-later
#include "compare/StudyTable.h"

#include "compare/CompareFixtures.h"

#include <gtest/gtest.h>

namespace {

// Uses at() rather than [], so a test that expects more rows than the table holds fails on
// std::out_of_range instead of reading past the vector.
const StudyRow& Row(const StudyTable& table, int run) {
    return table.rows.at(static_cast<std::size_t>(run));
}

} // namespace

// North holds 3.0 throughout; South sits at 0.0 then peaks at 4.0. Limits 0.5 ... 3.5 in both
// blocks. South has the highest maximum and the lowest minimum, North the higher MKT
// (3.0 against 1.57, the Arrhenius mean of 0, 0, 4).
TEST(StudyTable, TwoRunsByHand) {
    // Samples are in tenths of a degree (30 is 3.0). The expected end of 00:02:00 for three
    // samples from 00:00:00 implies one sample a minute.
    const Study study =
        MakeStudyOf({{.name = "North", .samples = {30, 30, 30}, .low = 0.5F, .high = 3.5F},
                     {.name = "South", .samples = {0, 0, 40}, .low = 0.5F, .high = 3.5F}});
    const StudyTable table = MakeStudyTable(study, WholeStudyWindow(study));
    ASSERT_EQ(table.rows.size(), 2U);
    const RecordingStats& north = *Row(table, 0).stats;
    const RecordingStats& south = *Row(table, 1).stats;
    EXPECT_EQ(north.count, 3);
    EXPECT_EQ(north.minTenths, 30);
    EXPECT_EQ(north.maxTenths, 30);
    EXPECT_NEAR(north.mean, 3.0, 1e-9);
    EXPECT_NEAR(*north.mkt, 3.0, 1e-6);
    EXPECT_TRUE(north.excursions.empty());
    EXPECT_EQ(south.minTenths, 0);
    EXPECT_EQ(south.maxTenths, 40);
    EXPECT_NEAR(south.mean, 4.0 / 3.0, 1e-9);
    // South's two samples at 0.0 lie below 0.5 and count 2 × 60 = 120 s; its one sample at 4.0
    // lies above 3.5 and counts 60 s. These are two separate excursions, and the verdict's total
    // is 120 + 60 = 180 s, shown as 3 min 00 s.
    EXPECT_NEAR(*south.mkt, 1.56596, 1e-4);
    EXPECT_EQ(south.timeBelowLowSec, 120);
    EXPECT_EQ(south.timeAboveHighSec, 60);
    EXPECT_EQ(south.excursions.size(), 2U);
    EXPECT_EQ(Row(table, 0).start, (CivilDateTime{2024, 1, 1, 0, 0, 0}));
    EXPECT_EQ(Row(table, 0).end, (CivilDateTime{2024, 1, 1, 0, 2, 0}));

    // The marks hold row indices. South (1) has the largest maximum (40) and the smallest minimum
    // (0), North (0) the larger MKT (3.0 against 1.57). The spread is 40 − 0 = 40 tenths.
    EXPECT_EQ(table.hottestByMax, 1);
    EXPECT_EQ(table.hottestByMkt, 0);
    EXPECT_EQ(table.coldestByMin, 1);
    EXPECT_EQ(table.spreadTenths, 40);
    EXPECT_EQ(StudyRowVerdict(study, Row(table, 0)), "в пределах границ");
    EXPECT_EQ(StudyRowVerdict(study, Row(table, 1)), "2 выхода за границы, всего 3 мин 00 с");
}

// A at 10.0, 20.0 from 00:00; B in °F (10.0, 20.0, 30.0 °C) from 00:01; C a day later at -5.0,
// 0.0. The whole study, then the first two minutes, where C has nothing and A and B tie.
TEST(StudyTable, ThreeRunsOneInFahrenheitOneLater) {
    const Study study = MakeStudyOf(
        {{.name = "A", .samples = {100, 200}},
         {.name = "B", .start = {2024, 1, 1, 0, 1, 0}, .samples = {500, 680, 860}, .unit = 1},
         {.name = "C", .start = {2024, 1, 2, 0, 0, 0}, .samples = {-50, 0}}});
    const StudyTable whole = MakeStudyTable(study, WholeStudyWindow(study));
    // B's °F tenths 500, 680 and 860 are 10.0, 20.0 and 30.0 °C, so the table works in Celsius and
    // B's maximum is 300. B's end is 00:01:00 + 2 × 60 s = 00:03:00.
    EXPECT_EQ(Row(whole, 1).stats->maxTenths, 300);
    EXPECT_EQ(Row(whole, 1).stats->count, 3);
    EXPECT_EQ(Row(whole, 1).end, (CivilDateTime{2024, 1, 1, 0, 3, 0}));
    EXPECT_EQ(Row(whole, 2).start, (CivilDateTime{2024, 1, 2, 0, 0, 0}));
    EXPECT_EQ(whole.hottestByMax, 1);
    EXPECT_EQ(whole.coldestByMin, 2);
    // The spread is B's maximum 300 minus C's minimum −50, which is 350 tenths.
    EXPECT_EQ(whole.spreadTenths, 350);

    ChartWindow firstMinutes = WholeStudyWindow(study);
    firstMinutes.first = 0;
    firstMinutes.last = 120;
    // In the window 0 … 120, A has samples at 0 and 60, and B has samples at 60 and 120. The last
    // bound is inclusive, so B keeps two samples, its maximum is 200, and its end is 00:02:00. C
    // starts a day later and gets empty stats and an empty start.
    const StudyTable part = MakeStudyTable(study, firstMinutes);
    EXPECT_EQ(Row(part, 0).stats->count, 2);
    EXPECT_EQ(Row(part, 1).stats->count, 2);
    EXPECT_EQ(Row(part, 1).stats->maxTenths, 200);
    EXPECT_EQ(Row(part, 1).end, (CivilDateTime{2024, 1, 1, 0, 2, 0}));
    EXPECT_FALSE(Row(part, 2).stats);
    EXPECT_FALSE(Row(part, 2).start);
    // A and B both have a maximum of 200 and a minimum of 100 here, so every mark takes the lower
    // index. The spread is 200 − 100 = 100.
    EXPECT_EQ(part.hottestByMax, 0); // the first of equals
    EXPECT_EQ(part.coldestByMin, 0);
    EXPECT_EQ(part.spreadTenths, 100);
    EXPECT_EQ(StudyRowVerdict(study, Row(part, 2)), "нет значений в показанном промежутке");
    // A was built without limits, so its verdict says that no limits are set rather than that it
    // is in bounds.
    EXPECT_EQ(StudyRowVerdict(study, Row(part, 0)), "границы не заданы");

    ChartWindow between = firstMinutes;
    between.first = 500;
    between.last = 600;
    // The window 500 … 600 falls after B's last sample at 180 s and before C's first sample a day
    // in. With no values in any row, every mark and the spread are empty optionals rather than
    // zero.
    const StudyTable empty = MakeStudyTable(study, between);
    EXPECT_FALSE(empty.hottestByMax);
    EXPECT_FALSE(empty.hottestByMkt);
    EXPECT_FALSE(empty.coldestByMin);
    EXPECT_FALSE(empty.spreadTenths);
}

// Three identical runs tie on every mark, so each mark is 0. The spread is 12 − (−4) = 16.
TEST(StudyTable, EqualRunsMarkTheFirst) {
    const RunRecipe run{.samples = {12, -4, 7}};
    const Study study = MakeStudyOf({run, run, run});
    const StudyTable table = MakeStudyTable(study, WholeStudyWindow(study));
    EXPECT_EQ(table.hottestByMax, 0);
    EXPECT_EQ(table.hottestByMkt, 0);
    EXPECT_EQ(table.coldestByMin, 0);
    EXPECT_EQ(table.spreadTenths, 16);
}

// The table counts against the study's limits, not each block's: a block's own 0 ... 100 is
// replaced by the typed 0.3 ... 1.3, and a value exactly on a limit stays inside although
// neither has an exact float (0.3F is a little above 0.3, 1.3F a little below 1.3).
TEST(StudyTable, CountsAgainstTheStudysLimits) {
    // Run 1 reads 0.3, 0.2, 1.3 and 1.4. Only 0.2 counts below and only 1.4 counts above; the
    // values on the limits stay inside. Run 2's 0.7 is inside the typed limits even though its own
    // block limits of 5 … 9 would put it out.
    const Study typed = MakeStudyOf({{.samples = {3, 2, 13, 14}, .low = 0.0F, .high = 100.0F},
                                     {.samples = {7}, .low = 5.0F, .high = 9.0F}},
                                    {.lowLimit = 0.3, .highLimit = 1.3});
    const StudyTable table = MakeStudyTable(typed, WholeStudyWindow(typed));
    const RecordingStats& s = *Row(table, 0).stats;
    EXPECT_EQ(s.samplesBelowLow, 1);
    EXPECT_EQ(s.samplesAboveHigh, 1);
    EXPECT_EQ(s.excursions.size(), 2U);
    EXPECT_EQ(StudyRowVerdict(typed, Row(table, 1)), "в пределах границ");

    // Differing limits and none typed: nothing is counted.
    const Study differing = MakeStudyOf({{.samples = {7, 6, 13, 14}, .low = 0.7F, .high = 1.3F},
                                         {.samples = {7}, .low = 5.0F, .high = 9.0F}});
    // Although 0.6 is below 0.7 and 1.4 is above 1.3, no limits apply, so nothing is counted.
    const StudyTable differingTable = MakeStudyTable(differing, WholeStudyWindow(differing));
    const RecordingStats& d = *Row(differingTable, 0).stats;
    EXPECT_FALSE(d.hasLowLimit);
    EXPECT_FALSE(d.hasHighLimit);
    EXPECT_TRUE(d.excursions.empty());
}

// A reads 1.0, 2.0, 3.0 at 0, 60, 120 s; B reads 5.0 at 30 s only.
TEST(StudyReadout, NearestSampleAndNothingOutsideARun) {
    const Study study = MakeStudyOf(
        {{.name = "A", .samples = {10, 20, 30}},
         {.name = "B", .start = {2024, 1, 1, 0, 0, 30}, .samples = {50}, .place = "полка"}});
    // Each case holds the tenths expected for A and B at a given second; an empty value means that
    // run gives no reading.
    struct Case {
        std::int64_t at;
        std::optional<int> a;
        std::optional<int> b;
    };
    // The nearest sample wins. At 29 s A reads 10 and at 31 s it reads 20. At 90 s, exactly
    // between 60 and 120, the earlier sample wins. Outside a run's first and last sample (−1 s and
    // 121 s) nothing is read. B's lone sample is read only at exactly 30 s.
    for (const Case& c : {Case{-1, {}, {}}, Case{0, 10, {}}, Case{29, 10, {}}, Case{30, 10, 50},
                          Case{31, 20, {}}, Case{89, 20, {}}, Case{90, 20, {}}, Case{91, 30, {}},
                          Case{120, 30, {}}, Case{121, {}, {}}}) {
        const StudyReadout r = ReadStudyAt(study, c.at);
        ASSERT_EQ(r.values.size(), 2U);
        for (const ReadoutValue& v : r.values) {
            EXPECT_EQ(v.tenths, v.run == 0 ? c.a : c.b) << "at " << c.at << " run " << v.run;
        }
    }
    // Values are sorted highest first, and runs without a reading come last, shown as "--". The
    // place is added in parentheses only when it is not empty.
    const StudyReadout both = ReadStudyAt(study, 30);
    EXPECT_EQ(both.values[0].run, 1); // highest first
    EXPECT_EQ(StudyReadoutText(study, both), "01-01-2024 00:00:30\nB (полка): 5.0\nA: 1.0");
    const StudyReadout onlyA = ReadStudyAt(study, 60);
    EXPECT_EQ(onlyA.values[0].run, 0); // then the runs with none
    EXPECT_EQ(StudyReadoutText(study, onlyA), "01-01-2024 00:01:00\nA: 2.0\nB (полка): --");

    // The third argument is one flag per run. B's true flag leaves B out of the readout entirely
    // instead of listing it with no value.
    const StudyReadout hidden = ReadStudyAt(study, 30, {false, true});
    ASSERT_EQ(hidden.values.size(), 1U);
    EXPECT_EQ(hidden.values[0].run, 0);
}

TEST(StudyCsv, LongFormBytes) {
    const Study study =
        MakeStudyOf({{.name = "A", .samples = {10, -5}, .place = "Склад \"Север\", 2"},
                     {.name = "B", .start = {2024, 1, 1, 0, 0, 30}, .samples = {123}}});
    // There is one line per sample, with the run and the index both counted from 1 and the time in
    // ISO form. A place holding a comma or a quote is wrapped in quotes with its inner quotes
    // doubled, and an empty place stays an empty field.
    EXPECT_EQ(StudyCsvBytes(study, WholeStudyWindow(study)),
              "run,logger,place,index,time,temperature_C\n"
              "1,A,\"Склад \"\"Север\"\", 2\",1,2024-01-01T00:00:00,1.0\n"
              "1,A,\"Склад \"\"Север\"\", 2\",2,2024-01-01T00:01:00,-0.5\n"
              "2,B,,1,2024-01-01T00:00:30,12.3\n");
    // With the window starting at 31 s, A's sample at 0 s and B's only sample at 30 s drop out, so
    // B has no lines at all.
    ChartWindow late = WholeStudyWindow(study);
    late.first = 31;
    EXPECT_EQ(StudyCsvBytes(study, late),
              "run,logger,place,index,time,temperature_C\n"
              "1,A,\"Склад \"\"Север\"\", 2\",2,2024-01-01T00:01:00,-0.5\n");

    // With alignStarts, the time column is an offset in seconds from each run's own start, so B
    // shows +0 although it starts two months later. With unit 1, the header says temperature_F and
    // the values keep their own unit.
    const Study aligned = MakeStudyOf({{.name = "A", .samples = {-3, 0}, .unit = 1},
                                       {.name = "B",
                                        .start = {2024, 3, 1, 0, 0, 0},
                                        .samples = {-1},
                                        .periodSec = 30,
                                        .unit = 1}},
                                      {.alignStarts = true});
    EXPECT_EQ(StudyCsvBytes(aligned, WholeStudyWindow(aligned)),
              "run,logger,place,index,time,temperature_F\n"
              "1,A,,1,+0,-0.3\n"
              "1,A,,2,+60,0.0\n"
              "2,B,,1,+0,-0.1\n");
}

// A place or a name is typed by anyone who may add to the archive; whoever opens the study's
// CSV in a spreadsheet must see it as text, while the temperatures stay numbers.
TEST(StudyCsv, TextThatASpreadsheetWouldRunStaysText) {
    const Study study =
        MakeStudyOf({{.name = "-cmd", .samples = {-180}, .place = "=HYPERLINK(\"http://x\",\"y\")"},
                     {.name = "@B", .samples = {5}, .place = "+1"}});
    // Text fields that begin with -, @, = or + get a leading apostrophe, placed inside the quotes
    // when the field also needs quoting. The temperature −18.0 keeps its minus sign.
    EXPECT_EQ(StudyCsvBytes(study, WholeStudyWindow(study)),
              "run,logger,place,index,time,temperature_C\n"
              "1,'-cmd,\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",1,2024-01-01T00:00:00,-18.0\n"
              "2,'@B,'+1,1,2024-01-01T00:00:00,0.5\n");
}

TEST(StudyJson, TheTableWithItsMarks) {
    std::vector<LoadedRun> runs;
    runs.push_back(MakeRun({.label = "a\x1b[2J.rec0", .name = "A", .samples = {10, 20}}));
    runs.push_back(MakeRun({.label = "b\xff.rec0", .name = "B", .samples = {30}, .unit = 0}));
    const StudyBuild build = MakeStudy(std::move(runs), {.lowLimit = 1.5, .highLimit = 2.5});
    const Study& study = build.study;
    const std::string json = StudyTableJson(study, MakeStudyTable(study, WholeStudyWindow(study)));
    EXPECT_EQ(json.rfind("{\"unit\":\"C\",\"alignStarts\":false,\"limits\":{\"source\":"
                         "\"typed\",\"low\":1.5,\"high\"",
                         0),
              0U);
    EXPECT_NE(json.find("\"source\":\"a\\u001b[2J.rec0\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"source\":\"b\\ufffd.rec0\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"start\":\"2024-01-01T00:00:00\",\"end\":\"2024-01-01T00:01:00\","
                        "\"samples\":2,\"min\":1.0,\"max\":2.0,\"mean\":1.5"),
              std::string::npos)
        << json;
    // A reads 1.0 and 2.0 against limits of 1.5 … 2.5, so only its first sample, one minute's
    // worth, is outside.
    EXPECT_NE(json.find("\"excursions\":1,\"verdict\":\"1 выход за границы, всего 1 мин 00 с\""),
              std::string::npos)
        << json;
    // In the JSON the marks are counted from 1: B (3.0) is 2 and A (minimum 1.0) is 1. The spread
    // is 3.0 − 1.0 = 2.0.
    EXPECT_NE(
        json.find("\"hottestByMax\":2,\"hottestByMkt\":2,\"coldestByMin\":1,\"spread\":2.0}\n"),
        std::string::npos)
        << json;
}
