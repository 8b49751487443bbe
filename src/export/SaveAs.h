// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/SavePath.h"

#include <QSize>
#include <QString>
#include <functional>
#include <optional>
#include <string>

class CDataLoggerDoc;
class MessageBoxes;
class QWidget;
class SaveAsDialog;
class Clock;
struct ViewSettings;

// What the save-as command takes from outside.
struct SaveAsServices {
    SaveAsDialog* dialog = nullptr;
    MessageBoxes* boxes = nullptr;
    QSize screenPixels;              // the bitmap's size: the primary screen in device pixels
    std::function<int()> languageId; // the system's language identifier, read once per report
    const Clock* clock = nullptr;    // the summary's time of making; null: the system clock
    QString startFolder;             // where the dialog opens; empty: its own choice
};

// A file the save-as command wrote, and of which type.
struct SavedExport {
    std::string path;
    SaveFileType type = SaveFileType::Text;
};

// What the archive's log calls a file of that type, e.g. "сводка, PDF".
std::string SavedExportFormat(SaveFileType type);

// Command 32805: asks for a name and a type, completes the name, asks before replacing an
// existing file, then writes the text report of the document's window (types 1, 3, 4), the
// chart as a bitmap of the screen's size (type 2), the one-page PDF summary (type 5) or the
// CSV of the samples (type 6) or the bitmap's picture as PNG (type 7). Nothing without a
// recording. A recording file, the open one above all, is refused with a warning and the
// dialog comes back. A file that cannot be written is reported and leaves an older file of
// that name whole. Gives the file written; nothing when cancelled or failed.
std::optional<SavedExport> OnSaveAs(const CDataLoggerDoc& doc, const ViewSettings& settings,
                                    QWidget* owner, const SaveAsServices& services);
