// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainFrame.h"

#include "app/FrameGeometry.h"
#include "app/LockKeys.h"
#include "app/ToolbarImages.h"
#include "chart/DataLoggerView.h"
#include "platform/CommandIds.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>

namespace {

// Prompt (status bar) and tooltip of the commands that have them.
struct CommandStrings {
    int commandId;
    const char* prompt;
    const char* tip;
};

// MakeAction looks commands up here by id, so a command without an entry gets no status prompt or
// tooltip; the texts are UTF-8 and read with fromUtf8.
constexpr CommandStrings kCommandStrings[] = {
    {ID_DOWNLOAD_DATA, "Загрузка данных из логгера", "Загрузить данные"},
    {ID_LOGGER_SETUP, "Настройки логгера", "Настройки логгера"},
    {ID_FILE_OPEN, "Открыть сохраненный документ", "Открыть"},
    {ID_SAVE_AS, "Сохранить как рисунок BMP или таблицу XLS (Microsoft Excel) ", "Сохранить как"},
    {ID_FILE_PRINT, "Напечатать текущий документ", "Печать"},
    {ID_VIEW_ALL, "График целиком", "График целиком"},
    {ID_VIEW_STATISTICS,
     "Статистика показанных значений: минимум, максимум, средняя кинетическая температура, "
     "выходы за границы",
     "Статистика"},
    {ID_ARCHIVE_ADD, "Добавить открытую запись в архив", "Добавить в архив"},
    {ID_ARCHIVE_WINDOW, "Записи архива: поиск, открытие, сохранение в файл", "Архив"},
    {ID_COMPARE_FILES, "Несколько записей на одном графике: горячие и холодные точки, отчёт",
     "Сравнить записи"},
    {ID_ZOOM_OUT, "Уменишить", "Уменишить"},
    {ID_ZOOM_IN, "Увеличить", "Увеличить"},
};

// The message pane's text at start; F1 maps to ID_HELP_FINDER in AcceleratorTable.
constexpr const char* kIdleMessage = "Нажмите F1, чтобы открыть справку";

// The checkable chart options that SetView routes to the view's OnViewCommand; zoom-out and
// view-all get their own handlers there.
bool IsViewCommand(int id) {
    switch (id) {
    case ID_SHOW_TEMPERATURE:
    case ID_SHOW_LOW_ALARM:
    case ID_SHOW_HIGH_ALARM:
    case ID_BACK_BLACK:
    case ID_BACK_WHITE:
    case ID_BACK_BLACK_RED:
    case ID_BACK_BLACK_BLUE:
    case ID_GRID_X:
    case ID_GRID_Y:
    case ID_POINT_MARKERS:
        return true;
    default:
        return false;
    }
}

// Drag-enter and drop both use this, so a drag is accepted exactly when a drop would yield a path;
// only the first local file counts, and null data, a drag without URLs or one with only remote
// URLs gives an empty string.
QString LocalFileOf(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

} // namespace

// Built once on the first call and then shared; each pair becomes a hidden window-wide action, so
// two keys may run one command (Ctrl+Z and Alt+Backspace both undo).
const std::vector<Accelerator>& AcceleratorTable() {
    static const std::vector<Accelerator> table{
        {QKeySequence(Qt::CTRL | Qt::Key_N), ID_FILE_NEW},
        {QKeySequence(Qt::CTRL | Qt::Key_O), ID_FILE_OPEN},
        {QKeySequence(Qt::CTRL | Qt::Key_S), ID_FILE_SAVE},
        {QKeySequence(Qt::CTRL | Qt::Key_P), ID_FILE_PRINT},
        {QKeySequence(Qt::CTRL | Qt::Key_Z), ID_EDIT_UNDO},
        {QKeySequence(Qt::ALT | Qt::Key_Backspace), ID_EDIT_UNDO},
        {QKeySequence(Qt::CTRL | Qt::Key_X), ID_EDIT_CUT},
        {QKeySequence(Qt::SHIFT | Qt::Key_Delete), ID_EDIT_CUT},
        {QKeySequence(Qt::CTRL | Qt::Key_C), ID_EDIT_COPY},
        {QKeySequence(Qt::CTRL | Qt::Key_Insert), ID_EDIT_COPY},
        {QKeySequence(Qt::CTRL | Qt::Key_V), ID_EDIT_PASTE},
        {QKeySequence(Qt::SHIFT | Qt::Key_Insert), ID_EDIT_PASTE},
        {QKeySequence(Qt::Key_F6), ID_NEXT_PANE},
        {QKeySequence(Qt::SHIFT | Qt::Key_F6), ID_PREV_PANE},
        // The status bar promises help on F1.
        {QKeySequence(Qt::Key_F1), ID_HELP_FINDER},
    };
    return table;
}

// BuildToolBar pairs the i-th command with the i-th icon from MakeButtonIcons, so reordering this
// list changes which icon each button shows.
const std::vector<int>& ToolbarCommands() {
    static const std::vector<int> commands{ID_DOWNLOAD_DATA, ID_LOGGER_SETUP, ID_FILE_OPEN,
                                           ID_SAVE_AS,       ID_FILE_PRINT,   ID_VIEW_ALL,
                                           ID_ZOOM_OUT};
    return commands;
}

CMainFrame::CMainFrame(QSize screenSize, QWidget* parent) : QMainWindow(parent) {
    // The title never follows the document by itself; the application and the view set it.
    setWindowTitle(QString());
    const FrameRect r = StartFrameRect(screenSize.width(), screenSize.height());
    move(r.left, r.top);
    resize(r.width, r.height);
    setAcceptDrops(true);

    // Order matters: BuildToolBar looks the menu actions up with at(), so BuildMenus must fill
    // m_actions first, and the toggle handlers and UpdateCommandStates below read m_toolBar.
    BuildMenus();
    BuildAccelerators();
    BuildToolBar();
    BuildStatusBar();

    // Each toggle flips visibility from the current hidden state; RunCommand then calls
    // UpdateCommandStates, which moves the check mark to match. Setting a handler is what enables
    // these actions.
    SetCommandHandler(ID_VIEW_TOOLBAR, [this] { m_toolBar->setVisible(m_toolBar->isHidden()); });
    SetCommandHandler(ID_VIEW_STATUS_BAR,
                      [this] { statusBar()->setVisible(statusBar()->isHidden()); });
    SetCommandHandler(ID_APP_EXIT, [this] { close(); });
    // No view exists yet, so only the toolbar and status-bar check marks are set here.
    UpdateCommandStates();
}

CMainFrame::~CMainFrame() = default;

// Each command's action is tagged with its id in the "commandId" property and stored in m_actions
// under it; triggering goes through RunCommand, so the handler map, not the action, decides what
// runs and whether anything does.
QAction* CMainFrame::MakeAction(int commandId, const QString& text) {
    auto* action = new QAction(text, this);
    action->setProperty("commandId", commandId);
    action->setIconVisibleInMenu(false);
    // Disabled until someone handles it.
    action->setEnabled(false);
    // The loop does not stop at a match; with one entry per id, that entry's texts are used.
    for (const CommandStrings& s : kCommandStrings) {
        if (s.commandId == commandId) {
            action->setStatusTip(QString::fromUtf8(s.prompt));
            action->setToolTip(QString::fromUtf8(s.tip));
        }
    }
    connect(action, &QAction::triggered, this, [this, commandId] { RunCommand(commandId); });
    m_actions[commandId] = action;
    return action;
}

void CMainFrame::BuildMenus() {
    QMenuBar* bar = menuBar();
    const auto add = [this](QMenu* menu, int id, const char* text) {
        menu->addAction(MakeAction(id, QString::fromUtf8(text)));
    };

    // Kept, since SetRecentFiles later inserts the recent entries into this menu.
    m_fileMenu = bar->addMenu(QStringLiteral("&Файл"));
    add(m_fileMenu, ID_FILE_OPEN, "&Открыть...\tCtrl+O");
    add(m_fileMenu, ID_SAVE_AS, "&Сохранить как...\tCtrl+S");
    m_fileMenu->addSeparator();
    add(m_fileMenu, ID_FILE_PRINT, "&Печать...\tCtrl+P");
    add(m_fileMenu, ID_FILE_PRINT_PREVIEW, "Предварительный просмотр");
    // The first letter is a Latin H.
    add(m_fileMenu, ID_FILE_PRINT_SETUP, "H&астройка печати...");
    m_fileMenu->addSeparator();
    // A placeholder that never gets a handler, so it stays disabled; SetRecentFiles inserts the
    // real entries above it and shows it only while the list is empty.
    add(m_fileMenu, ID_FILE_MRU_FILE1, "Последние файлы");
    m_recentPlaceholder = m_actions[ID_FILE_MRU_FILE1];
    m_fileMenu->addSeparator();
    add(m_fileMenu, ID_APP_EXIT, "В&ыход");
    m_fileMenu->addSeparator();
    add(m_fileMenu, ID_ARCHIVE_ADD, "&Добавить в архив");
    add(m_fileMenu, ID_ARCHIVE_WINDOW, "Ар&хив...");
    add(m_fileMenu, ID_COMPARE_FILES, "Сравнить &записи...");

    QMenu* view = bar->addMenu(QStringLiteral("&Просмотр"));
    add(view, ID_VIEW_TOOLBAR, "&Панель инструментов");
    add(view, ID_VIEW_STATUS_BAR, "&Панель состояния");
    view->addSeparator();
    add(view, ID_ZOOM_OUT, "&Уменишить");
    add(view, ID_ZOOM_IN, "Увеличить");
    add(view, ID_VIEW_ALL, "График &целиком");
    view->addSeparator();
    QMenu* lines = view->addMenu(QStringLiteral("Показывать линии"));
    add(lines, ID_SHOW_TEMPERATURE, "Температура");
    add(lines, ID_SHOW_LOW_ALARM, "Нижняя аварийная граница температуры");
    add(lines, ID_SHOW_HIGH_ALARM, "Верхняя аварийная граница относительной влажности");
    QMenu* back = view->addMenu(QStringLiteral("Фон"));
    add(back, ID_BACK_BLACK, "Полностью черный");
    add(back, ID_BACK_WHITE, "Полностью белый");
    add(back, ID_BACK_BLACK_RED, "Черный и красный");
    add(back, ID_BACK_BLACK_BLUE, "Черный и синий");
    QMenu* grid = view->addMenu(QStringLiteral("Линии сетки"));
    add(grid, ID_GRID_X, "Ось Х"); // Cyrillic Ha
    add(grid, ID_GRID_Y, "Ось Y"); // Latin Y
    add(view, ID_POINT_MARKERS, "Точки измерения на графике");
    view->addSeparator();
    add(view, ID_VIEW_STATISTICS, "&Статистика...");

    QMenu* link = bar->addMenu(QStringLiteral("&Связь"));
    add(link, ID_LOGGER_SETUP, "&Настройки логгера...");
    add(link, ID_DOWNLOAD_DATA, "&Загрузить данные...");

    QMenu* help = bar->addMenu(QStringLiteral("&Помощь"));
    add(help, ID_HELP_FINDER, "&Справка...");
    add(help, ID_APP_ABOUT, "&О программе \"Конфигуратор ВЕЛТА Термикс-Т\"...");

    // These show check marks; the toolbar and status-bar ones follow the bars' visibility and the
    // rest follow the view's IsCommandChecked in UpdateCommandStates.
    for (int id : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_SHOW_TEMPERATURE, ID_SHOW_LOW_ALARM,
                   ID_SHOW_HIGH_ALARM, ID_BACK_BLACK, ID_BACK_WHITE, ID_BACK_BLACK_RED,
                   ID_BACK_BLACK_BLUE, ID_GRID_X, ID_GRID_Y, ID_POINT_MARKERS})
        m_actions[id]->setCheckable(true);
    // The marks shown before a view exists; once a view is set, its IsCommandChecked answers
    // replace them at each update.
    for (int id :
         {ID_SHOW_TEMPERATURE, ID_SHOW_LOW_ALARM, ID_SHOW_HIGH_ALARM, ID_GRID_X, ID_GRID_Y})
        m_actions[id]->setChecked(true);

    // findChildren searches recursively, so the submenus are refreshed too, just before any of
    // them opens.
    for (QMenu* menu : bar->findChildren<QMenu*>())
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
}

void CMainFrame::BuildAccelerators() {
    for (const Accelerator& a : AcceleratorTable()) {
        // A separate hidden action per key, never disabled: the key runs RunCommand even while an
        // enabler has greyed the menu item, and a key whose command has no handler does nothing.
        auto* shortcut = new QAction(this);
        shortcut->setShortcut(a.keys);
        // WindowShortcut: the keys work only while this window is active.
        shortcut->setShortcutContext(Qt::WindowShortcut);
        shortcut->setProperty("acceleratorFor", a.commandId);
        const int id = a.commandId;
        connect(shortcut, &QAction::triggered, this, [this, id] { RunCommand(id); });
        addAction(shortcut);
    }
}

void CMainFrame::BuildToolBar() {
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    // The bar is tagged with the command that toggles it, as the status bar is below.
    m_toolBar->setProperty("controlId", ID_VIEW_TOOLBAR);
    m_toolBar->setIconSize(QSize(kButtonWidth, kButtonHeight));
    m_toolBar->setMovable(true);
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    const std::vector<QIcon> icons = MakeButtonIcons();
    const std::vector<int>& commands = ToolbarCommands();
    for (std::size_t i = 0; i < commands.size(); ++i) {
        // at() throws when a toolbar command was never made in BuildMenus.
        QAction* action = m_actions.at(commands[i]);
        // With fewer icons than commands, the remaining buttons get no icon.
        if (i < icons.size())
            action->setIcon(icons[i]);
        m_toolBar->addAction(action);
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    setDockNestingEnabled(true);
}

void CMainFrame::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setProperty("controlId", ID_VIEW_STATUS_BAR);
    auto* message = new QLabel(QString::fromUtf8(kIdleMessage), bar);
    message->setObjectName(QStringLiteral("messagePane"));
    // Stretch 1 here against 2 for the notice pane, so the notice gets twice the spare width.
    bar->addWidget(message, 1);
    // Grey until a lock-key source says otherwise.
    for (const char* name : {"CAP", "NUM", "SCRL"}) {
        auto* pane = new QLabel(QString::fromLatin1(name), bar);
        pane->setObjectName(QString::fromLatin1(name));
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setAlignment(Qt::AlignCenter);
        // Every pane is as wide as the widest label "SCRL" plus 8 pixels, so none resizes when its
        // text is cleared.
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) + 8);
        bar->addPermanentWidget(pane);
        // Kept in CAP, NUM, SCRL order, which UpdateLockKeyPanes matches by index against its own
        // arrays.
        m_lockPanes.push_back(pane);
    }
    // Beside the message pane, so that no menu prompt hides it for good.
    m_notice = new QLabel(bar);
    m_notice->setObjectName(QStringLiteral("noticePane"));
    m_notice->setAccessibleName(QStringLiteral("Сообщение"));
    m_notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bar->addWidget(m_notice, 2);
    // No source is set yet, so this paints the unknown state.
    UpdateLockKeyPanes();
}

void CMainFrame::SetLockKeySource(std::unique_ptr<LockKeySource> source) {
    // Replaces and destroys any earlier source; a null source is accepted and leaves the panes in
    // the unknown state.
    m_lockKeys = std::move(source);
    if (m_lockKeys)
        m_lockKeys->OnChange([this] { UpdateLockKeyPanes(); });
    UpdateLockKeyPanes();
}

void CMainFrame::UpdateLockKeyPanes() {
    const std::optional<LockKeyState> state =
        m_lockKeys ? m_lockKeys->Read() : std::optional<LockKeyState>();
    // With no state every flag reads false.
    const bool on[] = {state && state->caps, state && state->num, state && state->scroll};
    const char* names[] = {"CAP", "NUM", "SCRL"};
    const char* keys[] = {"Caps Lock", "Num Lock", "Scroll Lock"};
    for (std::size_t i = 0; i < m_lockPanes.size(); ++i) {
        QLabel* pane = m_lockPanes[i];
        pane->setEnabled(state.has_value());
        // Unknown: the name is shown but the pane is disabled (grey); known: the name when on,
        // blank when off. E.g. Caps on and Num off give "CAP" and an empty NUM pane, both enabled.
        pane->setText(!state || on[i] ? QString::fromLatin1(names[i]) : QString());
        // The accessible name says the same in words, e.g. "Caps Lock: включен", so a screen
        // reader can tell off from unknown.
        const char* said = !state ? "неизвестно" : on[i] ? "включен" : "выключен";
        pane->setAccessibleName(
            QStringLiteral("%1: %2").arg(QString::fromLatin1(keys[i]), QString::fromUtf8(said)));
    }
}

// A key pressed while another program had the keyboard is seen on the way back.
void CMainFrame::changeEvent(QEvent* event) {
    // Only on gaining activation; losing it needs no refresh, and the base class still gets every
    // event.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        UpdateLockKeyPanes();
    QMainWindow::changeEvent(event);
}

void CMainFrame::ShowNotice(const QString& text) {
    m_notice->setText(text);
    // The tooltip repeats the text so all of it can be read when the pane is narrower than the
    // notice.
    m_notice->setToolTip(text);
}

QString CMainFrame::Notice() const {
    return m_notice->text();
}

void CMainFrame::SetView(CDataLoggerView* view) {
    // QMainWindow takes ownership of the central widget; the handlers below read m_view when they
    // run, not when they are set.
    m_view = view;
    setCentralWidget(view);
    // Only view commands that have a menu action get a handler, and so become enabled.
    for (const auto& [id, action] : m_actions) {
        if (IsViewCommand(id))
            SetCommandHandler(id, [this, id] { m_view->OnViewCommand(id); });
    }
    SetCommandHandler(ID_ZOOM_OUT, [this] { m_view->OnZoomOut(); });
    SetCommandHandler(ID_VIEW_ALL, [this] { m_view->OnViewAll(); });
    // With a view set, its check states are applied for the first time.
    UpdateCommandStates();
}

void CMainFrame::SetCommandEnabler(int commandId, std::function<bool()> enabled) {
    // Each UpdateCommandStates then asks it, overriding the enabling a handler gave; the id must
    // have an action, since UpdateCommandStates looks it up with at().
    m_enablers[commandId] = std::move(enabled);
    UpdateCommandStates();
}

void CMainFrame::SetCommandHandler(int commandId, std::function<void()> handler) {
    m_handlers[commandId] = std::move(handler);
    // Ids without a menu action, such as accelerator-only ones, keep just the handler.
    if (QAction* action = CommandAction(commandId))
        action->setEnabled(true);
}

bool CMainFrame::RunCommand(int commandId) {
    const auto it = m_handlers.find(commandId);
    // False with no handler, which is how accelerators for unbound commands fall silent.
    if (it == m_handlers.end())
        return false;
    // A copy: the handler may replace itself.
    const std::function<void()> handler = it->second;
    handler();
    // The handler may have changed what is shown or allowed, so the marks and enablers are
    // re-read.
    UpdateCommandStates();
    return true;
}

QAction* CMainFrame::CommandAction(int commandId) const {
    const auto it = m_actions.find(commandId);
    // Null for ids without a menu action, including the recent-file entries, which are never
    // stored in m_actions.
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::SetRecentFiles(const QStringList& paths, std::function<void(int)> chosen) {
    // Deleted later: this may run inside one of these actions' own signal.
    for (QAction* action : m_recentActions) {
        m_fileMenu->removeAction(action);
        action->deleteLater();
    }
    m_recentActions.clear();
    for (int i = 0; i < paths.size(); ++i) {
        QString shown = QDir::toNativeSeparators(paths[i]);
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // E.g. path "/data/a&b.bin" at i = 0 gives "&1 /data/a&&b.bin", shown as "1 /data/a&b.bin"
        // with 1 as its mnemonic; doubling the ampersand keeps the path from making one of its
        // own.
        auto* action = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown), this);
        // The id is only a tag: triggering calls chosen with the 0-based index and never goes
        // through RunCommand.
        action->setProperty("commandId", ID_FILE_MRU_FILE1 + i);
        connect(action, &QAction::triggered, this, [chosen, i] { chosen(i); });
        // Inserting before the placeholder keeps the entries in list order just above it.
        m_fileMenu->insertAction(m_recentPlaceholder, action);
        m_recentActions.push_back(action);
    }
    m_recentPlaceholder->setVisible(paths.isEmpty());
}

void CMainFrame::SetDropHandler(std::function<void(const QString&)> handler) {
    // Gets the first local file's path; with no handler set, a drop is still accepted and the
    // window activated, but the file is ignored.
    m_dropHandler = std::move(handler);
}

void CMainFrame::UpdateCommandStates() {
    // The bar marks are refreshed even before a view exists.
    m_actions.at(ID_VIEW_TOOLBAR)->setChecked(!m_toolBar->isHidden());
    m_actions.at(ID_VIEW_STATUS_BAR)->setChecked(!statusBar()->isHidden());
    if (m_view == nullptr)
        return;
    for (const auto& [id, action] : m_actions) {
        // An empty answer means the view does not own that command, and its mark is left alone.
        if (const std::optional<bool> checked = m_view->IsCommandChecked(id))
            action->setChecked(*checked);
    }
    // Enablers run last so they win over the enabling that SetCommandHandler gave; without a view
    // none of them runs.
    for (const auto& [id, enabled] : m_enablers)
        m_actions.at(id)->setEnabled(enabled());
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    // Without accepting here, Qt never calls dropEvent; drags carrying no local file, such as
    // plain text, are refused.
    if (!LocalFileOf(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    const QString path = LocalFileOf(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // The drag usually comes from another program's window, so this one is brought forward before
    // the file is opened.
    activateWindow();
    if (m_dropHandler)
        m_dropHandler(path);
}
