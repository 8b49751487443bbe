// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/AxisRange.h"
#include "document/ChartWindow.h"
#include "document/ZoomLevel.h"
#include "platform/MessageBoxes.h"
#include "recording/LoggerConfig.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What Ctrl+S may do. The document never writes less than the whole recording.
enum class SaveAction {
    Nothing,     // no recording: leave every file alone
    WriteToPath, // the recording came from this file: write it there again in full
    AskForPath,  // a downloaded recording: ask for a name, then write it in full
};

// How opening a file ended. Only Refused stops a start; only Recording and Empty are files
// worth offering again.
enum class OpenOutcome {
    Recording,     // read and shown
    Empty,         // an empty file: nothing changed, counts as opened
    NotARecording, // no recording at all (wrong header): said so, nothing changed
    Refused,       // missing, misnamed, unreadable or cut short: said so, nothing changed
};

struct SaveDecision {
    SaveAction action = SaveAction::Nothing;
    std::string path; // with WriteToPath
};

// The archived run a recording was opened from: what reports name it by.
struct ArchivedOrigin {
    std::string archive; // the archive's name as messages give it, never with a password
    std::int64_t runId = 0;
    std::string sha256; // of the run's exact bytes, as the archive keeps it
};

// The one recording of the program: its block and samples, the window the chart shows and the
// stack of earlier windows. A recording enters only through SetRecording.
class CDataLoggerDoc {
public:
    CDataLoggerDoc() = default;
    CDataLoggerDoc(const CDataLoggerDoc&) = delete;
    CDataLoggerDoc& operator=(const CDataLoggerDoc&) = delete;

    // Replaces the recording, picks the axis range and resets the window and the zoom stack to
    // the whole recording. The samples decide the count: the block's recordedCount is made to
    // agree with them; beyond what a logger holds (kMaxRecordingSamples) none are kept. Leaves
    // the file name, the title flag and the last start mode alone.
    void SetRecording(const LoggerConfig& config, std::vector<std::int16_t> samples);

    // The file name (no folder) for the title; the next full paint rebuilds the title.
    void SetFileName(const std::string& name);

    // Checks the path, then reads the file, showing what goes wrong (see OpenOutcome).
    OpenOutcome OpenRecordingFile(const std::string& fullPath, MessageBoxes& boxes);

    // Reads a recording from an opened file; path names it in messages and gives the title.
    OpenOutcome ReadRecordingFile(std::istream& in, const std::string& path, MessageBoxes& boxes);

    // Fewer than 2 samples is no recording for anyone: nothing to paint, zoom, read or export.
    bool HasRecording() const { return m_nCount >= 2; }
    // The number of samples; always the size of Samples().
    int Count() const { return m_nCount; }
    // What the chart shows: always the zoom stack's top entry.
    ChartWindow Window() const { return {m_nFirst, m_nLast, m_nTop, m_nBottom}; }

    // Entry k - 1 is sample k.
    const std::vector<std::int16_t>& Samples() const { return m_samples; }

    // Zoom stack. The window fields always equal the top entry.
    void PushZoom(int first, int last, int top, int bottom);
    bool ZoomOut(); // false when there is nothing to go back to
    bool ViewAll(); // false when already at the whole recording
    int ZoomDepth() const;
    const ZoomLevel* ZoomTop() const { return m_pZoomStack.get(); }

    // Ctrl+S: what to do, and the one way to do it.
    SaveDecision DecideSave() const;
    // Writes the whole recording in the recording file format (never an empty or shorter
    // file; an existing file survives a failure), under RecordingPathFor(path). Empty on
    // success, else the error to show (warning icon). On success the document belongs to that
    // file and shows its name.
    std::string SaveRecordingFile(const std::string& path);

    // Full path of the file the recording was read from or saved to; empty for a download.
    const std::string& PathName() const { return m_strPathName; }

    // Set after SetRecording for a run opened from the archive; the next SetRecording (a file
    // opened, a download) forgets it. Saving it to a file keeps it: the bytes are the run's.
    void SetArchivedOrigin(ArchivedOrigin origin) { m_archivedOrigin = std::move(origin); }
    const std::optional<ArchivedOrigin>& Origin() const { return m_archivedOrigin; }

    std::uint8_t m_nLastStartMode = 0; // 0 until the setup has written a block
    LoggerConfig m_config{};
    bool m_bDrawn = false;
    std::string m_strFileName;
    bool m_bTitlePending = false;

private:
    void ShowWindow(const ZoomLevel& level);

    // Only the document changes these, so they never disagree with the samples or the stack.
    int m_nCount = 0;
    int m_nFirst = 0;
    int m_nLast = 0;
    int m_nTop = 400;
    int m_nBottom = 0;
    std::unique_ptr<ZoomLevel> m_pZoomStack;
    std::vector<std::int16_t> m_samples;
    std::string m_strPathName;
    std::optional<ArchivedOrigin> m_archivedOrigin;
};
