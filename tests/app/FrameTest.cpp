// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppFixture.h"
#include "app/LockKeys.h"
#include "app/MainFrame.h"
#include "chart/DataLoggerView.h"
#include "platform/CommandIds.h"
#include "platform/IniFile.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <set>

namespace {

// The menu bar as lines: "id text" for items, "-" for separators, "> title" opening a popup
// and "<" closing it.
void Describe(const QList<QAction*>& actions, QStringList& out) {
    // Recurses into each submenu, bracketing its items between "> title" and "<".
    for (QAction* action : actions) {
        // Separators are listed whether visible or not.
        if (action->isSeparator()) {
            out << QStringLiteral("-");
        } else if (QMenu* sub = action->menu()) {
            out << QStringLiteral("> ") + sub->title();
            Describe(sub->actions(), out);
            out << QStringLiteral("<");
        } else if (action->isVisible()) {
            // An action without the commandId property would show up as 0.
            out << QStringLiteral("%1 %2")
                       .arg(action->property("commandId").toInt())
                       .arg(action->text());
        }
    }
}

QString U(const char* s) {
    return QString::fromUtf8(s);
}

} // namespace

using FrameTest = AppFixture;

TEST_F(FrameTest, MenuBarHasEveryItemInOrderWithItsText) {
    ASSERT_TRUE(Start());
    QStringList menus;
    // Starts from the menu bar's top-level actions, each of which opens a popup.
    Describe(app->MainFrame()->menuBar()->actions(), menus);
    // Texts keep their '&' mnemonic markers and, after a tab, the shortcut shown. That shortcut
    // lives only in the text, since the accelerator test finds the actions' own shortcuts empty.
    const QStringList expected{
        U("> &Файл"),
        U("57601 &Открыть...\tCtrl+O"),
        U("32805 &Сохранить как...\tCtrl+S"),
        U("-"),
        U("57607 &Печать...\tCtrl+P"),
        U("57609 Предварительный просмотр"),
        U("57606 H&астройка печати..."),
        U("-"),
        U("57616 Последние файлы"),
        U("-"),
        U("57665 В&ыход"),
        U("-"), // what was added after the original menu
        U("33001 &Добавить в архив"),
        U("33002 Ар&хив..."),
        U("33003 Сравнить &записи..."),
        U("<"),
        U("> &Просмотр"),
        U("59392 &Панель инструментов"),
        U("59393 &Панель состояния"),
        U("-"),
        U("32788 &Уменишить"),
        U("32775 Увеличить"),
        U("32832 График &целиком"),
        U("-"),
        U("> Показывать линии"),
        U("32797 Температура"),
        U("32798 Нижняя аварийная граница температуры"),
        U("32799 Верхняя аварийная граница относительной влажности"),
        U("<"),
        U("> Фон"),
        U("32810 Полностью черный"),
        U("32811 Полностью белый"),
        U("32823 Черный и красный"),
        U("32824 Черный и синий"),
        U("<"),
        U("> Линии сетки"),
        U("32820 Ось Х"),
        U("32821 Ось Y"),
        U("<"),
        U("32822 Точки измерения на графике"),
        U("-"), // what was added after the original menu
        U("33000 &Статистика..."),
        U("<"),
        U("> &Связь"),
        U("32773 &Настройки логгера..."),
        U("32772 &Загрузить данные..."),
        U("<"),
        U("> &Помощь"),
        U("57670 &Справка..."),
        U("57664 &О программе \"Конфигуратор ВЕЛТА Термикс-Т\"..."),
        U("<"),
    };
    EXPECT_EQ(menus, expected);
    // The Latin H and the Cyrillic Ha are where they belong.
    EXPECT_EQ(app->MainFrame()->CommandAction(ID_FILE_PRINT_SETUP)->text().at(0), QChar(u'H'));
    EXPECT_EQ(app->MainFrame()->CommandAction(ID_GRID_X)->text().back(), QChar(0x0425));
}

TEST_F(FrameTest, CommandsWithoutAHandlerAreDisabledAndTheRestEnabled) {
    ASSERT_TRUE(Start());
    CMainFrame* frame = app->MainFrame();
    // Statistics and the archive's adding wait for a recording.
    const std::set<int> disabled{ID_ZOOM_IN, ID_FILE_MRU_FILE1, ID_VIEW_STATISTICS, ID_ARCHIVE_ADD};
    // Every action carrying a commandId is checked, wherever it sits. Actions without the
    // property, such as submenu entries, are skipped.
    for (QAction* action : frame->findChildren<QAction*>()) {
        const QVariant id = action->property("commandId");
        if (!id.isValid())
            continue;
        EXPECT_EQ(action->isEnabled(), !disabled.contains(id.toInt())) << id.toInt();
    }
    // RunCommand returns false for commands that have no handler.
    for (int id : {ID_ZOOM_IN, ID_FILE_MRU_FILE1})
        EXPECT_FALSE(frame->RunCommand(id)) << id;
}

TEST_F(FrameTest, InitialCheckMarksFollowTheViewSettings) {
    ASSERT_TRUE(Start());
    CMainFrame* frame = app->MainFrame();
    // The checked defaults when no settings file has been written.
    const std::set<int> checked{ID_VIEW_TOOLBAR,   ID_VIEW_STATUS_BAR, ID_SHOW_TEMPERATURE,
                                ID_SHOW_LOW_ALARM, ID_SHOW_HIGH_ALARM, ID_BACK_BLACK,
                                ID_GRID_X,         ID_GRID_Y};
    // All four background choices are listed, and only black is checked, so they behave as one
    // group.
    for (int id : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_SHOW_TEMPERATURE, ID_SHOW_LOW_ALARM,
                   ID_SHOW_HIGH_ALARM, ID_BACK_BLACK, ID_BACK_WHITE, ID_BACK_BLACK_RED,
                   ID_BACK_BLACK_BLUE, ID_GRID_X, ID_GRID_Y, ID_POINT_MARKERS}) {
        QAction* action = frame->CommandAction(id);
        EXPECT_TRUE(action->isCheckable()) << id;
        EXPECT_EQ(action->isChecked(), checked.contains(id)) << id;
    }
}

TEST_F(FrameTest, StoredSettingsDecideTheCheckMarks) {
    // Settings are written to loggerconfig.ini in the test folder before Start, so startup reads
    // them.
    IniFile ini(dir / "loggerconfig.ini");
    ini.WriteInt("VIEW CONFIG", "VIEWTEMP", 0);
    // A value of 2 checks the X grid, so any nonzero value counts as on.
    ini.WriteInt("VIEW CONFIG", "XGRIDENABLE", 2);
    // A value of 2 checks ID_BACK_BLACK_RED and unchecks the default black. The next test sees
    // white stored as 1.
    ini.WriteInt("VIEW CONFIG", "SELECTBACK", 2);
    ASSERT_TRUE(Start());
    CMainFrame* frame = app->MainFrame();
    EXPECT_FALSE(frame->CommandAction(ID_SHOW_TEMPERATURE)->isChecked());
    EXPECT_TRUE(frame->CommandAction(ID_GRID_X)->isChecked()); // nonzero
    EXPECT_FALSE(frame->CommandAction(ID_BACK_BLACK)->isChecked());
    EXPECT_TRUE(frame->CommandAction(ID_BACK_BLACK_RED)->isChecked());
}

TEST_F(FrameTest, ViewCommandFromTheMenuTogglesWritesAndRepaints) {
    ASSERT_TRUE(Start(
        {QStringLiteral("termix"), QString::fromStdString(WriteRecording(dir / "r.rec0", 100))}));
    CMainFrame* frame = app->MainFrame();
    // The first full paint after loading is awaited so the baseline count is settled.
    ASSERT_TRUE(WaitUntil([&] { return app->View()->FullPaintCount() > 0; }));
    const int paints = app->View()->FullPaintCount();
    // One trigger unchecks the item, zeroes the view setting, writes the ini and repaints once.
    frame->CommandAction(ID_SHOW_TEMPERATURE)->trigger();
    EXPECT_FALSE(frame->CommandAction(ID_SHOW_TEMPERATURE)->isChecked());
    EXPECT_EQ(app->View()->Settings().m_nShowTemp, 0);
    // The ini is reopened to read what was written. The -1 default would make a missing key fail
    // the check.
    EXPECT_EQ(IniFile(dir / "loggerconfig.ini").ReadInt("VIEW CONFIG", "VIEWTEMP", -1), 0);
    EXPECT_EQ(app->View()->FullPaintCount(), paints + 1);

    frame->CommandAction(ID_BACK_WHITE)->trigger();
    EXPECT_TRUE(frame->CommandAction(ID_BACK_WHITE)->isChecked());
    EXPECT_FALSE(frame->CommandAction(ID_BACK_BLACK)->isChecked());
    EXPECT_EQ(IniFile(dir / "loggerconfig.ini").ReadInt("VIEW CONFIG", "SELECTBACK", -1), 1);
    // The active scheme chosen again still saves and repaints.
    frame->CommandAction(ID_BACK_WHITE)->trigger();
    EXPECT_TRUE(frame->CommandAction(ID_BACK_WHITE)->isChecked());
    // Three full paints in all: one for temperature, one for white, and one for white chosen
    // again.
    EXPECT_EQ(app->View()->FullPaintCount(), paints + 3);
}

TEST_F(FrameTest, ToolbarHasSevenButtonsInOrderWithPromptsAndTips) {
    ASSERT_TRUE(Start());
    QToolBar* bar = app->MainFrame()->ToolBar();
    // Icons are 24 by 23, not square.
    EXPECT_EQ(bar->iconSize(), QSize(24, 23));
    struct Button {
        int id;
        const char* prompt;
        const char* tip;
    };
    // The prompt is the status tip and the tip is the tool tip. The Save-as prompt's trailing
    // space must match exactly.
    const std::vector<Button> expected{
        {ID_DOWNLOAD_DATA, "Загрузка данных из логгера", "Загрузить данные"},
        {ID_LOGGER_SETUP, "Настройки логгера", "Настройки логгера"},
        {ID_FILE_OPEN, "Открыть сохраненный документ", "Открыть"},
        {ID_SAVE_AS, "Сохранить как рисунок BMP или таблицу XLS (Microsoft Excel) ",
         "Сохранить как"},
        {ID_FILE_PRINT, "Напечатать текущий документ", "Печать"},
        {ID_VIEW_ALL, "График целиком", "График целиком"},
        {ID_ZOOM_OUT, "Уменишить", "Уменишить"},
    };
    const QList<QAction*> actions = bar->actions();
    // Exactly seven actions and no separators, compared in order.
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QAction* a = actions[static_cast<qsizetype>(i)];
        EXPECT_FALSE(a->isSeparator());
        EXPECT_EQ(a->property("commandId").toInt(), expected[i].id);
        EXPECT_EQ(a->statusTip(), U(expected[i].prompt));
        EXPECT_EQ(a->toolTip(), U(expected[i].tip));
        // Normal and disabled look alike; the hot picture differs.
        const QImage normal = a->icon().pixmap(QSize(24, 23)).toImage();
        EXPECT_EQ(normal.size(), QSize(24, 23));
        // The disabled picture equals the normal one, so a disabled button is not drawn greyed.
        EXPECT_EQ(a->icon().pixmap(QSize(24, 23), QIcon::Disabled).toImage(), normal);
        EXPECT_NE(a->icon().pixmap(QSize(24, 23), QIcon::Active).toImage(), normal);
    }
}

TEST_F(FrameTest, AcceleratorsSendTheirCommands) {
    // Compared as a vector, so order and the duplicate keys for undo, cut, copy and paste all
    // matter.
    const std::vector<std::pair<QKeySequence, int>> expected{
        {QKeySequence(QStringLiteral("Ctrl+N")), ID_FILE_NEW},
        {QKeySequence(QStringLiteral("Ctrl+O")), ID_FILE_OPEN},
        {QKeySequence(QStringLiteral("Ctrl+S")), ID_FILE_SAVE},
        {QKeySequence(QStringLiteral("Ctrl+P")), ID_FILE_PRINT},
        {QKeySequence(QStringLiteral("Ctrl+Z")), ID_EDIT_UNDO},
        {QKeySequence(QStringLiteral("Alt+Backspace")), ID_EDIT_UNDO},
        {QKeySequence(QStringLiteral("Ctrl+X")), ID_EDIT_CUT},
        {QKeySequence(QStringLiteral("Shift+Del")), ID_EDIT_CUT},
        {QKeySequence(QStringLiteral("Ctrl+C")), ID_EDIT_COPY},
        {QKeySequence(QStringLiteral("Ctrl+Ins")), ID_EDIT_COPY},
        {QKeySequence(QStringLiteral("Ctrl+V")), ID_EDIT_PASTE},
        {QKeySequence(QStringLiteral("Shift+Ins")), ID_EDIT_PASTE},
        {QKeySequence(QStringLiteral("F6")), ID_NEXT_PANE},
        {QKeySequence(QStringLiteral("Shift+F6")), ID_PREV_PANE},
        {QKeySequence(QStringLiteral("F1")), ID_HELP_FINDER},
    };
    std::vector<std::pair<QKeySequence, int>> table;
    // AcceleratorTable is read before Start, so it needs no running application.
    for (const Accelerator& a : AcceleratorTable())
        table.emplace_back(a.keys, a.commandId);
    EXPECT_EQ(table, expected);

    ASSERT_TRUE(Start());
    // Only Open, Print and the help key have handlers; the editing and pane keys do nothing.
    for (int id : {ID_FILE_NEW, ID_FILE_SAVE, ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_COPY,
                   ID_EDIT_PASTE, ID_NEXT_PANE, ID_PREV_PANE})
        EXPECT_FALSE(app->MainFrame()->RunCommand(id)) << id;
    // No menu item carries a shortcut of its own: the table alone decides.
    for (int id : {ID_FILE_OPEN, ID_SAVE_AS, ID_FILE_PRINT})
        EXPECT_TRUE(app->MainFrame()->CommandAction(id)->shortcut().isEmpty());
}

TEST_F(FrameTest, StatusBarShowsTheIdlePromptAndTheLockPanes) {
    ASSERT_TRUE(Start());
    QStatusBar* bar = app->MainFrame()->statusBar();
    // Panes are found by their object names.
    auto* message = bar->findChild<QLabel*>(QStringLiteral("messagePane"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), U("Нажмите F1, чтобы открыть справку"));
    for (const char* name : {"CAP", "NUM", "SCRL"}) {
        auto* pane = bar->findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(pane, nullptr) << name;
        // Each pane shows its name as text once the application starts.
        EXPECT_EQ(pane->text(), QString::fromLatin1(name));
    }
}

namespace {

// Lock keys as the test sets them; tells the frame of a change as the window system would.
class FakeLockKeys final : public LockKeySource {
public:
    // Holds a reference to the test's variable, so Read returns whatever that variable holds at
    // the moment.
    explicit FakeLockKeys(std::optional<LockKeyState>& state) : m_state(state) {}
    std::optional<LockKeyState> Read() override { return m_state; }
    void OnChange(std::function<void()> changed) override { m_changed = std::move(changed); }
    // Updates the state, then calls the callback the frame registered through OnChange. Calling
    // this before registration would invoke an empty std::function, which throws
    // std::bad_function_call.
    void Change(std::optional<LockKeyState> state) {
        m_state = state;
        m_changed();
    }

private:
    std::optional<LockKeyState>& m_state;
    std::function<void()> m_changed;
};

// "name text enabled" of the three panes, left to right.
QStringList LockPanes(const CMainFrame& frame) {
    // Each pane is formatted as "name 'text' on" or "name 'text' grey", according to isEnabled.
    QStringList out;
    for (const char* name : {"CAP", "NUM", "SCRL"}) {
        const auto* pane = frame.statusBar()->findChild<QLabel*>(QString::fromLatin1(name));
        out << QStringLiteral("%1 '%2' %3")
                   .arg(QString::fromLatin1(name), pane->text(),
                        pane->isEnabled() ? QStringLiteral("on") : QStringLiteral("grey"));
    }
    return out;
}

} // namespace

// A key that is on shows its name, one that is off an empty pane, as the state changes; where
// the window system does not tell, the names stay grey (as on the offscreen platform).
TEST_F(FrameTest, LockPanesFollowTheLockKeys) {
    // Caps Lock on, Num Lock off, Scroll Lock on.
    std::optional<LockKeyState> state = LockKeyState{true, false, true};
    FakeLockKeys* keys = nullptr;
    AppEnvironment env = Environment();
    // The factory keeps a raw pointer to the source it makes, so the test can fire changes after
    // the application owns it.
    env.lockKeys = [&] {
        auto made = std::make_unique<FakeLockKeys>(state);
        keys = made.get();
        return made;
    };
    // The application is built directly rather than through Start, so the environment's lock-key
    // factory can be replaced.
    app = std::make_unique<CDataLoggerApp>(std::move(env));
    ASSERT_TRUE(app->InitInstance(ParseCommandLine({QStringLiteral("termix")})));
    ASSERT_NE(keys, nullptr);
    CMainFrame& frame = *app->MainFrame();
    // A key that is off leaves its pane empty but still enabled.
    EXPECT_EQ(LockPanes(frame), (QStringList{"CAP 'CAP' on", "NUM '' on", "SCRL 'SCRL' on"}));
    // The accessible name states the key's state in words even when the pane text is empty.
    EXPECT_EQ(frame.statusBar()->findChild<QLabel*>(QStringLiteral("NUM"))->accessibleName(),
              U("Num Lock: выключен"));

    keys->Change(LockKeyState{false, true, false});
    EXPECT_EQ(LockPanes(frame), (QStringList{"CAP '' on", "NUM 'NUM' on", "SCRL '' on"}));
    // nullopt means the state is unknown: all three names are shown, greyed.
    keys->Change(std::nullopt);
    EXPECT_EQ(LockPanes(frame),
              (QStringList{"CAP 'CAP' grey", "NUM 'NUM' grey", "SCRL 'SCRL' grey"}));
    EXPECT_EQ(frame.statusBar()->findChild<QLabel*>(QStringLiteral("CAP"))->accessibleName(),
              U("Caps Lock: неизвестно"));

    // The offscreen platform tells nothing: grey placeholders.
    ASSERT_TRUE(Start());
    EXPECT_EQ(LockPanes(*app->MainFrame()),
              (QStringList{"CAP 'CAP' grey", "NUM 'NUM' grey", "SCRL 'SCRL' grey"}));
}

TEST_F(FrameTest, BarCommandsShowAndHideTheBars) {
    ASSERT_TRUE(Start());
    CMainFrame* frame = app->MainFrame();
    // Each trigger flips both the bar's visibility and the item's check mark. The third trigger
    // brings the toolbar back.
    frame->CommandAction(ID_VIEW_TOOLBAR)->trigger();
    EXPECT_TRUE(frame->ToolBar()->isHidden());
    EXPECT_FALSE(frame->CommandAction(ID_VIEW_TOOLBAR)->isChecked());
    frame->CommandAction(ID_VIEW_STATUS_BAR)->trigger();
    EXPECT_TRUE(frame->statusBar()->isHidden());
    EXPECT_FALSE(frame->CommandAction(ID_VIEW_STATUS_BAR)->isChecked());
    frame->CommandAction(ID_VIEW_TOOLBAR)->trigger();
    EXPECT_FALSE(frame->ToolBar()->isHidden());
    EXPECT_TRUE(frame->CommandAction(ID_VIEW_TOOLBAR)->isChecked());
}

TEST_F(FrameTest, TitleNeverTakesTheDocumentNameFromTheFrame) {
    ASSERT_TRUE(Start());
    CMainFrame* frame = app->MainFrame();
    // A refused open leaves the title alone.
    const std::string bad = WriteRecording(dir / "x.REC0", 5);
    // A valid recording with an upper-case extension is refused by OpenDocumentFile.
    EXPECT_FALSE(app->OpenDocumentFile(QString::fromStdString(bad)));
    // Posted events are processed so any deferred title change would already have taken place.
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->windowTitle(), U("Конфигуратор ВЕЛТА Термикс-Т"));
    EXPECT_TRUE(frame->windowFilePath().isEmpty());
}

TEST_F(FrameTest, RightClickOnTheBarsOpensNoMenu) {
    ASSERT_TRUE(Start());
    CMainFrame* frame = app->MainFrame();
    for (QWidget* bar :
         {static_cast<QWidget*>(frame->ToolBar()), static_cast<QWidget*>(frame->statusBar())}) {
        // The context-menu event is sent straight to the bar at local point (5, 5).
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                bar->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(bar, &event);
        QCoreApplication::processEvents();
        // No visible QMenu may be among the top-level widgets afterwards.
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<QMenu*>(w) != nullptr && w->isVisible());
    }
}

TEST_F(FrameTest, TheActiveChartViewIsTheMainWindowsView) {
    // With no application, there is no active chart view.
    EXPECT_EQ(CDataLoggerView::GetActiveChartView(), nullptr);
    ASSERT_TRUE(Start());
    EXPECT_EQ(CDataLoggerView::GetActiveChartView(), app->View());
    app.reset();
    // Destroying the application clears the active view, so the static pointer does not outlive
    // its view.
    EXPECT_EQ(CDataLoggerView::GetActiveChartView(), nullptr);
}
