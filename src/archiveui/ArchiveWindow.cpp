// SPDX-License-Identifier: GPL-3.0-or-later
#include "archiveui/ArchiveWindow.h"

#include "archive/ArchiveMadeText.h"
#include "archiveui/BackgroundWork.h"
#include "archiveui/RunTableModel.h"
#include "download/DownloadDlg.h"
#include "download/SaveFileDialog.h"
#include "platform/AtomicFile.h"
#include "platform/MessageBoxes.h"
#include "recording/RecordingFile.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <filesystem>
#include <sstream>
#include <string_view>

namespace {

// What a reading of the archive brings back.
struct Listing {
    // The opened archive's display name, filled only when the open succeeded.
    std::string archiveName;
    std::vector<ArchivedRun> runs;
    // Set when the open or the listing failed; the result callback then empties the table instead
    // of showing runs.
    std::optional<std::string> error;
    // A warning from the archive, appended to the status after the run count.
    std::optional<std::string> staleView;
};

QPushButton* MakeButton(const QString& text, const QString& name, QWidget* parent) {
    // The accessible name is given separately because the visible text carries an & mnemonic.
    auto* button = new QPushButton(text, parent);
    button->setAccessibleName(name);
    // Enter belongs to the field or table it is pressed in.
    button->setAutoDefault(false);
    return button;
}

QDateEdit* MakeDateEdit(const QString& name, QWidget* parent) {
    // Starts at today's date and disabled; BuildFilter enables it only while its checkbox is
    // ticked.
    auto* edit = new QDateEdit(QDate::currentDate(), parent);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    edit->setAccessibleName(name);
    edit->setEnabled(false);
    return edit;
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

// BuildSettings and BuildFilter must run before the tab-order array below, which reads the widgets
// they create; m_work exists from the initializer list onward, before any Reload can use it.
ArchiveWindow::ArchiveWindow(ArchiveWindowServices services, QWidget* parent)
    : QDialog(parent), m_access(std::move(services.access)), m_boxes(services.boxes),
      m_saveDialog(services.saveDialog), m_openRun(std::move(services.openRun)),
      m_work(std::make_unique<BackgroundWork>()) {
    setWindowTitle(QStringLiteral("Архив"));
    setModal(false);

    QWidget* settings = BuildSettings();
    QWidget* filter = BuildFilter();

    m_model = new RunTableModel(this);
    // The model hands each edited place here; StorePlace's bool result is passed back to the
    // model.
    m_model->SetPlaceHandler([this](const ArchivedRun& run, const std::string& place) {
        return StorePlace(run, place);
    });
    m_table = new QTableView(this);
    m_table->setModel(m_model);
    m_table->setAccessibleName(QStringLiteral("Записи архива"));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    m_table->setTabKeyNavigation(false);
    m_table->verticalHeader()->hide();
    // The indicator is set before sorting is enabled, so the first sort is by Start, descending.
    m_table->horizontalHeader()->setSortIndicator(static_cast<int>(RunColumn::Start),
                                                  Qt::DescendingOrder);
    m_table->setSortingEnabled(true);
    m_table->setMinimumSize(900, 360);
    // A Place cell is handled by the edit triggers above; activating it must not also open the
    // run.
    connect(m_table, &QTableView::activated, this, [this](const QModelIndex& index) {
        // A place is edited where it stands; any other cell opens its run.
        if (index.column() != static_cast<int>(RunColumn::Place))
            OnOpen();
    });
    // CurrentRun depends on both the current index and the selection, so the buttons are rechecked
    // when either changes and after each model reset.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ArchiveWindow::UpdateButtons);
    connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ArchiveWindow::UpdateButtons);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ArchiveWindow::UpdateButtons);

    m_open = MakeButton(QStringLiteral("&Открыть"), QStringLiteral("Открыть"), this);
    m_saveAs = MakeButton(QStringLiteral("Сохранить как &файл"),
                          QStringLiteral("Сохранить как файл"), this);
    QPushButton* reload = MakeButton(QStringLiteral("О&бновить"), QStringLiteral("Обновить"), this);
    m_compare = MakeButton(QStringLiteral("Сра&внить..."), QStringLiteral("Сравнить"), this);
    m_compare->setToolTip(QStringLiteral("Выбранные записи (от 2 до 64) на одном графике"));
    QPushButton* close = MakeButton(QStringLiteral("&Закрыть"), QStringLiteral("Закрыть"), this);
    connect(m_open, &QPushButton::clicked, this, &ArchiveWindow::OnOpen);
    connect(m_saveAs, &QPushButton::clicked, this, &ArchiveWindow::OnSaveAsFile);
    connect(reload, &QPushButton::clicked, this, &ArchiveWindow::Reload);
    connect(m_compare, &QPushButton::clicked, this, &ArchiveWindow::OnCompare);
    // Hiding rather than closing keeps the window and its table for the next showing.
    connect(close, &QPushButton::clicked, this, &QDialog::hide);

    m_override = new QLabel(this);
    m_override->setAccessibleName(QStringLiteral("Действующий архив"));
    m_override->setWordWrap(true);
    m_override->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_override->setFocusPolicy(Qt::TabFocus);
    // Runs once here and again on each Reload, so the notice follows TERMIX_ARCHIVE as it stands
    // at each reading.
    UpdateOverrideNotice();

    m_status = new QLabel(this);
    m_status->setAccessibleName(QStringLiteral("Состояние архива"));
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Tab focus lets keyboard users reach the status and select its text.
    m_status->setFocusPolicy(Qt::TabFocus);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_open);
    buttons->addWidget(m_saveAs);
    buttons->addWidget(reload);
    buttons->addWidget(m_compare);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(settings);
    layout->addWidget(m_override);
    layout->addWidget(filter);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_status);

    // The keyboard goes through the window from top to bottom.
    const QWidget* const order[] = {m_location, m_addDownloads, m_override, m_filterText, m_fromOn,
                                    m_from,     m_toOn,         m_to,       m_table,      m_open,
                                    m_saveAs,   reload,         m_compare,  close,        m_status};
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));
    // With nothing selected yet, Open and Save are disabled, and so is Compare.
    UpdateButtons();
}

ArchiveWindow::~ArchiveWindow() = default;

QWidget* ArchiveWindow::BuildSettings() {
    auto* box = new QWidget(this);
    const ArchiveSettings stored = m_access.ReadSettings();
    // The field shows the stored location. TERMIX_ARCHIVE, when set, is shown in m_override
    // instead and leaves this text as it is.
    m_location = new QLineEdit(Q(stored.location), box);
    m_location->setAccessibleName(QStringLiteral("Расположение архива"));
    // The placeholder shows the place that applies while the field is empty.
    m_location->setPlaceholderText(
        Q(m_access.defaultPath.empty() ? DefaultArchivePath() : m_access.defaultPath));
    m_location->setToolTip(QStringLiteral("Путь к файлу архива или адрес "
                                          "postgresql://пользователь@сервер:порт/база"));
    auto* label = new QLabel(QStringLiteral("&Архив:"), box);
    label->setBuddy(m_location);
    m_addDownloads = new QCheckBox(QStringLiteral("&Добавлять загруженные записи"), box);
    m_addDownloads->setAccessibleName(QStringLiteral("Добавлять загруженные записи"));
    m_addDownloads->setChecked(stored.addDownloads);
    // editingFinished also fires when focus leaves the field with nothing changed, which is why
    // the text is compared with the stored location before anything is reopened.
    connect(m_location, &QLineEdit::editingFinished, this, [this] {
        const std::string typed = m_location->text().trimmed().toStdString();
        // A password typed here is neither kept nor left on the screen.
        const std::string kept = LocationToKeep(typed);
        if (kept != typed) {
            m_location->setText(Q(kept));
            // The flag carries the note to the next Reload's status. When nothing is reloaded, it
            // is shown at once below.
            m_passwordDropped = true;
        }
        if (kept != m_access.ReadSettings().location) {
            ChangeLocation();
        } else if (m_passwordDropped) {
            ShowStatus(QString::fromUtf8(kArchivePasswordNotKeptText));
            m_passwordDropped = false;
        }
    });
    // Writes the location field as it reads at that moment, together with the box.
    connect(m_addDownloads, &QCheckBox::toggled, this, &ArchiveWindow::StoreSettings);

    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label);
    row->addWidget(m_location, 1);
    row->addWidget(m_addDownloads);
    return box;
}

QWidget* ArchiveWindow::BuildFilter() {
    auto* box = new QWidget(this);
    m_filterText = new QLineEdit(box);
    m_filterText->setAccessibleName(QStringLiteral("Найти логгер или место"));
    m_filterText->setPlaceholderText(QStringLiteral("логгер или место"));
    m_filterText->setClearButtonEnabled(true);
    auto* label = new QLabel(QStringLiteral("&Найти:"), box);
    label->setBuddy(m_filterText);
    m_fromOn = new QCheckBox(QStringLiteral("&с"), box);
    m_fromOn->setAccessibleName(QStringLiteral("Записи, идущие с даты"));
    m_from = MakeDateEdit(QStringLiteral("Первая дата"), box);
    m_toOn = new QCheckBox(QStringLiteral("&по"), box);
    m_toOn->setAccessibleName(QStringLiteral("Записи, начатые по дату"));
    m_to = MakeDateEdit(QStringLiteral("Последняя дата"), box);

    connect(m_filterText, &QLineEdit::textChanged, this, &ArchiveWindow::ApplyFilter);
    // Each checkbox enables its own date edit. Toggling it or changing its date both refilter the
    // table.
    for (auto [on, date] : {std::pair{m_fromOn, m_from}, std::pair{m_toOn, m_to}}) {
        connect(on, &QCheckBox::toggled, date, &QWidget::setEnabled);
        connect(on, &QCheckBox::toggled, this, &ArchiveWindow::ApplyFilter);
        connect(date, &QDateEdit::dateChanged, this, &ArchiveWindow::ApplyFilter);
    }

    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label);
    row->addWidget(m_filterText, 1);
    row->addWidget(m_fromOn);
    row->addWidget(m_from);
    row->addWidget(m_toOn);
    row->addWidget(m_to);
    return box;
}

// The filter is applied by the model to the rows it already holds, so no archive is read here. A
// date bound is set only while its checkbox is ticked, and it is written in the form yyyy-MM-dd.
void ArchiveWindow::ApplyFilter() {
    RunViewFilter filter;
    filter.text = m_filterText->text().trimmed();
    if (m_fromOn->isChecked())
        filter.from = m_from->date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    if (m_toOn->isChecked())
        filter.to = m_to->date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    m_model->SetFilter(std::move(filter));
}

void ArchiveWindow::StoreSettings() {
    m_access.WriteSettings(
        {m_location->text().trimmed().toStdString(), m_addDownloads->isChecked()});
}

// Empty or unparseable text is stored as typed, and Reload reports what comes of it. Only a
// parseable location is first probed by UseLocation.
void ArchiveWindow::ChangeLocation() {
    const std::string typed = m_location->text().trimmed().toStdString();
    if (typed.empty() || !ParseArchiveLocation(typed)) {
        // The default place is made by the first run added; a text that is no place is said
        // by the reading.
        StoreSettings();
        Reload();
        return;
    }
    UseLocation(typed, ArchiveOpenMode::OpenExisting);
}

// Probes the location on the background worker and stores it only if the answer allows. The opened
// archive goes out of scope inside the worker lambda; only its name and error come back in Tried.
void ArchiveWindow::UseLocation(const std::string& typed, ArchiveOpenMode mode) {
    struct Tried {
        std::string name;
        std::optional<ArchiveError> error;
    };
    const ArchiveLocation where = *ParseArchiveLocation(typed);
    ShowStatus(QStringLiteral("Чтение архива %1...").arg(Q(where.DisplayName())));
    m_work->Run<Tried>(
        [where, actor = m_access.Actor(), mode] {
            ArchiveResult<std::unique_ptr<Archive>> opened =
                Archive::Open(where, std::move(actor), mode);
            return Tried{where.DisplayName(), opened.error};
        },
        [this, typed, mode](Tried tried) {
            if (m_location->text().trimmed().toStdString() != typed)
                return; // typed on meanwhile: that text is what counts
            // A missing archive is offered for creation only on the first try. Answering Yes runs
            // UseLocation again with CreateIfMissing, so the question cannot come up a second
            // time.
            if (tried.error && tried.error->kind == ArchiveErrorKind::NoArchive &&
                mode == ArchiveOpenMode::OpenExisting) {
                const QString question =
                    QString::fromUtf8(kArchiveCreateQuestion).arg(Q(tried.name));
                if (m_boxes.Show(question.toStdString(), MessageIcon::Question,
                                 MessageButtons::YesNoDefaultNo) == MessageAnswer::Yes) {
                    UseLocation(typed, ArchiveOpenMode::CreateIfMissing);
                    return;
                }
                // On No, the field goes back to the stored location, so field and settings agree
                // again.
                m_location->setText(Q(m_access.ReadSettings().location));
                ShowStatus(Q(tried.error->message) + QStringLiteral(" Место архива не изменено."));
                return;
            }
            if (tried.error && mode == ArchiveOpenMode::CreateIfMissing) {
                m_location->setText(Q(m_access.ReadSettings().location));
                ShowStatus(Q(tried.error->message) + QStringLiteral(" Место архива не изменено."));
                return;
            }
            // A server that is down now may be the right place all the same.
            StoreSettings();
            // Reload goes through Location(), so the newly stored text takes effect unless
            // TERMIX_ARCHIVE overrides it.
            Reload();
        });
}

// Open and Save need a current run. Compare also needs a handler, no comparison already reading,
// and a selected-row count within kMinStudyRuns to kMaxStudyRuns inclusive.
void ArchiveWindow::UpdateButtons() {
    const bool any = CurrentRun() != nullptr;
    m_open->setEnabled(any);
    m_saveAs->setEnabled(any);
    const std::size_t selected = m_table->selectionModel()->selectedRows().size();
    m_compare->setEnabled(m_compareRuns && !m_comparing &&
                          selected >= static_cast<std::size_t>(kMinStudyRuns) &&
                          selected <= static_cast<std::size_t>(kMaxStudyRuns));
}

// Until a handler is set, UpdateButtons keeps Compare disabled.
void ArchiveWindow::SetCompareHandler(std::function<void(std::vector<RunLoad>)> handler) {
    m_compareRuns = std::move(handler);
    UpdateButtons();
}

void ArchiveWindow::ShowStatus(const QString& text) {
    m_status->setText(text);
}

QString ArchiveWindow::StatusText() const {
    return m_status->text();
}

QString ArchiveWindow::OverrideText() const {
    // A hidden notice yields an empty string, so callers see only a notice that is in force.
    return m_override->isHidden() ? QString() : m_override->text();
}

void ArchiveWindow::UpdateOverrideNotice() {
    const std::optional<std::string> chosen = m_access.Override();
    m_override->setHidden(!chosen);
    if (!chosen)
        return;
    const std::optional<ArchiveLocation> where = ParseArchiveLocation(*chosen);
    // A parsed override is named by its display name; unparseable text is shown raw, with its
    // password hidden.
    m_override->setText(QString::fromUtf8(kArchiveOverrideText)
                            .arg(Q(where ? where->DisplayName() : WithoutPassword(*chosen))));
}

// Opens on the calling thread, so StorePlace, OnOpen and OnSaveAsFile wait for the archive.
ArchiveResult<std::unique_ptr<Archive>> ArchiveWindow::OpenNow() const {
    return OpenArchiveAt(m_access.Location(), m_access.Actor());
}

void ArchiveWindow::Reload() {
    const ArchiveResult<ArchiveLocation> where = m_access.Location();
    const ArchiveActor actor = m_access.Actor();
    // Only the newest reading is shown.
    const int generation = ++m_generation;
    m_loading = true;
    UpdateOverrideNotice();
    ShowStatus(where.Ok() ? QStringLiteral("Чтение архива %1...").arg(Q(where.value->DisplayName()))
                          : Q(where.error->message));
    m_work->Run<Listing>(
        [where, actor] {
            Listing listing;
            ArchiveResult<std::unique_ptr<Archive>> opened = OpenArchiveAt(where, actor);
            if (!opened.Ok()) {
                listing.error = opened.error->message;
                return listing;
            }
            // opened.value is an optional holding a unique_ptr, hence the two dereferences.
            Archive& archive = **opened.value;
            listing.archiveName = archive.DisplayName();
            listing.staleView = archive.StaleViewWarning();
            // An empty RunFilter asks for every run; narrowing is left to the model's own filter.
            ArchiveResult<std::vector<ArchivedRun>> runs = archive.List(RunFilter{});
            if (runs.Ok())
                listing.runs = std::move(*runs.value);
            else
                listing.error = runs.error->message;
            return listing;
        },
        [this, generation](Listing listing) {
            if (generation != m_generation)
                return;
            m_loading = false;
            // The password note is shown once, in front of the result, and then cleared.
            const QString note = m_passwordDropped
                                     ? QString::fromUtf8(kArchivePasswordNotKeptText) + ' '
                                     : QString();
            m_passwordDropped = false;
            if (listing.error) {
                // What cannot be read now is not shown as if it were there.
                m_model->SetRuns({});
                ShowStatus(note + Q(*listing.error));
            } else {
                const int count = static_cast<int>(listing.runs.size());
                m_model->SetRuns(std::move(listing.runs));
                QString status = note + QStringLiteral("Архив %1. Записей: %2.")
                                            .arg(Q(listing.archiveName), QString::number(count));
                if (listing.staleView)
                    status += QStringLiteral(" ") + Q(*listing.staleView);
                ShowStatus(status);
            }
            // Emitted after failures as well as successes, but never for a result dropped as
            // stale.
            emit Reloaded();
        });
}

// Prefers the current row when it is selected. Otherwise it takes the first entry of selectedRows,
// which follows selection order, not necessarily the top row. It returns nullptr when nothing is
// selected. The table shows m_model directly, so view rows are model rows.
const ArchivedRun* ArchiveWindow::CurrentRun() const {
    const QItemSelectionModel* selection = m_table->selectionModel();
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && selection->isRowSelected(current.row()))
        return m_model->RunAt(current.row());
    const QModelIndexList rows = selection->selectedRows();
    return rows.isEmpty() ? nullptr : m_model->RunAt(rows.front().row());
}

std::vector<std::int64_t> ArchiveWindow::SelectedRunIds() const {
    QModelIndexList rows = m_table->selectionModel()->selectedRows();
    // Sorted by row, so the ids follow the table's order, not the order in which rows were
    // clicked.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<std::int64_t> ids;
    for (const QModelIndex& index : rows) {
        if (const ArchivedRun* run = m_model->RunAt(index.row()))
            ids.push_back(run->id);
    }
    return ids;
}

bool ArchiveWindow::StorePlace(const ArchivedRun& run, const std::string& place) {
    // Each edit opens the archive anew, on the calling thread. A failed open or a failed SetPlace
    // is reported in the status and returns false.
    ArchiveResult<std::unique_ptr<Archive>> opened = OpenNow();
    std::optional<ArchiveError> error = opened.error;
    if (opened.Ok()) {
        const ArchiveResult<ArchiveDone> done = (*opened.value)->SetPlace(run.id, place);
        error = done.error;
    }
    if (error) {
        ShowStatus(Q(error->message));
        return false;
    }
    ShowStatus(QStringLiteral("Место записи №%1 сохранено.").arg(run.id));
    return true;
}

void ArchiveWindow::OnOpen() {
    const ArchivedRun* current = CurrentRun();
    if (current == nullptr)
        return;
    // Copied, so the rest works from its own value rather than a pointer into the model's rows.
    const ArchivedRun run = *current;
    ArchiveResult<std::unique_ptr<Archive>> opened = OpenNow();
    if (!opened.Ok()) {
        ShowStatus(Q(opened.error->message));
        return;
    }
    const ArchiveResult<std::vector<std::uint8_t>> bytes = (*opened.value)->Bytes(run.id);
    if (!bytes.Ok()) {
        ShowStatus(Q(bytes.error->message));
        return;
    }
    const std::vector<std::uint8_t>& data = *bytes.value;
    // ReadRecording reads a stream, so the fetched bytes are wrapped in one.
    std::istringstream in(std::string(data.begin(), data.end()));
    const RecordingReadResult read = ReadRecording(in);
    if (read.status != RecordingReadStatus::Ok) {
        ShowStatus(QStringLiteral("Запись №%1 архива %2 не читается как запись логгера.")
                       .arg(run.id)
                       .arg(Q((*opened.value)->DisplayName())));
        return;
    }
    // Without an openRun handler the recording is read and then dropped, but the status still
    // reports it as opened.
    if (m_openRun)
        m_openRun(run, read.recording);
    ShowStatus(QStringLiteral("Запись №%1 открыта.").arg(run.id));
}

void ArchiveWindow::OnSaveAsFile() {
    const ArchivedRun* current = CurrentRun();
    if (current == nullptr)
        return;
    const ArchivedRun run = *current;
    ArchiveResult<std::unique_ptr<Archive>> opened = OpenNow();
    if (!opened.Ok()) {
        ShowStatus(Q(opened.error->message));
        return;
    }
    Archive& archive = **opened.value;
    // The bytes are fetched before the save dialog appears, so a run that cannot be read is
    // reported without asking for a path.
    const ArchiveResult<std::vector<std::uint8_t>> bytes = archive.Bytes(run.id);
    if (!bytes.Ok()) {
        ShowStatus(Q(bytes.error->message));
        return;
    }

    const QString chosen = m_saveDialog.AskSavePath(this);
    if (chosen.isEmpty())
        return;
    const std::string typed = chosen.toStdString();
    // RecordingPathFor may add ".rec0". For example, typing "trip" gives "trip.rec0"; the dialog
    // only checked "trip", so an existing "trip.rec0" is asked about here.
    const std::string path = RecordingPathFor(typed);
    // With an error_code, exists() does not throw. If it cannot tell, it returns false, and the
    // file is then written without asking.
    std::error_code ec;
    // The file dialog asked about the name as typed, not about the one with ".rec0" added.
    if (path != typed && std::filesystem::exists(path, ec)) {
        const QString question = QString::fromUtf8(kDownloadReplaceQuestion)
                                     .arg(Q(std::filesystem::path(path).filename().string()));
        if (m_boxes.Show(question.toStdString(), MessageIcon::Question, MessageButtons::YesNo) !=
            MessageAnswer::Yes)
            return;
    }
    const std::vector<std::uint8_t>& data = *bytes.value;
    const FileWriteResult written = WriteFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    if (!written.Ok()) {
        m_boxes.Show(FileWriteMessage(written, path), MessageIcon::Warning, MessageButtons::Ok);
        return;
    }
    // The file is noted only after it has been written. A failed note does not undo the write; the
    // status then reports both facts.
    const ArchiveResult<ArchiveDone> noted = archive.Note(ArchiveEventKind::Restored, run.id, path);
    if (!noted.Ok()) {
        ShowStatus(QStringLiteral("Запись №%1 сохранена в файл %2, но журнал архива её не "
                                  "отметил: %3")
                       .arg(run.id)
                       .arg(Q(path), Q(noted.error->message)));
        return;
    }
    ShowStatus(QStringLiteral("Запись №%1 сохранена в файл %2.").arg(run.id).arg(Q(path)));
}

// The id and place of each run are taken from the model here, on the GUI thread, so the worker
// never reads the model. The list follows SelectedRunIds' row order. The handler and count are
// checked again here before anything is read.
void ArchiveWindow::OnCompare() {
    struct Chosen {
        std::int64_t id;
        std::string place;
    };
    std::vector<Chosen> chosen;
    for (const std::int64_t id : SelectedRunIds()) {
        for (int row = 0; row < m_model->rowCount(); ++row) {
            if (const ArchivedRun* run = m_model->RunAt(row); run != nullptr && run->id == id)
                chosen.push_back({id, run->place});
        }
    }
    if (!m_compareRuns || chosen.size() < static_cast<std::size_t>(kMinStudyRuns) ||
        chosen.size() > static_cast<std::size_t>(kMaxStudyRuns))
        return;
    struct Fetched {
        std::vector<RunLoad> runs;
        std::optional<std::string> error;
    };
    // Until the result arrives, UpdateButtons keeps Compare disabled, so only one comparison reads
    // at a time.
    m_comparing = true;
    UpdateButtons();
    ShowStatus(QStringLiteral("Чтение записей для сравнения: %1...").arg(chosen.size()));
    m_work->Run<Fetched>(
        [where = m_access.Location(), actor = m_access.Actor(), chosen] {
            Fetched fetched;
            ArchiveResult<std::unique_ptr<Archive>> opened = OpenArchiveAt(where, actor);
            if (!opened.Ok()) {
                fetched.error = opened.error->message;
                return fetched;
            }
            // Each run that cannot be read becomes a RunFailure in its place while the rest go on;
            // only a failed open stops the whole comparison.
            for (const Chosen& run : chosen) {
                const std::string label = RunSourceLabel(ArchiveRunSource{run.id});
                const ArchiveResult<std::vector<std::uint8_t>> bytes =
                    (*opened.value)->Bytes(run.id);
                if (bytes.Ok())
                    fetched.runs.push_back(LoadRunBytes(label, *bytes.value, run.place));
                else
                    fetched.runs.push_back(RunFailure{label, bytes.error->message});
            }
            return fetched;
        },
        [this](Fetched fetched) {
            // m_comparing is cleared whether the reading failed or not, and CompareRead is emitted
            // in both cases.
            m_comparing = false;
            UpdateButtons();
            if (fetched.error) {
                ShowStatus(Q(*fetched.error));
            } else {
                ShowStatus(QStringLiteral("Записи сравниваются: %1.").arg(fetched.runs.size()));
                if (m_compareRuns)
                    m_compareRuns(std::move(fetched.runs));
            }
            emit CompareRead();
        });
}
