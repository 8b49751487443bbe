// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CompareFakes.h"
#include "compare/Study.h"
#include "compare/StudyTable.h"
#include "compareui/CompareWindow.h"
#include "compareui/OverlayChartWidget.h"
#include "compareui/StudyTableText.h"
#include "recording/RecordingFile.h"
#include "support/ConfigBuilder.h"
#include "support/FixedClock.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TempDir.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <vector>

inline QString U(const char* s) {
    return QString::fromUtf8(s);
}

// A run of the given values (tenths) every period seconds from start.
inline Recording MakeStudyRun(const std::string& logger, const CivilDateTime& start,
                              const std::vector<int>& tenths, int period = 600, float low = 2.0F,
                              float high = 8.0F) {
    Recording run;
    run.config = ConfigBuilder()
                     .Name(logger)
                     .Period(static_cast<std::uint32_t>(period))
                     .Stamp(start)
                     .Alarms(low, high)
                     .Count(static_cast<std::uint32_t>(tenths.size()));
    for (int t : tenths)
        run.samples.push_back(static_cast<std::int16_t>(t));
    return run;
}

inline RunLoad LoadStudyRun(const std::string& label, const Recording& run,
                            const std::string& place = {}) {
    return LoadRunBytes(label, EncodeRecording(run), place);
}

// Every cell of a table as the library words it, row by row.
inline std::vector<std::string> TableTexts(const Study& study, const StudyTable& table) {
    std::vector<std::string> cells;
    for (int row = 0; row < static_cast<int>(table.rows.size()); ++row) {
        for (int column = 0; column < kStudyColumnCount; ++column)
            cells.push_back(StudyCellText(study, table, row, static_cast<StudyColumn>(column)));
    }
    return cells;
}

// Every cell a view shows.
inline std::vector<std::string> ModelTexts(const QAbstractItemModel& model) {
    std::vector<std::string> cells;
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column)
            cells.push_back(model.index(row, column).data().toString().toStdString());
    }
    return cells;
}

// A comparison window on the test's runs, shown on the offscreen screen.
class CompareFixture : public ::testing::Test {
protected:
    ~CompareFixture() override { delete window.data(); }

    CompareWindow& Open(std::vector<RunLoad> runs) {
        window = new CompareWindow(std::move(runs), {boxes, saves, clock}, nullptr);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.data()));
        return *window;
    }

    // Three runs side by side, all with limits 2.0 ... 8.0: one warm with a high excursion,
    // one in the middle, one cold with a low excursion.
    std::vector<RunLoad> ThreeRuns() {
        const CivilDateTime start{2024, 5, 1, 8, 0, 0};
        return {LoadStudyRun("warm.rec0",
                             MakeStudyRun("Склад-1", start, {60, 65, 70, 82, 85, 79, 70, 66})),
                LoadStudyRun("middle.rec0",
                             MakeStudyRun("Склад-2", start, {50, 51, 52, 53, 54, 55, 56, 57})),
                LoadStudyRun("cold.rec0",
                             MakeStudyRun("Склад-3", start, {30, 25, 18, 15, 21, 26, 28, 30}))};
    }

    template <typename T> T* Named(const char* name) {
        for (T* widget : window->findChildren<T*>()) {
            if (widget->accessibleName() == U(name))
                return widget;
        }
        ADD_FAILURE() << "no control " << name;
        return nullptr;
    }

    void Click(const char* button) {
        if (QPushButton* b = Named<QPushButton>(button))
            b->click();
    }

    // Drags a band on the chart from a to b (widget pixels, which are device pixels here).
    void Drag(QPoint a, QPoint b) {
        QWidget* chart = &window->Chart();
        QTest::mousePress(chart, Qt::LeftButton, {}, a);
        QTest::mouseMove(chart, (a + b) / 2);
        QTest::mouseMove(chart, b);
        QTest::mouseRelease(chart, Qt::LeftButton, {}, b);
    }

    TempDir dir;
    RecordingMessageBoxes boxes;
    FakeCompareSaveDialog saves;
    FixedClock clock{{2024, 6, 3, 14, 30, 0}};
    QPointer<CompareWindow> window;
};
