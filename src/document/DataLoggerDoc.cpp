// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/DataLoggerDoc.h"

#include "platform/AtomicFile.h"
#include "platform/FileErrorText.h"
#include "recording/RecordingFile.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

namespace {

// Only the first "%s" is replaced; a pattern without one comes back unchanged.
std::string WithPath(std::string pattern, const std::string& path) {
    if (const auto at = pattern.find("%s"); at != std::string::npos) {
        pattern.replace(at, 2, path);
    }
    return pattern;
}

// From the last dot of the last path element; a name that is all extension (".rec0") counts
// as one.
std::string ExtensionOf(const std::string& path) {
    // Only '/' separates path elements here.
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The last dot wins: "a.b.rec0" gives ".rec0", "rec0" gives an empty string.
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string FileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

} // namespace

void CDataLoggerDoc::SetRecording(const LoggerConfig& config, std::vector<std::int16_t> samples) {
    // Extra samples are cut before the count is taken, so recordedCount and m_nCount describe the
    // kept samples.
    if (samples.size() > kMaxRecordingSamples) {
        samples.resize(kMaxRecordingSamples);
    }
    const int n = static_cast<int>(samples.size());

    m_config = config;
    m_config.recordedCount = static_cast<std::uint32_t>(n);
    m_samples = std::move(samples);
    // A recording set here counts as a download until ReadRecordingFile or a save gives it a path.
    m_strPathName.clear();
    m_archivedOrigin.reset();

    const bool fahrenheit = IsFahrenheit(m_config);
    if (n > 0) {
        const auto [lo, hi] = std::minmax_element(m_samples.begin(), m_samples.end());
        // minmax_element yields {min, max} while ChooseAxisRange takes max first. For °C samples
        // -35 … 250: 250 ≤ 400 picks top 400, and -35 ≥ -100 is the first bottom step met, so the
        // bottom is -100.
        std::tie(m_nTop, m_nBottom) = ChooseAxisRange(*hi, *lo, fahrenheit, m_nBottom);
    } else {
        // No samples, no range to fit: the unit's first steps, as for a run at room temperature.
        std::tie(m_nTop, m_nBottom) = ChooseAxisRange(0, fahrenheit ? 320 : 0, fahrenheit, 0);
    }
    m_nCount = n;
    m_nFirst = 1;
    m_nLast = n;

    m_pZoomStack.reset();
    // The base level has no level below it; ZoomOut and ViewAll stop at it.
    m_pZoomStack = std::make_unique<ZoomLevel>(m_nFirst, m_nLast, m_nTop, m_nBottom, nullptr);
    m_bDrawn = false;
}

void CDataLoggerDoc::SetFileName(const std::string& name) {
    m_strFileName = name;
    // The title is not changed here; the flag asks the next full paint to rebuild it.
    m_bTitlePending = true;
}

OpenOutcome CDataLoggerDoc::OpenRecordingFile(const std::string& fullPath, MessageBoxes& boxes) {
    std::error_code ec;
    // An error while checking for the file is reported as "not found", the same as an empty path.
    if (fullPath.empty() || !std::filesystem::exists(fullPath, ec)) {
        boxes.Show(WithPath(" %s файл не найден.", fullPath), MessageIcon::None,
                   MessageButtons::Ok);
        return OpenOutcome::Refused;
    }
    // The extension must match kRecordingExtension exactly, so a name that differs only in letter
    // case is refused.
    if (ExtensionOf(fullPath) != kRecordingExtension) {
        boxes.Show(WithPath("Доступ к %s запрещен.", fullPath), MessageIcon::None,
                   MessageButtons::Ok);
        return OpenOutcome::Refused;
    }
    // A folder or a pipe under a recording's name would fail or block the read.
    if (!std::filesystem::is_regular_file(fullPath, ec)) {
        // A folder gets the system's error text for EISDIR; any other file that is not regular
        // gets the generic refusal.
        boxes.Show(std::filesystem::is_directory(fullPath, ec)
                       ? FileErrorText(EISDIR, fullPath)
                       : WithPath("Доступ к %s запрещен: это не обычный файл.", fullPath),
                   MessageIcon::Warning, MessageButtons::Ok);
        return OpenOutcome::Refused;
    }
    // errno is cleared so that a stale value does not describe this open; if the open fails
    // without setting it, EACCES is reported.
    errno = 0;
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) {
        boxes.Show(FileErrorText(errno != 0 ? errno : EACCES, fullPath), MessageIcon::Warning,
                   MessageButtons::Ok);
        return OpenOutcome::Refused;
    }
    return ReadRecordingFile(in, fullPath, boxes);
}

OpenOutcome CDataLoggerDoc::ReadRecordingFile(std::istream& in, const std::string& path,
                                              MessageBoxes& boxes) {
    RecordingReadResult result = ReadRecording(in);
    switch (result.status) {
    case RecordingReadStatus::Ok:
        // SetRecording clears the path, so the file name and the path are set after it.
        SetRecording(result.recording.config, std::move(result.recording.samples));
        SetFileName(FileNameOf(path));
        m_strPathName = path;
        return OpenOutcome::Recording;
    case RecordingReadStatus::Empty:
        // An empty file shows no message and leaves the document as it was.
        return OpenOutcome::Empty;
    case RecordingReadStatus::WrongMagic:
        // Not a recording: say so, keep what is shown, and let the open complete, so a start
        // with such a file still brings the window up.
        boxes.Show(RecordingReadMessage(result, path), MessageIcon::Warning, MessageButtons::Ok);
        return OpenOutcome::NotARecording;
    case RecordingReadStatus::Truncated:
    case RecordingReadStatus::TooManySamples:
    // These three share the warning and the Refused outcome below.
    case RecordingReadStatus::ReadError:
        break;
    }
    boxes.Show(RecordingReadMessage(result, path), MessageIcon::Warning, MessageButtons::Ok);
    return OpenOutcome::Refused;
}

// Copying the level into the window fields keeps Window() equal to the stack's top.
void CDataLoggerDoc::ShowWindow(const ZoomLevel& level) {
    m_nFirst = level.first;
    m_nLast = level.last;
    m_nTop = level.top;
    m_nBottom = level.bottom;
}

void CDataLoggerDoc::PushZoom(int first, int last, int top, int bottom) {
    if (!HasRecording() || !m_pZoomStack) {
        return;
    }
    // A window outside the recording would send the paint past the sample array.
    first = std::clamp(first, 1, m_nCount);
    // Each end is clamped on its own into 1 … count: with 100 samples, 0 … 150 becomes 1 … 100.
    // The top and bottom are kept as given.
    last = std::clamp(last, 1, m_nCount);
    // The new level takes ownership of the old stack as its below.
    m_pZoomStack = std::make_unique<ZoomLevel>(first, last, top, bottom, std::move(m_pZoomStack));
    ShowWindow(*m_pZoomStack);
}

bool CDataLoggerDoc::ZoomOut() {
    if (!HasRecording() || !m_pZoomStack || !m_pZoomStack->below) {
        return false;
    }
    // popped's below has been moved out, so freeing popped at scope end frees only that one level.
    std::unique_ptr<ZoomLevel> popped = std::move(m_pZoomStack);
    m_pZoomStack = std::move(popped->below);
    ShowWindow(*m_pZoomStack);
    return true;
}

bool CDataLoggerDoc::ViewAll() {
    if (!HasRecording() || !m_pZoomStack || !m_pZoomStack->below) {
        return false;
    }
    // Levels are dropped one at a time down to the base, which has no below.
    while (m_pZoomStack->below) {
        std::unique_ptr<ZoomLevel> popped = std::move(m_pZoomStack);
        m_pZoomStack = std::move(popped->below);
    }
    ShowWindow(*m_pZoomStack);
    return true;
}

// The base level is counted, so a fresh recording has depth 1 and a document with no stack has 0.
int CDataLoggerDoc::ZoomDepth() const {
    int depth = 0;
    for (const ZoomLevel* z = m_pZoomStack.get(); z != nullptr; z = z->below.get()) {
        ++depth;
    }
    return depth;
}

SaveDecision CDataLoggerDoc::DecideSave() const {
    if (!HasRecording()) {
        return {};
    }
    if (!m_strPathName.empty()) {
        return {SaveAction::WriteToPath, m_strPathName};
    }
    return {SaveAction::AskForPath, {}};
}

std::string CDataLoggerDoc::SaveRecordingFile(const std::string& path) {
    if (!HasRecording()) {
        // With no recording, nothing is written and an EINVAL message is returned.
        return FileErrorText(EINVAL, path);
    }
    // The target can differ from the path given, and the document adopts the target, not the given
    // path.
    const std::string target = RecordingPathFor(path);
    if (const FileWriteResult written = WriteRecordingFile(target, Recording{m_config, m_samples});
        !written.Ok()) {
        return FileWriteMessage(written, target);
    }
    m_strPathName = target;
    // SetFileName is called only when the name changes, so the title is rebuilt only when there is
    // something new to show.
    if (const std::string name = FileNameOf(target); name != m_strFileName) {
        SetFileName(name);
    }
    return {};
}
