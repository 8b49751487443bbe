// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ArchiveCommands.h"

#include "app/MainFrame.h"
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
    std::string text;
    bool failed = false;
};

} // namespace

RecordingBytes BytesOfShownRecording(const CDataLoggerDoc& doc) {
    const Recording shown{doc.m_config, doc.Samples()};
    if (!doc.PathName().empty()) {
        // The file may have changed since it was opened: only what the chart shows is kept.
        if (std::optional<std::vector<std::uint8_t>> file = ReadFileBytes(doc.PathName())) {
            std::istringstream in(std::string(file->begin(), file->end()));
            const RecordingReadResult read = ReadRecording(in);
            if (read.status == RecordingReadStatus::Ok && read.recording == shown)
                return {std::move(*file), doc.PathName()};
        }
    }
    return {EncodeRecording(shown), std::string()};
}

ArchiveCommands::ArchiveCommands(Services services)
    : m_services(std::move(services)), m_work(std::make_unique<BackgroundWork>()) {}

ArchiveCommands::~ArchiveCommands() = default;

void ArchiveCommands::Register() {
    CMainFrame& frame = m_services.frame;
    frame.SetCommandHandler(ID_ARCHIVE_ADD, [this] { OnAddToArchive(); });
    frame.SetCommandEnabler(ID_ARCHIVE_ADD, [this] { return m_services.doc.HasRecording(); });
    frame.SetCommandHandler(ID_ARCHIVE_WINDOW, [this] { OnArchiveWindow(); });
}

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
    if (!m_services.doc.HasRecording())
        return;
    const ArchiveResult<ArchiveLocation> where = m_services.access.Location();
    if (!where.Ok()) {
        m_services.boxes.Show(where.error->message, MessageIcon::Warning, MessageButtons::Ok);
        return;
    }
    RecordingBytes recording = BytesOfShownRecording(m_services.doc);
    m_work->Run<AddReport>(
        [where, actor = m_services.access.Actor(), recording = std::move(recording)] {
            ArchiveResult<std::unique_ptr<Archive>> opened = OpenArchiveAt(where, actor);
            if (!opened.Ok())
                return AddReport{opened.error->message, true};
            Archive& archive = **opened.value;
            const ArchiveResult<AddOutcome> added =
                archive.Add(recording.bytes, recording.sourcePath);
            if (!added.Ok())
                return AddReport{added.error->message, true};
            const QString text =
                QString::fromUtf8(added.value->alreadyThere ? kArchiveAlreadyThereText
                                                            : kArchiveAddedText)
                    .arg(Q(archive.DisplayName()), QString::number(added.value->runId));
            return AddReport{text.toStdString(), false};
        },
        [this](AddReport report) {
            if (!report.failed && m_window != nullptr && m_window->isVisible())
                m_window->Reload();
            m_services.boxes.Show(report.text,
                                  report.failed ? MessageIcon::Warning : MessageIcon::Information,
                                  MessageButtons::Ok);
        });
}

void ArchiveCommands::OnArchiveWindow() {
    if (m_window == nullptr) {
        ArchiveWindowServices services{m_services.access, m_services.boxes, m_services.saveDialog,
                                       nullptr};
        services.openRun = [this](const ArchivedRun& run, const Recording& recording) {
            m_services.outsideExchange([this, title = RunTitle(run), recording] {
                m_services.doc.SetRecording(recording.config, recording.samples);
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
    if (!m_services.access.ReadSettings().addDownloads)
        return;
    const ArchiveResult<ArchiveLocation> where = m_services.access.Location();
    if (!where.Ok()) {
        m_services.frame.ShowNotice(Q(where.error->message));
        return;
    }
    m_work->Run<std::optional<std::string>>(
        [where = *where.value, actor = m_services.access.Actor(), bytes = std::move(bytes), path] {
            return ArchiveDownloadedRun(where, actor, bytes, path);
        },
        [this](std::optional<std::string> warning) {
            if (warning) {
                m_services.frame.ShowNotice(Q(*warning));
                return;
            }
            if (m_window != nullptr && m_window->isVisible())
                m_window->Reload();
        });
}
