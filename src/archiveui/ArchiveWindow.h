// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "archive/Archive.h"
#include "archiveui/ArchiveAccess.h"
#include "compare/Study.h"
#include "recording/RecordingFile.h"

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class BackgroundWork;
class MessageBoxes;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class RunTableModel;
class SaveFileDialog;

// What the archive window works with. Everything must outlive the window.
struct ArchiveWindowServices {
    ArchiveAccess access;
    MessageBoxes& boxes;        // a file that cannot be written, a file to replace
    SaveFileDialog& saveDialog; // "Сохранить как файл"
    // "Открыть": the run's recording, read from its exact bytes, for the document.
    std::function<void(const ArchivedRun& run, const Recording& recording)> openRun;
};

// The archive's runs beside the chart (not modal): a table that sorts by any column, a
// filter on the logger or the place and on a date range, the place edited in the table,
// "Открыть" and "Сохранить как файл" for the current run, and the archive's settings. The
// list is read off the GUI thread, so a server that does not answer holds up nothing; what
// went wrong is said in the window's status line.
// What the window says when it drops a password typed into the archive's field.
inline constexpr const char* kArchivePasswordNotKeptText =
    "Пароль в адресе архива не сохраняется: укажите его в ~/.pgpass (или PGPASSFILE, файле "
    "служб, PGPASSWORD).";

class ArchiveWindow final : public QDialog {
    Q_OBJECT
public:
    ArchiveWindow(ArchiveWindowServices services, QWidget* parent);
    ~ArchiveWindow() override;

    // Reads the runs anew from the archive in use now.
    void Reload();
    bool IsLoading() const { return m_loading; }

    void OnOpen();
    void OnSaveAsFile();
    // "Сравнить...": reads the selected runs off the GUI thread and hands them to the handler
    // (the runs that cannot be read as failures naming them).
    void OnCompare();
    void SetCompareHandler(std::function<void(std::vector<RunLoad> runs)> handler);

    // The runs selected in the table, in the table's order.
    std::vector<std::int64_t> SelectedRunIds() const;
    RunTableModel& Model() { return *m_model; }
    QTableView& Table() { return *m_table; }
    QString StatusText() const;
    // Empty unless $TERMIX_ARCHIVE chooses the archive instead of the field.
    QString OverrideText() const;

signals:
    // A reading of the archive has ended, well or not.
    void Reloaded();
    // The runs of "Сравнить..." have been read and handed over, or the archive failed.
    void CompareRead();

private:
    QWidget* BuildSettings();
    QWidget* BuildFilter();
    void ApplyFilter();
    void StoreSettings();
    // A location typed in the field becomes the setting once an archive is there, or once the
    // user agreed to make one there; a refusal puts the stored one back.
    void ChangeLocation();
    void UseLocation(const std::string& typed, ArchiveOpenMode mode);
    void UpdateButtons();
    void ShowStatus(const QString& text);
    void UpdateOverrideNotice();
    // The run the buttons act on: the current row, else the first selected one.
    const ArchivedRun* CurrentRun() const;
    bool StorePlace(const ArchivedRun& run, const std::string& place);
    ArchiveResult<std::unique_ptr<Archive>> OpenNow() const;

    ArchiveAccess m_access;
    MessageBoxes& m_boxes;
    SaveFileDialog& m_saveDialog;
    std::function<void(const ArchivedRun&, const Recording&)> m_openRun;
    std::function<void(std::vector<RunLoad>)> m_compareRuns;

    RunTableModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QLineEdit* m_location = nullptr;
    QCheckBox* m_addDownloads = nullptr;
    QLabel* m_override = nullptr; // which archive is in force when the field is not
    QLineEdit* m_filterText = nullptr;
    QCheckBox* m_fromOn = nullptr;
    QDateEdit* m_from = nullptr;
    QCheckBox* m_toOn = nullptr;
    QDateEdit* m_to = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_saveAs = nullptr;
    QPushButton* m_compare = nullptr;
    QLabel* m_status = nullptr;
    bool m_loading = false;
    bool m_comparing = false;
    bool m_passwordDropped = false; // said once, with the next status
    int m_generation = 0;
    // Last: destroyed first, so no reading outlives what it reports to.
    std::unique_ptr<BackgroundWork> m_work;
};
