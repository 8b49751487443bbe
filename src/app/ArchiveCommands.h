// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "archiveui/ArchiveAccess.h"
#include "compare/Study.h"
#include "recording/RecordingFile.h"

#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ArchiveWindow;
class BackgroundWork;
class CDataLoggerDoc;
class CDataLoggerView;
class CMainFrame;
class MessageBoxes;
class SaveFileDialog;

// The bytes File → "Добавить в архив" keeps: the file the recording was read from when it
// still holds what the chart shows, else the recording written out as a file would be.
struct RecordingBytes {
    std::vector<std::uint8_t> bytes;
    std::string sourcePath; // empty when the bytes are not a file's
};
RecordingBytes BytesOfShownRecording(const CDataLoggerDoc& doc);

// The archive's commands in the main window: File → "Добавить в архив" and "Архив...", and a
// downloaded run taken into the archive once its file is saved. Archive work that waits for
// nobody runs off the GUI thread; its owner here waits for it at the end.
class ArchiveCommands final {
public:
    struct Services {
        ArchiveAccess access;
        MessageBoxes& boxes;
        SaveFileDialog& saveDialog; // the archive window's "Сохранить как файл"
        CDataLoggerDoc& doc;
        CDataLoggerView& view;
        CMainFrame& frame;
        // Runs what replaces the document now, or after a running exchange with the logger.
        std::function<void(std::function<void()>)> outsideExchange;
    };

    explicit ArchiveCommands(Services services);
    ~ArchiveCommands();
    ArchiveCommands(const ArchiveCommands&) = delete;
    ArchiveCommands& operator=(const ArchiveCommands&) = delete;

    // Puts the commands on the File menu's items.
    void Register();

    void OnAddToArchive();
    void OnArchiveWindow();
    // A download's file was saved: unless the settings say no, its run goes into the archive;
    // a failure is one note in the status bar.
    void OnDownloadSaved(std::vector<std::uint8_t> bytes, const std::string& path);

    // The shown recording went into an output (kind Exported) or onto paper (Printed): when it
    // is a run opened from the archive, the event goes into that archive's log off the GUI
    // thread. A log that takes no event is told in a warning; the output stays.
    void NoteShownRun(ArchiveEventKind kind, const std::string& detail);

    // For a comparison window of runs from the archive in use now: told of each file the
    // window writes, it notes an "exported" event for every archived run in the study.
    std::function<void(const Study& study, const std::string& detail)> StudyExportNoter();

    // What the archive window's "Сравнить..." hands its runs to.
    void SetCompareHandler(std::function<void(std::vector<RunLoad>)> handler);

    ArchiveWindow* Window() const;
    // Archive work under way, not yet reported.
    int Pending() const;

private:
    // The events go in off the GUI thread; a failure is told in a warning.
    void NoteRuns(const ArchiveLocation& where, std::vector<std::int64_t> runIds,
                  ArchiveEventKind kind, const std::string& detail);

    // Adds the bytes; where there is no archive yet, asks before making one.
    void AddRecording(ArchiveResult<ArchiveLocation> where,
                      std::shared_ptr<const RecordingBytes> recording, ArchiveOpenMode mode);

    Services m_services;
    QPointer<ArchiveWindow> m_window; // owned by the frame
    std::function<void(std::vector<RunLoad>)> m_compareRuns;
    std::unique_ptr<BackgroundWork> m_work;
    // Where the shown run was opened from, while the document says it is that run.
    std::optional<ArchiveLocation> m_shownRunArchive;
};

// A log that did not take the event of an export or a print. %1: what was made, %2: why.
inline constexpr const char* kArchiveNotNotedText =
    "%1 - готово, но журнал архива это не отметил: %2";

// File → "Добавить в архив". %1: the archive, %2: the run's number.
inline constexpr const char* kArchiveAddedText = "Запись добавлена в архив %1 под номером %2.";
inline constexpr const char* kArchiveAlreadyThereText =
    "Эта запись уже есть в архиве %1 под номером %2.";
