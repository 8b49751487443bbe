// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CompareCommands.h"

#include "app/MainFrame.h"
#include "compareui/CompareDialogs.h"
#include "compareui/CompareWindow.h"
#include "compareui/StudyTableText.h"
#include "platform/CommandIds.h"
#include "platform/MessageBoxes.h"

#include <algorithm>

// The services are copied in, but their members are references, so each object they name must
// outlive this one.
CompareCommands::CompareCommands(Services services) : m_services(services) {}

void CompareCommands::Register() {
    m_services.frame.SetCommandHandler(ID_COMPARE_FILES, [this] { OnCompareFiles(); });
}

// An empty list means the dialog was closed without a pick. A count outside
// kMinStudyRuns..kMaxStudyRuns shows a warning with that count and opens nothing.
void CompareCommands::OnCompareFiles() {
    const QStringList paths = m_services.filesDialog.AskOpenPaths(&m_services.frame);
    if (paths.isEmpty())
        return;
    if (paths.size() < kMinStudyRuns || paths.size() > kMaxStudyRuns) {
        m_services.boxes.Show(QString::fromUtf8(kCompareCountText).arg(paths.size()).toStdString(),
                              MessageIcon::Warning, MessageButtons::Ok);
        return;
    }
    std::vector<RunLoad> runs;
    runs.reserve(static_cast<std::size_t>(paths.size()));
    // Every path is read into a RunLoad and passed on as it is, so a window is opened even when a
    // file fails to read.
    for (const QString& path : paths)
        runs.push_back(LoadRunFile(path.toStdString()));
    Open(std::move(runs));
}

CompareWindow* CompareCommands::Open(std::vector<RunLoad> runs,
                                     std::function<void(const Study&, const std::string&)> saved) {
    // A QPointer turns null once its window is deleted on close. Pruning here keeps m_windows from
    // growing with dead entries.
    std::erase_if(m_windows, [](const QPointer<CompareWindow>& w) { return w.isNull(); });
    auto* window = new CompareWindow(
        std::move(runs),
        {m_services.boxes, m_services.saveDialog, m_services.clock, std::move(saved)},
        &m_services.frame);
    m_windows.emplace_back(window);
    // Showing, raising and activating brings the new window in front of the main one.
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

std::vector<CompareWindow*> CompareCommands::Windows() const {
    std::vector<CompareWindow*> open;
    // Closed windows are skipped. The rest stay in the order they were opened.
    for (const QPointer<CompareWindow>& window : m_windows) {
        if (!window.isNull())
            open.push_back(window.data());
    }
    return open;
}
