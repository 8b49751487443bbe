// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "compare/Study.h"

#include <QPointer>
#include <functional>
#include <string>
#include <vector>

class Clock;
class CMainFrame;
class CompareFilesDialog;
class CompareSaveDialog;
class CompareWindow;
class MessageBoxes;

// File → "Сравнить записи..." and the archive window's "Сравнить...": each opens a comparison
// window of its own beside the main one, which stays as it is.
class CompareCommands final {
public:
    struct Services {
        MessageBoxes& boxes;
        CompareFilesDialog& filesDialog;
        CompareSaveDialog& saveDialog;
        const Clock& clock;
        CMainFrame& frame;
    };

    explicit CompareCommands(Services services);

    // Puts the command on the File menu's item.
    void Register();

    // Asks for the files; 2 to 64 of them are compared, other counts are refused with a message.
    void OnCompareFiles();
    // A comparison window of these runs, shown; saved is told of each file it writes.
    CompareWindow* Open(std::vector<RunLoad> runs,
                        std::function<void(const Study&, const std::string&)> saved = {});

    // The comparison windows still open, oldest first.
    std::vector<CompareWindow*> Windows() const;

private:
    Services m_services;
    std::vector<QPointer<CompareWindow>> m_windows; // owned by the frame, deleted on close
};
