// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "compare/OverlayChart.h"
#include "compare/Study.h"
#include "compare/StudyTable.h"
#include "compareui/CompareDialogs.h"
#include "compareui/StudyZoom.h"

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class Clock;
class MessageBoxes;
class OverlayChartWidget;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class StudyTableModel;

// What the comparison window works with. Everything must outlive the window.
struct CompareWindowServices {
    MessageBoxes& boxes;           // a file that cannot be written, a file to replace
    CompareSaveDialog& saveDialog; // where each file goes
    const Clock& clock;            // the report's making
    // Told of each file written, with the study in it and how the archive's log names the
    // file ("PATH (FORMAT)"); may be empty.
    std::function<void(const Study& study, const std::string& detail)> saved = {};
};

// Several runs on one chart with a table under it (not modal; it deletes itself on close).
// Runs that could not be read are named in the window and the rest compared. The chart zooms
// by a band, back one level or to the whole study; the table follows the zoom; "Выровнять
// начала" and typed limits rebuild the study. The files it saves are those `termix-cli
// compare` writes for the same study and view.
class CompareWindow final : public QDialog {
    Q_OBJECT
public:
    CompareWindow(std::vector<RunLoad> runs, CompareWindowServices services, QWidget* parent);
    ~CompareWindow() override;

    const Study& CurrentStudy() const { return m_study; }
    const OverlayView& View() const { return m_view; }
    const StudyTable& Table() const;
    int ZoomDepth() const { return m_zoom.Depth(); }

    void ZoomOut();
    void ViewAll();
    // Shows or hides a run on the chart and in the readout.
    void SetRunShown(int run, bool shown);
    // Reads the limit fields; false (with the reason in the window) when they are not usable.
    bool ApplyLimits();
    // Asks where, then writes the file; false when nothing was written.
    bool Save(CompareOutput output);

    OverlayChartWidget& Chart() { return *m_chart; }
    QTableView& TableView() { return *m_table; }
    // The time under the cursor and a line per shown run, highest first.
    QString ReadoutText() const;
    // The runs left out, the unit notes and why no limits are drawn.
    QString NotesText() const;
    QString SpreadText() const;
    QString StatusText() const;

private:
    QWidget* BuildOptions();
    QWidget* BuildButtons();
    // Builds the study anew from the runs read (options changed) and shows its whole.
    void Rebuild();
    // The view changed: chart, table and readout follow.
    void ShowView();
    void UpdateReadout();
    void UpdateNotes();
    void ShowStatus(const QString& text);

    MessageBoxes& m_boxes;
    CompareSaveDialog& m_saveDialog;
    const Clock& m_clock;
    std::function<void(const Study& study, const std::string& detail)> m_saved;

    std::vector<LoadedRun> m_loaded;
    std::vector<RunFailure> m_readFailures;
    StudyOptions m_options;
    Study m_study;
    std::vector<RunFailure> m_studyFailures;
    std::vector<std::string> m_unitNotes;
    StudyZoom m_zoom{ChartWindow{}};
    OverlayView m_view;
    QString m_limitsError;
    QString m_readoutText; // as the library words it, a line per run

    OverlayChartWidget* m_chart = nullptr;
    StudyTableModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QCheckBox* m_align = nullptr;
    QLineEdit* m_low = nullptr;
    QLineEdit* m_high = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_zoomOut = nullptr;
    QPushButton* m_viewAll = nullptr;
    QLabel* m_notes = nullptr;
    QLabel* m_readout = nullptr;
    QLabel* m_spread = nullptr;
    QLabel* m_status = nullptr;
    std::vector<QPushButton*> m_saveButtons;
};
