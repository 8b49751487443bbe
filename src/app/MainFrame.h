// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeySequence>
#include <QMainWindow>
#include <QSize>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CDataLoggerView;
class LockKeySource;
class QAction;
class QLabel;
class QMenu;
class QToolBar;

// One entry of the accelerator table: a key and the command it sends.
struct Accelerator {
    QKeySequence keys;
    int commandId;
};
const std::vector<Accelerator>& AcceleratorTable();

// The commands of the toolbar, in button order.
const std::vector<int>& ToolbarCommands();

// The main window: menu bar, accelerators, toolbar, status bar and the chart view. Every
// command is one QAction carrying its number (property "commandId"); a command runs through
// the handler registered for it, and a command without a handler is shown disabled.
class CMainFrame final : public QMainWindow {
    Q_OBJECT
public:
    // screenSize decides the start size and position.
    explicit CMainFrame(QSize screenSize, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Puts the view in the client area and routes the display and zoom commands to it.
    void SetView(CDataLoggerView* view);
    CDataLoggerView* View() const { return m_view; }

    // Enables the command and runs handler for it from now on.
    void SetCommandHandler(int commandId, std::function<void()> handler);
    // A handled command that is enabled only while enabled() says so (asked as a menu opens).
    void SetCommandEnabler(int commandId, std::function<bool()> enabled);
    // Runs the command as the menu would; false when it has no handler.
    bool RunCommand(int commandId);
    // The menu bar's and toolbar's action of a command; nullptr for none.
    QAction* CommandAction(int commandId) const;

    // The File menu's recent-file entries, in place of "Последние файлы"; chosen calls back
    // with the entry's index.
    void SetRecentFiles(const QStringList& paths, std::function<void(int index)> chosen);

    // A local file dropped on the window.
    void SetDropHandler(std::function<void(const QString& path)> handler);

    // The check marks of the menu bar, as the menus show them when opened.
    void UpdateCommandStates();

    // The CAP, NUM and SCRL panes follow source from now on: a key that is on shows its name,
    // one that is off an empty pane; where the source cannot tell, the names stay grey.
    void SetLockKeySource(std::unique_ptr<LockKeySource> source);
    void UpdateLockKeyPanes();
    // A note in the status bar that stays until the next one (e.g. an archive that could not
    // take a download); empty clears it.
    void ShowNotice(const QString& text);
    QString Notice() const;

    QToolBar* ToolBar() const { return m_toolBar; }
    QMenu* FileMenu() const { return m_fileMenu; }

    // No menu of bars on a right click over the menu bar, toolbar or status bar.
    QMenu* createPopupMenu() override { return nullptr; }

protected:
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QAction* MakeAction(int commandId, const QString& text);
    void BuildMenus();
    void BuildAccelerators();
    void BuildToolBar();
    void BuildStatusBar();

    std::map<int, QAction*> m_actions;
    std::map<int, std::function<void()>> m_handlers;
    std::map<int, std::function<bool()>> m_enablers;
    std::vector<QAction*> m_recentActions;
    QAction* m_recentPlaceholder = nullptr;
    QMenu* m_fileMenu = nullptr;
    QToolBar* m_toolBar = nullptr;
    CDataLoggerView* m_view = nullptr;
    QLabel* m_notice = nullptr;
    std::function<void(const QString&)> m_dropHandler;
    std::unique_ptr<LockKeySource> m_lockKeys;
    std::vector<QLabel*> m_lockPanes; // CAP, NUM, SCRL
};
