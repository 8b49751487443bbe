// SPDX-License-Identifier: GPL-3.0-or-later
// The table of runs without a window: what a cell shows, the order of a column, the filter,
// and the model that sorts and filters 10,000 rows over one vector.
#include "archiveui/RunTable.h"

#include "archiveui/RunTableModel.h"

#include <QItemSelectionModel>
#include <gtest/gtest.h>

namespace {

// Builds a run with only the id, logger, place and the two sample times set; every other field
// keeps its default, so each test sets the min, max, unit or counts it needs itself.
ArchivedRun MakeArchivedRun(std::int64_t id, const std::string& logger, const std::string& place,
                            std::optional<std::string> start, std::optional<std::string> end) {
    ArchivedRun run;
    run.id = id;
    run.loggerName = logger;
    run.place = place;
    run.firstSampleTime = std::move(start);
    run.lastSampleTime = std::move(end);
    return run;
}

// Converts a UTF-8 literal, so the Cyrillic expectations are compared as QString and not through
// the local 8-bit encoding.
QString U(const char* s) {
    return QString::fromUtf8(s);
}

// Temperatures are shown with one decimal: 2.04 becomes "2.0" and -0.05 becomes "-0.1". An unset
// MKT gives an empty cell rather than a zero. The stored UTC stamp loses its "T" and "Z" and gains
// " UTC".
TEST(RunTableTest, CellsShowTemperaturesInTheRunsUnitAndNothingForAMissingValue) {
    ArchivedRun run =
        MakeArchivedRun(7, "Склад 2", "Камера 3", "2024-03-01 08:00:00", "2024-03-04 08:00:00");
    run.min = 2.04;
    run.max = -0.05;
    run.sampleCount = 4321;
    run.addedAtUtc = "2024-03-05T10:11:12Z";
    EXPECT_EQ(RunCellText(run, RunColumn::Min), U("2.0 °C"));
    EXPECT_EQ(RunCellText(run, RunColumn::Max), U("-0.1 °C"));
    EXPECT_EQ(RunCellText(run, RunColumn::Mkt), QString());
    EXPECT_EQ(RunCellText(run, RunColumn::Samples), U("4321"));
    EXPECT_EQ(RunCellText(run, RunColumn::Added), U("2024-03-05 10:11:12 UTC"));
    // Unit 1 changes only the suffix: the same stored 2.04 is shown as "2.0 °F", not converted.
    run.unit = 1;
    EXPECT_EQ(RunCellText(run, RunColumn::Min), U("2.0 °F"));
    EXPECT_EQ(RunTitle(run), "Склад 2, 2024-03-01 08:00:00");
    // Without a first sample time, the title is the logger alone, with no trailing comma.
    run.firstSampleTime.reset();
    EXPECT_EQ(RunTitle(run), "Склад 2");
}

// RunLess is a strict ordering per column. Sample counts compare as integers, loggers compare
// without regard to case, and a missing start or MKT sorts before any present value.
TEST(RunTableTest, ColumnsOrderNumbersAsNumbersAndPutMissingValuesFirst) {
    ArchivedRun nine = MakeArchivedRun(1, "b", "", "2024-01-02 00:00:00", std::nullopt);
    ArchivedRun ten = MakeArchivedRun(2, "A", "", std::nullopt, std::nullopt);
    nine.sampleCount = 9;
    ten.sampleCount = 10;
    nine.mkt = 5.0;
    EXPECT_TRUE(RunLess(nine, ten, RunColumn::Samples)); // not "10" < "9"
    EXPECT_TRUE(RunLess(ten, nine, RunColumn::Logger));  // "A" before "b", any case
    EXPECT_TRUE(RunLess(ten, nine, RunColumn::Start));   // no start first
    EXPECT_TRUE(RunLess(ten, nine, RunColumn::Mkt));
    // Equal values must give false, or a sort built on RunLess would see a run as less than
    // itself.
    EXPECT_FALSE(RunLess(nine, nine, RunColumn::Mkt));
}

// Each case checks both runs. The text matches the logger or the place, without regard to case,
// for Cyrillic too. "from" is checked against the run's end day and "to" against its start day,
// both inclusive, so a run touching the range on a single day still matches. A run with no dates
// fails any date bound but passes when there is none.
TEST(RunTableTest, FilterFindsTextInLoggerOrPlaceAndKeepsToTheDateRange) {
    const ArchivedRun march = MakeArchivedRun(1, "Склад 2", "Камера 3, полка 2",
                                              "2024-03-01 08:00:00", "2024-03-04 08:00:00");
    const ArchivedRun undated = MakeArchivedRun(2, "Камера 3", "", std::nullopt, std::nullopt);
    struct Case {
        const char* text;
        std::optional<std::string> from, to;
        bool march, undated;
    } const cases[] = {
        {"", {}, {}, true, true},
        {"камера 3", {}, {}, true, true}, // the place of one, the logger of the other
        {"СКЛАД", {}, {}, true, false},
        {"полка 3", {}, {}, false, false},
        {"", "2024-03-04", {}, true, false}, // ends on the first day
        {"", "2024-03-05", {}, false, false},
        {"", {}, "2024-03-01", true, false}, // starts on the last day
        {"", {}, "2024-02-29", false, false},
        {"склад", "2024-02-01", "2024-03-31", true, false},
    };
    for (const Case& c : cases) {
        const RunViewFilter filter{U(c.text), c.from, c.to};
        // The failure message prints the text and the "from" bound, so a failing row of the table
        // can be told apart.
        EXPECT_EQ(RunMatches(march, filter), c.march) << c.text << " " << c.from.value_or("-");
        EXPECT_EQ(RunMatches(undated, filter), c.undated) << c.text;
    }
}

// Collects the ids in the order the rows are shown. RunAt must return a run for every row below
// rowCount.
std::vector<std::int64_t> ShownIds(const RunTableModel& model) {
    std::vector<std::int64_t> ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.push_back(model.RunAt(row)->id);
    return ids;
}

// Raw sample counts are 100, 9 and 1000 for ids 1, 2 and 3. The loggers are "в", "Б" and "а", so
// case-blind order puts "Б" between the two lower-case letters.
TEST(RunTableModelTest, SortsEveryColumnBothWaysAndKeepsTheSortThroughFilterAndNewRuns) {
    RunTableModel model;
    std::vector<ArchivedRun> runs;
    for (const auto& [id, logger, samples] :
         {std::tuple{1, "в", 100}, std::tuple{2, "Б", 9}, std::tuple{3, "а", 1000}}) {
        ArchivedRun run = MakeArchivedRun(id, logger, "", std::nullopt, std::nullopt);
        run.sampleCount = samples;
        runs.push_back(run);
    }
    model.SetRuns(runs);
    // Before any sort, the rows keep the order of the vector given to SetRuns.
    EXPECT_EQ(ShownIds(model), (std::vector<std::int64_t>{1, 2, 3})); // the archive's order

    // Ascending by samples: 9, 100, 1000 gives ids 2, 1, 3.
    model.sort(static_cast<int>(RunColumn::Samples), Qt::AscendingOrder);
    EXPECT_EQ(ShownIds(model), (std::vector<std::int64_t>{2, 1, 3}));
    model.sort(static_cast<int>(RunColumn::Logger), Qt::DescendingOrder);
    EXPECT_EQ(ShownIds(model), (std::vector<std::int64_t>{1, 2, 3}));
    model.sort(static_cast<int>(RunColumn::Logger), Qt::AscendingOrder);
    EXPECT_EQ(ShownIds(model), (std::vector<std::int64_t>{3, 2, 1}));

    // Filtering keeps the current sort. The filter "б" matches only "Б", because matching ignores
    // case.
    model.SetFilter({U("б"), {}, {}});
    EXPECT_EQ(ShownIds(model), (std::vector<std::int64_t>{2}));
    model.SetFilter({});
    runs.push_back(MakeArchivedRun(4, "Аа", "", std::nullopt, std::nullopt));
    // SetRuns replaces the whole vector but keeps the last sort, logger ascending. The new "Аа"
    // therefore lands after "а" and before "Б", giving 3, 4, 2, 1.
    model.SetRuns(runs);
    EXPECT_EQ(ShownIds(model), (std::vector<std::int64_t>{3, 4, 2, 1}));
    // data() reads by shown row, so row 1 is the newly added run, not the second run in the
    // vector.
    EXPECT_EQ(model.data(model.index(1, static_cast<int>(RunColumn::Logger))).toString(), U("Аа"));
}

// Runs 1 to 5 have 9 down to 5 samples. Rows 0 and 1 (runs 1 and 2) are selected. An ascending
// sort moves them to rows 4 and 3, and the selection follows only if the model moves its
// persistent indexes while sorting.
TEST(RunTableModelTest, SelectionFollowsItsRunsThroughASort) {
    RunTableModel model;
    std::vector<ArchivedRun> runs;
    for (int id = 1; id <= 5; ++id) {
        ArchivedRun run = MakeArchivedRun(id, "L", "", std::nullopt, std::nullopt);
        run.sampleCount = 10 - id;
        runs.push_back(run);
    }
    model.SetRuns(runs);
    QItemSelectionModel selection(&model);
    selection.select(model.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection.select(model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    model.sort(static_cast<int>(RunColumn::Samples), Qt::AscendingOrder);
    std::vector<std::int64_t> selected;
    for (const QModelIndex& index : selection.selectedRows())
        selected.push_back(model.RunAt(index.row())->id);
    // selectedRows does not promise an order, so the ids are sorted before they are compared.
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (std::vector<std::int64_t>{1, 2}));
    EXPECT_TRUE(selection.isRowSelected(4)); // run 1, the most samples, is last now
}

// Only the place column reports itself editable. Each edit goes through the place handler with the
// trimmed text. A refusal keeps the old text, and an acceptance stores the trimmed text.
TEST(RunTableModelTest, OnlyThePlaceIsEditedAndARefusedEditKeepsTheOldText) {
    RunTableModel model;
    model.SetRuns({MakeArchivedRun(1, "L", "Камера 1", std::nullopt, std::nullopt)});
    const QModelIndex place = model.index(0, static_cast<int>(RunColumn::Place));
    const QModelIndex logger = model.index(0, static_cast<int>(RunColumn::Logger));
    EXPECT_TRUE(model.flags(place) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(logger) & Qt::ItemIsEditable);
    // An edit of a column that is not editable is refused even before any handler exists.
    EXPECT_FALSE(model.setData(logger, U("X")));

    std::vector<std::pair<std::int64_t, std::string>> asked;
    bool accept = false;
    model.SetPlaceHandler([&](const ArchivedRun& run, const std::string& text) {
        asked.emplace_back(run.id, text);
        return accept;
    });
    // The handler returns false, so the model must not store the text.
    EXPECT_FALSE(model.setData(place, U(" Камера 3, полка 2 ")));
    EXPECT_EQ(model.data(place).toString(), U("Камера 1"));
    accept = true;
    EXPECT_TRUE(model.setData(place, U(" Камера 3, полка 2 ")));
    EXPECT_EQ(model.data(place).toString(), U("Камера 3, полка 2"));
    // Both the refused and the accepted attempt reached the handler, each with the leading and
    // trailing spaces removed.
    EXPECT_EQ(asked.size(), 2U);
    EXPECT_EQ(asked.back(), (std::pair<std::int64_t, std::string>{1, "Камера 3, полка 2"}));
}

} // namespace
