// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ArchiveCommands.h"

#include "app/MainFrame.h"
#include "archive/ArchiveMadeText.h"
#include "archiveui/ArchiveWindow.h"
#include "archiveui/BackgroundWork.h"
#include "archiveui/RunTable.h"
#include "chart/DataLoggerView.h"
#include "document/DataLoggerDoc.h"
#include "platform/CommandIds.h"
#include "platform/MessageBoxes.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Returns nullopt when the file cannot be opened or a read error occurs. An empty file gives an
// empty vector, not nullopt.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::nullopt;
    return bytes;
}

// What File → "Добавить в архив" ends with, to be shown.
struct AddReport {
    // The text shown to the user; failed selects the warning icon over the information icon.
    std::string text;
    bool failed = false;
    bool noArchive = false; // nothing there yet: ask before making it
};

} // namespace

// Returns the file's own bytes with its path only when the file still reads as a valid recording
// equal to the config and samples the document shows. Otherwise it returns a fresh encoding of
// what is shown, with an empty path, so a source path accompanies only matching content.
RecordingBytes BytesOfShownRecording(const CDataLoggerDoc& doc) {
    const Recording shown{doc.m_config, doc.Samples()};
    // A document with no path goes straight to the fresh encoding.
    if (!doc.PathName().empty()) {
        // The file may have changed since it was opened: only what the chart shows is kept.
        if (std::optional<std::vector<std::uint8_t>> file = ReadFileBytes(doc.PathName())) {
            std::istringstream in(std::string(file->begin(), file->end()));
            const RecordingReadResult read = ReadRecording(in);
            // A file that cannot be read, does not parse or differs from the chart falls through
            // to the encoding below.
            if (read.status == RecordingReadStatus::Ok && read.recording == shown)
                return {std::move(*file), doc.PathName()};
        }
    }
    return {EncodeRecording(shown), std::string()};
}

// The BackgroundWork is created here and lives as long as this object.
ArchiveCommands::ArchiveCommands(Services services)
    : m_services(std::move(services)), m_work(std::make_unique<BackgroundWork>()) {}

ArchiveCommands::~ArchiveCommands() = default;

void ArchiveCommands::Register() {
    CMainFrame& frame = m_services.frame;
    frame.SetCommandHandler(ID_ARCHIVE_ADD, [this] { OnAddToArchive(); });
    // The add command is enabled only while the document holds a recording.
    frame.SetCommandEnabler(ID_ARCHIVE_ADD, [this] { return m_services.doc.HasRecording(); });
    frame.SetCommandHandler(ID_ARCHIVE_WINDOW, [this] { OnArchiveWindow(); });
}

// The handler is stored so that a window made later gets it as well, and it is passed at once to a
// window that already exists.
void ArchiveCommands::SetCompareHandler(std::function<void(std::vector<RunLoad>)> handler) {
    m_compareRuns = std::move(handler);
    if (m_window != nullptr)
        m_window->SetCompareHandler(m_compareRuns);
}

ArchiveWindow* ArchiveCommands::Window() const {
    return m_window;
}

int ArchiveCommands::Pending() const {
    return m_work->Pending();
}

void ArchiveCommands::OnAddToArchive() {
    // The check is repeated here, so the command does nothing without a recording whatever the
    // enabler last reported.
    if (!m_services.doc.HasRecording())
        return;
    // A location error is shown, and no work is queued.
    const ArchiveResult<ArchiveLocation> where = m_services.access.Location();
    if (!where.Ok()) {
        m_services.boxes.Show(where.error->message, MessageIcon::Warning, MessageButtons::Ok);
        return;
    }
    // The bytes are shared as const, so the job and a possible second attempt both use this one
    // encoding.
    AddRecording(where,
                 std::make_shared<const RecordingBytes>(BytesOfShownRecording(m_services.doc)),
                 ArchiveOpenMode::OpenExisting);
}

// The first function does the archive work and returns an AddReport; the second receives that
// report and shows it. A missing archive on the first attempt leads to a question and then a
// recursive call in CreateIfMissing mode.
void ArchiveCommands::AddRecording(ArchiveResult<ArchiveLocation> where,
                                   std::shared_ptr<const RecordingBytes> recording,
                                   ArchiveOpenMode mode) {
    m_work->Run<AddReport>(
        [where, actor = m_services.access.Actor(), recording, mode] {
            ArchiveResult<std::unique_ptr<Archive>> opened = OpenArchiveAt(where, actor, mode);
            if (!opened.Ok())
                return AddReport{opened.error->message, true,
                                 opened.error->kind == ArchiveErrorKind::NoArchive};
            Archive& archive = **opened.value;
            const ArchiveResult<AddOutcome> added =
                archive.Add(recording->bytes, recording->sourcePath);
            if (!added.Ok())
                return AddReport{added.error->message, true, false};
            // The message takes the archive's display name as %1 and the run id as %2; an entry
            // that was already there gets its own text.
            QString text = QString::fromUtf8(added.value->alreadyThere ? kArchiveAlreadyThereText
                                                                       : kArchiveAddedText)
                               .arg(Q(archive.DisplayName()), QString::number(added.value->runId));
            // When ArchiveMadeText returns a text for the archive, that text goes on a line before
            // the message.
            if (const auto made = ArchiveMadeText(archive.Made(), archive.DisplayName()))
                text = Q(*made) + QStringLiteral("\n") + text;
            return AddReport{text.toStdString(), false, false};
        },
        [this, where, recording, mode](AddReport report) {
            // Only the OpenExisting attempt asks. The retry runs in CreateIfMissing mode, so a
            // second NoArchive report is shown as a warning and does not lead to another question.
            if (report.noArchive && mode == ArchiveOpenMode::OpenExisting) {
                const QString question =
                    QString::fromUtf8(kArchiveCreateQuestion).arg(Q(where.value->DisplayName()));
                if (m_services.boxes.Show(question.toStdString(), MessageIcon::Question,
                                          MessageButtons::YesNoDefaultNo) == MessageAnswer::Yes)
                    AddRecording(where, recording, ArchiveOpenMode::CreateIfMissing);
                return;
            }
            // A visible archive window reloads only after a successful add.
            if (!report.failed && m_window != nullptr && m_window->isVisible())
                m_window->Reload();
            m_services.boxes.Show(report.text,
                                  report.failed ? MessageIcon::Warning : MessageIcon::Information,
                                  MessageButtons::Ok);
        });
}

void ArchiveCommands::OnArchiveWindow() {
    // The window is made on the first call and kept; later calls only bring it forward and reload
    // it.
    if (m_window == nullptr) {
        ArchiveWindowServices services{m_services.access, m_services.boxes, m_services.saveDialog,
                                       nullptr};
        services.openRun = [this](const ArchivedRun& run, const Recording& recording) {
            // The window has just read the run from the archive this gives.
            const std::optional<ArchiveLocation> where = m_services.access.Location().value;
            // The document changes are handed to outsideExchange as one function instead of being
            // made directly.
            m_services.outsideExchange([this, where, run, title = RunTitle(run), recording] {
                m_services.doc.SetRecording(recording.config, recording.samples);
                if (where) {
                    m_services.doc.SetArchivedOrigin({where->DisplayName(), run.id, run.sha256});
                    // Kept so that NoteShownRun can later write events for this run to the same
                    // archive.
                    m_shownRunArchive = where;
                }
                m_services.doc.SetFileName(title);
                m_services.view.InvalidateChart();
            });
        };
        m_window = new ArchiveWindow(std::move(services), &m_services.frame);
        m_window->SetCompareHandler(m_compareRuns);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    m_window->Reload();
}

void ArchiveCommands::OnDownloadSaved(std::vector<std::uint8_t> bytes, const std::string& path) {
    // Downloads are archived only when the archive settings ask for it.
    if (!m_services.access.ReadSettings().addDownloads)
        return;
    const ArchiveResult<ArchiveLocation> where = m_services.access.Location();
    if (!where.Ok()) {
        // Failures here appear as a frame notice, not as a message box.
        m_services.frame.ShowNotice(Q(NotArchivedWarning(where.error->message)));
        return;
    }
    m_work->Run<std::optional<std::string>>(
        [where = *where.value, actor = m_services.access.Actor(), bytes = std::move(bytes), path] {
            return ArchiveDownloadedRun(where, actor, bytes, path);
        },
        [this](std::optional<std::string> warning) {
            if (warning) {
                m_services.frame.ShowNotice(Q(NotArchivedWarning(*warning)));
                return;
            }
            if (m_window != nullptr && m_window->isVisible())
                m_window->Reload();
        });
}

void ArchiveCommands::NoteShownRun(ArchiveEventKind kind, const std::string& detail) {
    const std::optional<ArchivedOrigin>& origin = m_services.doc.Origin();
    // An event is noted only when the shown run came from an archive and that archive's display
    // name matches the one it was opened from. Runs loaded from elsewhere note nothing.
    if (!origin || !m_shownRunArchive || m_shownRunArchive->DisplayName() != origin->archive)
        return;
    NoteRuns(*m_shownRunArchive, {origin->runId}, kind, detail);
}

// Returns an empty function when there is no archive location. Otherwise the location is fixed
// when the noter is made, not when it is called.
std::function<void(const Study&, const std::string&)> ArchiveCommands::StudyExportNoter() {
    const std::optional<ArchiveLocation> where = m_services.access.Location().value;
    if (!where)
        return {};
    return [this, where = *where](const Study& study, const std::string& detail) {
        std::vector<std::int64_t> ids;
        for (const StudyRun& run : study.runs) {
            // Only runs whose labels parse as archive sources give ids. When none do, nothing is
            // queued.
            const std::optional<RunSource> source = ParseRunSource(run.label);
            if (const auto* archived = source ? std::get_if<ArchiveRunSource>(&*source) : nullptr)
                ids.push_back(archived->runId);
        }
        if (!ids.empty())
            NoteRuns(where, std::move(ids), ArchiveEventKind::Exported, detail);
    };
}

// The ids are noted in order, and the first failure stops the loop and becomes the reported
// message, so later ids stay un-noted. Success is silent.
void ArchiveCommands::NoteRuns(const ArchiveLocation& where, std::vector<std::int64_t> runIds,
                               ArchiveEventKind kind, const std::string& detail) {
    m_work->Run<std::optional<std::string>>(
        [where, actor = m_services.access.Actor(), runIds = std::move(runIds), kind,
         detail]() -> std::optional<std::string> {
            ArchiveResult<std::unique_ptr<Archive>> opened =
                OpenArchiveAt(ArchiveResult<ArchiveLocation>{where, std::nullopt}, actor);
            if (!opened.Ok())
                return opened.error->message;
            for (const std::int64_t id : runIds) {
                const ArchiveResult<ArchiveDone> noted = (*opened.value)->Note(kind, id, detail);
                if (!noted.Ok())
                    return noted.error->message;
            }
            return std::nullopt;
        },
        [this, detail](std::optional<std::string> failure) {
            if (!failure)
                return;
            // The warning text takes the detail as %1 and the failure message as %2.
            m_services.boxes.Show(
                QString::fromUtf8(kArchiveNotNotedText).arg(Q(detail), Q(*failure)).toStdString(),
                MessageIcon::Warning, MessageButtons::Ok);
        });
}
