// SPDX-License-Identifier: GPL-3.0-or-later
#include "compareui/CompareWindow.h"

#include "compareui/CompareOutputs.h"
#include "compareui/OverlayChartWidget.h"
#include "compareui/StudyTableModel.h"
#include "compareui/StudyTableText.h"
#include "platform/AtomicFile.h"
#include "platform/CivilTime.h"
#include "platform/MessageBoxes.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <filesystem>

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The accessible name is passed separately, so screen readers get the text without the & mnemonic
// marker.
QPushButton* MakeButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setAccessibleName(name);
    // Enter belongs to the field or table it is pressed in.
    button->setAutoDefault(false);
    return button;
}

// Notes are selectable and take Tab focus, so their text can be reached and copied from the
// keyboard.
QLabel* MakeNote(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAccessibleName(name);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setFocusPolicy(Qt::TabFocus);
    return label;
}

constexpr const char* kReadoutHint =
    "Наведите указатель на график (или нажмите стрелку на нём), чтобы прочитать значения.";

} // namespace

// Failed loads are set aside for the notes, and only loaded runs feed MakeStudy. Every widget that
// ShowView touches is created before Rebuild, which therefore comes last.
CompareWindow::CompareWindow(std::vector<RunLoad> runs, CompareWindowServices services,
                             QWidget* parent)
    : QDialog(parent), m_boxes(services.boxes), m_saveDialog(services.saveDialog),
      m_clock(services.clock), m_saved(std::move(services.saved)) {
    setWindowTitle(QStringLiteral("Сравнение записей"));
    setModal(false);
    // Qt deletes the window when it closes, so a caller must not use its pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    // A window of its own beside the main one, with the window system's full frame.
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    for (RunLoad& run : runs) {
        if (auto* loaded = std::get_if<LoadedRun>(&run))
            m_loaded.push_back(std::move(*loaded));
        else
            m_readFailures.push_back(std::get<RunFailure>(std::move(run)));
    }

    QWidget* options = BuildOptions();
    m_notes = MakeNote(QStringLiteral("Замечания к сравнению"), this);
    m_chart = new OverlayChartWidget(this);
    m_readout = MakeNote(QStringLiteral("Показания под курсором"), this);

    m_zoomOut = MakeButton(QStringLiteral("&Уменьшить"), QStringLiteral("Уменьшить"), this);
    m_viewAll =
        MakeButton(QStringLiteral("График &целиком"), QStringLiteral("График целиком"), this);
    connect(m_zoomOut, &QPushButton::clicked, this, &CompareWindow::ZoomOut);
    connect(m_viewAll, &QPushButton::clicked, this, &CompareWindow::ViewAll);

    m_model = new StudyTableModel(this);
    // Ticking a row in the table goes through the same SetRunShown as a legend click, so both stay
    // in step.
    m_model->SetShownHandler([this](int run, bool shown) { SetRunShown(run, shown); });
    m_table = new QTableView(this);
    m_table->setModel(m_model);
    m_table->setAccessibleName(QStringLiteral("Таблица сравнения"));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setTabKeyNavigation(false);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->setMinimumHeight(160);
    m_spread = MakeNote(QStringLiteral("Разброс исследования"), this);
    QWidget* buttons = BuildButtons();
    m_status = MakeNote(QStringLiteral("Состояние сравнения"), this);

    connect(m_chart, &OverlayChartWidget::Zoomed, this, [this](const ChartWindow& window) {
        // Each zoom is pushed so that ZoomOut can step back to the previous window.
        m_zoom.Push(window);
        ShowView();
    });
    connect(m_chart, &OverlayChartWidget::LegendClicked, this, [this](int run) {
        // A legend click flips the run between hidden and shown. An index beyond hidden reads as
        // shown, and SetRunShown then ignores it.
        const bool hidden = run < static_cast<int>(m_view.hidden.size()) &&
                            m_view.hidden[static_cast<std::size_t>(run)];
        SetRunShown(run, hidden);
    });
    connect(m_chart, &OverlayChartWidget::CursorMoved, this, &CompareWindow::UpdateReadout);

    auto* zoomRow = new QHBoxLayout;
    zoomRow->addWidget(m_zoomOut);
    zoomRow->addWidget(m_viewAll);
    zoomRow->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(options);
    layout->addWidget(m_notes);
    layout->addWidget(m_chart, 3);
    layout->addWidget(m_readout);
    layout->addLayout(zoomRow);
    layout->addWidget(m_table, 2);
    layout->addWidget(m_spread);
    layout->addWidget(buttons);
    layout->addWidget(m_status);

    // The keyboard goes through the window from top to bottom.
    std::vector<QWidget*> order{m_align,   m_low,     m_high,    m_apply, m_notes, m_chart,
                                m_zoomOut, m_viewAll, m_readout, m_table, m_spread};
    // The save buttons end with Close, so Close falls in the order just before the status note.
    order.insert(order.end(), m_saveButtons.begin(), m_saveButtons.end());
    order.push_back(m_status);
    // Chaining each neighbouring pair sets the whole order.
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    Rebuild();
    resize(1100, 820);
}

CompareWindow::~CompareWindow() = default;

QWidget* CompareWindow::BuildOptions() {
    auto* box = new QWidget(this);
    m_align = new QCheckBox(QStringLiteral("&Выровнять начала"), box);
    m_align->setAccessibleName(QStringLiteral("Выровнять начала"));
    m_align->setToolTip(QStringLiteral("Каждая запись — от своего первого значения"));
    // Toggling alignment rebuilds the study, which also resets the zoom.
    connect(m_align, &QCheckBox::toggled, this, [this](bool on) {
        m_options.alignStarts = on;
        Rebuild();
    });

    m_low = new QLineEdit(box);
    m_low->setAccessibleName(QStringLiteral("Нижняя граница"));
    m_low->setPlaceholderText(QStringLiteral("своя у записей"));
    auto* lowLabel = new QLabel(QStringLiteral("&Нижняя граница:"), box);
    lowLabel->setBuddy(m_low);
    m_high = new QLineEdit(box);
    m_high->setAccessibleName(QStringLiteral("Верхняя граница"));
    m_high->setPlaceholderText(QStringLiteral("своя у записей"));
    auto* highLabel = new QLabel(QStringLiteral("В&ерхняя граница:"), box);
    highLabel->setBuddy(m_high);
    m_apply = MakeButton(QStringLiteral("&Применить"), QStringLiteral("Применить"), box);
    connect(m_apply, &QPushButton::clicked, this, &CompareWindow::ApplyLimits);
    // Enter in either field applies both limits.
    for (QLineEdit* edit : {m_low, m_high})
        connect(edit, &QLineEdit::returnPressed, this, &CompareWindow::ApplyLimits);

    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_align);
    row->addSpacing(16);
    row->addWidget(lowLabel);
    row->addWidget(m_low);
    row->addWidget(highLabel);
    row->addWidget(m_high);
    row->addWidget(m_apply);
    row->addStretch(1);
    return box;
}

QWidget* CompareWindow::BuildButtons() {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    const struct {
        const char* text;
        const char* name;
        CompareOutput output;
    } saves[] = {
        {"Сохранить P&NG...", "Сохранить PNG", CompareOutput::Png},
        {"Сохранить P&DF...", "Сохранить PDF", CompareOutput::Pdf},
        {"Сохранить C&SV...", "Сохранить CSV", CompareOutput::Csv},
        {"&Отчёт исследования...", "Отчёт исследования", CompareOutput::Report},
    };
    for (const auto& save : saves) {
        QPushButton* button =
            MakeButton(QString::fromUtf8(save.text), QString::fromUtf8(save.name), box);
        const CompareOutput output = save.output;
        // output is copied into the lambda, so each button keeps its own kind.
        connect(button, &QPushButton::clicked, this, [this, output] { Save(output); });
        row->addWidget(button);
        m_saveButtons.push_back(button);
    }
    row->addStretch(1);
    QPushButton* close = MakeButton(QStringLiteral("&Закрыть"), QStringLiteral("Закрыть"), box);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    row->addWidget(close);
    // Close must stay the last entry: ShowView leaves the last button enabled while it disables
    // the saves.
    m_saveButtons.push_back(close);
    return box;
}

const StudyTable& CompareWindow::Table() const {
    // The table that ShowView last handed to the model.
    return m_model->Table();
}

void CompareWindow::Rebuild() {
    // The study is remade from the loaded runs and current options, and the zoom history restarts
    // at the whole study. With no runs the window is a default ChartWindow.
    StudyBuild build = MakeStudy(m_loaded, m_options);
    m_study = std::move(build.study);
    m_studyFailures = std::move(build.failures);
    m_unitNotes = std::move(build.notes);
    m_zoom.Reset(m_study.runs.empty() ? ChartWindow{} : WholeStudyWindow(m_study));
    // The same runs keep what the user hid; other runs start all shown.
    if (m_view.hidden.size() != m_study.runs.size())
        m_view.hidden.assign(m_study.runs.size(), false);
    // Notes come first, then the view, which reads the rebuilt study and zoom.
    UpdateNotes();
    ShowView();
}

// Every change of window or hidden runs ends here. Chart, table, spread, buttons and readout are
// all refreshed from m_study, m_zoom and m_view.
void CompareWindow::ShowView() {
    m_view.window = m_zoom.Current();
    const bool any = !m_study.runs.empty();
    m_chart->SetChart(any ? &m_study : nullptr, m_view);
    m_model->SetTable(any ? &m_study : nullptr,
                      any ? MakeStudyTable(m_study, m_view.window) : StudyTable{}, m_view.hidden);
    // The spread is read back from the model, so it matches the rows just set.
    m_spread->setText(any ? Q(StudySpreadText(m_study, m_model->Table())) : QString());
    // A depth above zero means there is a zoom to undo.
    m_zoomOut->setEnabled(m_zoom.Depth() > 0);
    m_viewAll->setEnabled(m_zoom.Depth() > 0);
    for (QPushButton* button : m_saveButtons) {
        // Every button but the last, Close, needs runs before it can save.
        if (button != m_saveButtons.back())
            button->setEnabled(any);
    }
    UpdateReadout();
}

void CompareWindow::UpdateReadout() {
    const std::optional<std::int64_t> sec = m_chart->CursorSec();
    // Without a cursor over the chart, or without runs, the hint stands in for values.
    if (!sec || m_study.runs.empty()) {
        m_readoutText = QString::fromUtf8(kReadoutHint);
        m_readout->setText(m_readoutText);
        return;
    }
    // m_readoutText keeps the multi-line text for ReadoutText; the label shows it folded.
    m_readoutText = Q(StudyReadoutText(m_study, ReadStudyAt(m_study, *sec, m_view.hidden)));
    // One paragraph under the chart however many runs: the time, then the runs by value.
    QStringList lines = m_readoutText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString time = lines.isEmpty() ? QString() : lines.takeFirst();
    // Example: "time\nA: 5.0\nB: --" shows as "time — A: 5.0; B: --".
    m_readout->setText(time + QStringLiteral(" — ") + lines.join(QStringLiteral("; ")));
}

void CompareWindow::UpdateNotes() {
    QStringList lines;
    // Read failures come before those from building the study, followed by the unit notes.
    std::vector<RunFailure> failures = m_readFailures;
    failures.insert(failures.end(), m_studyFailures.begin(), m_studyFailures.end());
    for (const RunFailure& failure : failures)
        lines << QStringLiteral("Не сравнивается %1: %2").arg(Q(failure.label), Q(failure.message));
    for (const std::string& note : m_unitNotes)
        lines << Q(note);
    // The limits note is added only when there are enough runs. The typed-limits error, if any,
    // always comes last.
    if (m_study.runs.size() < static_cast<std::size_t>(kMinStudyRuns))
        lines << QStringLiteral(
                     "Сравнивать не с чем: прочитано записей — %1, нужно не меньше двух.")
                     .arg(m_study.runs.size());
    else if (const std::string why = LimitsNoteText(m_study.limits); !why.empty())
        lines << Q(why);
    if (!m_limitsError.isEmpty())
        lines << m_limitsError;
    m_notes->setText(lines.join(QLatin1Char('\n')));
    // The notes take no room when there is nothing to say.
    m_notes->setVisible(!lines.isEmpty());
}

void CompareWindow::ZoomOut() {
    if (m_zoom.Back())
        ShowView();
}

void CompareWindow::ViewAll() {
    if (m_zoom.ViewAll())
        ShowView();
}

void CompareWindow::SetRunShown(int run, bool shown) {
    // Out-of-range runs and requests that change nothing are ignored, so repeated signals from the
    // table or legend don't redraw.
    if (run < 0 || run >= static_cast<int>(m_view.hidden.size()))
        return;
    if (m_view.hidden[static_cast<std::size_t>(run)] == !shown)
        return;
    m_view.hidden[static_cast<std::size_t>(run)] = !shown;
    ShowView();
}

bool CompareWindow::ApplyLimits() {
    // A parse error keeps the previous limits and study and shows only in the notes.
    const auto parsed = ParseTypedLimits(m_low->text().toStdString(), m_high->text().toStdString());
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        m_limitsError = Q(*error);
        UpdateNotes();
        return false;
    }
    const TypedLimits& typed = std::get<TypedLimits>(parsed);
    // Cleared before Rebuild, so the UpdateNotes it calls drops the old message.
    m_limitsError.clear();
    m_options.lowLimit = typed.low;
    m_options.highLimit = typed.high;
    // Back to the whole study, whose value range now takes the limits in.
    Rebuild();
    return true;
}

bool CompareWindow::Save(CompareOutput output) {
    // Returns false when there is nothing to save, the dialog is cancelled, an overwrite is
    // declined or writing fails.
    if (m_study.runs.empty())
        return false;
    const QString chosen = m_saveDialog.AskSavePath(this, output);
    if (chosen.isEmpty())
        return false;
    const std::string typed = chosen.toStdString();
    const std::string path = CompareOutputPath(typed, output);
    std::error_code ec;
    // The file dialog asked about the name as typed, not about the one with the extension.
    if (path != typed && std::filesystem::exists(path, ec)) {
        const QString question = QStringLiteral("Файл %1 уже существует. Заменить его?")
                                     .arg(Q(std::filesystem::path(path).filename().string()));
        if (m_boxes.Show(question.toStdString(), MessageIcon::Question, MessageButtons::YesNo) !=
            MessageAnswer::Yes)
            return false;
    }
    // The bytes come from the current view, so the file covers the window on screen. m_clock
    // supplies the report's time of making.
    const std::string bytes = CompareOutputBytes(output, m_study, m_view, m_clock.Now());
    const FileWriteResult written = WriteFileAtomically(path, bytes);
    if (!written.Ok()) {
        // On failure the message box reports it, and m_saved is not called.
        m_boxes.Show(FileWriteMessage(written, path), MessageIcon::Warning, MessageButtons::Ok);
        return false;
    }
    ShowStatus(QStringLiteral("Сохранено в файл %1.").arg(QDir::toNativeSeparators(Q(path))));
    // The optional callback gets the absolute, normalised path followed by CompareOutputFormat's
    // words in parentheses.
    if (m_saved)
        m_saved(m_study, std::filesystem::absolute(path, ec).lexically_normal().string() + " (" +
                             CompareOutputFormat(output) + ")");
    return true;
}

void CompareWindow::ShowStatus(const QString& text) {
    m_status->setText(text);
}

// Returns the multi-line form from StudyReadoutText, not the folded label text.
QString CompareWindow::ReadoutText() const {
    return m_readoutText;
}

QString CompareWindow::NotesText() const {
    return m_notes->text();
}

QString CompareWindow::SpreadText() const {
    return m_spread->text();
}

QString CompareWindow::StatusText() const {
    return m_status->text();
}
