// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ArchiveCommands.h"

#include "archive/ArchiveMadeText.h"
#include "cli/ArchiveOutput.h"
#include "cli/CliCommands.h"
#include "cli/ConsoleUi.h"
#include "platform/AppTitle.h"
#include "platform/AtomicFile.h"
#include "platform/FileErrorText.h"
#include "platform/TerminalText.h"
#include "recording/RecordingFile.h"

#include <QCoreApplication>
#include <QSettings>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Qt loads its SQL drivers as plugins, which it does only with an application object.
class SqlApplication {
public:
    // The application object is made only when none exists yet, so one made earlier by the caller
    // keeps serving the SQL drivers. The one made here lives exactly as long as this guard.
    // LC_NUMERIC is reset after construction because constructing a QCoreApplication adopts the
    // environment's locale.
    SqlApplication() {
        if (QCoreApplication::instance() == nullptr) {
            m_app = std::make_unique<QCoreApplication>(m_argc, m_argv);
            // Qt adopts the user's locale; numbers keep their full stop.
            std::setlocale(LC_NUMERIC, "C");
        }
    }
    // m_argv points into this object's own m_name, and the application holds on to argc and argv,
    // so a copy would leave an argv pointing into another object's buffer.
    SqlApplication(const SqlApplication&) = delete;
    SqlApplication& operator=(const SqlApplication&) = delete;

private:
    // Twelve bytes hold the ten letters and the terminator. QCoreApplication keeps references to
    // argc and argv, so they must outlive it, which is why they are members here.
    char m_name[12] = "termix-cli";
    // argv ends with a null pointer, as a C argv does.
    char* m_argv[2] = {m_name, nullptr};
    int m_argc = 1;
    // Declared last so it is destroyed first, before the argc and argv buffers it refers to.
    std::unique_ptr<QCoreApplication> m_app;
};

// An empty settings value counts as no setting at all.
std::optional<std::string> Present(const std::string& s) {
    return s.empty() ? std::nullopt : std::optional<std::string>(s);
}

// text always receives the chosen raw setting, even when it does not parse, so callers can name it
// in their error. The limits from the sources replace the location's own waits only when parsing
// succeeded.
std::optional<ArchiveLocation> ChosenLocation(const std::optional<std::string>& commandLine,
                                              const ArchiveSources& sources, std::string& text) {
    text =
        ChooseArchiveSetting(commandLine, sources.environment, Present(sources.settings.location));
    // An empty optional here means the text is neither a usable file path nor a usable server
    // address.
    std::optional<ArchiveLocation> where = ParseArchiveLocation(text);
    if (where && sources.limits) {
        where->limits = *sources.limits;
    }
    return where;
}

// Names the location without its password, which would otherwise reach the terminal and logs.
std::string BadLocationDetail(const std::string& text) {
    // With no specific fault, the message names both accepted forms instead.
    const std::string fault = ArchiveLocationFault(text);
    return "неверное место архива " + TerminalText("«" + LocationWithoutPassword(text) + "»") +
           ": " +
           (fault.empty() ? "нужен путь к файлу или postgresql://ПОЛЬЗОВАТЕЛЬ@ХОСТ:ПОРТ/БАЗА"
                          : TerminalText(fault));
}

// Prefixed with the program name for a standalone error line. NoteArchivedExport cuts this prefix
// back off to embed the detail in its own warning.
std::string BadLocation(const std::string& text) {
    return "termix-cli: " + BadLocationDetail(text);
}

// Prints every error itself and returns null, so callers only map null to a failing exit. Notices
// about a newly made archive or a stale view go to the error stream, leaving standard output for
// the command's own results.
std::unique_ptr<Archive> OpenArchive(const ArchiveCommand& cmd, const ArchiveSources& sources,
                                     CliStreams& io, ArchiveOpenMode mode) {
    std::string text;
    const auto where = ChosenLocation(cmd.location, sources, text);
    if (!where) {
        io.err << BadLocation(text) << '\n';
        return nullptr;
    }
    // mode decides whether a missing archive is created or reported.
    auto opened = Archive::Open(*where, sources.actor, mode);
    if (!opened.Ok()) {
        // The message may name the archive's folder, which a missing archive needs made.
        const std::string name = where->DisplayName();
        // The list gives MessageLine the strings the message may contain: the display name, the
        // raw setting and the folder. For example, the name /data/a.db gives the folder /data.
        io.err << MessageLine(opened.error->message,
                              {name, text, std::filesystem::path(name).parent_path().string()})
               << '\n';
        return nullptr;
    }
    // A notice appears only when ArchiveMadeText has something to say about what opening made.
    if (const auto made =
            ArchiveMadeText((*opened.value)->Made(), (*opened.value)->DisplayName())) {
        io.err << TerminalText(*made) << '\n';
    }
    // Shown for every command. RunArchive checks the same warning again to refuse verify.
    if (const auto stale = (*opened.value)->StaleViewWarning()) {
        io.err << TerminalText(*stale) << '\n';
    }
    // The archive is moved out of the result object to the caller, who then owns it.
    return std::move(*opened.value);
}

// The archive's message on one line of its own, whatever its path or its driver put in it.
std::string ArchiveMessage(const std::string& message, const Archive& archive) {
    return MessageLine(message, {archive.DisplayName()});
}

// An archive that is already there, for noting what became of its runs.
ArchiveResult<std::unique_ptr<Archive>> OpenToNote(const ArchiveLocation& where,
                                                   const ArchiveActor& actor) {
    // Uses Open's default mode, the same call LoadArchiveRuns makes.
    return Archive::Open(where, actor);
}

// More than any recording can be: a header, 32,767 samples and room for trailing bytes.
constexpr off_t kMaxRecordingFileSize = 1 << 20;

// An empty refusal means bytes holds the whole file; otherwise bytes must not be used.
struct FileBytes {
    std::vector<std::uint8_t> bytes;
    std::string refusal; // set when the file cannot be taken
};

// O_NONBLOCK keeps the open from waiting on a FIFO or device before the S_ISREG check turns it
// away. O_CLOEXEC keeps the descriptor out of child processes.
FileBytes ReadRecordingBytes(const std::string& path) {
    FileBytes file;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        file.refusal = FileErrorReason(errno);
        return file;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        file.refusal = FileErrorReason(errno);
    } else if (!S_ISREG(st.st_mode)) {
        file.refusal = "это не обычный файл";
    } else if (st.st_size > kMaxRecordingFileSize) {
        file.refusal = "файл слишком велик для записи логгера";
    } else {
        // One byte more than the stated size, so a file that grew after fstat shows up as an
        // overlong read.
        file.bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
        std::size_t got = 0;
        // Loops because read may return fewer bytes than asked. An interrupted read is retried,
        // and end of file ends the loop early.
        while (got < file.bytes.size()) {
            const ssize_t n = ::read(fd, file.bytes.data() + got, file.bytes.size() - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                file.refusal = FileErrorReason(errno);
                break;
            }
            if (n == 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        // Trims to what was actually read, so a file that shrank after fstat yields only its
        // present bytes.
        file.bytes.resize(got);
        // Catches growth past the limit after fstat. A file of exactly 1,048,576 bytes at fstat
        // gets a 1,048,577-byte buffer; if it grew and all of that is read, got exceeds the limit
        // and the file is refused.
        if (file.refusal.empty() && got > static_cast<std::size_t>(kMaxRecordingFileSize)) {
            file.refusal = "файл слишком велик для записи логгера";
        }
    }
    ::close(fd);
    return file;
}

// Falls back to the path as given when it cannot be made absolute. lexically_normal works on the
// text alone and does not follow links: "a/../b.rec0" in /home/u becomes /home/u/b.rec0.
std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    const auto full = std::filesystem::absolute(path, ec);
    return ec ? path : full.lexically_normal().string();
}

// Each file is tried on its own, and a refusal or failure only skips that file unless the
// connection was lost. The exit code is a failure if any file was not added.
int Add(const ArchiveAddCommand& cmd, Archive& archive, CliStreams& io) {
    bool all = true;
    for (std::size_t index = 0; index < cmd.files.size(); ++index) {
        const std::string& path = cmd.files[index];
        const std::string shown = TerminalText(path);
        const FileBytes file = ReadRecordingBytes(path);
        if (!file.refusal.empty()) {
            io.err << "Не добавлен в архив: " << shown << ": " << file.refusal << '\n';
            all = false;
            continue;
        }
        // The archive records the file under its absolute path.
        const auto added = archive.Add(file.bytes, AbsolutePath(path));
        if (!added.Ok()) {
            io.err << "Не добавлен в архив: " << shown << ": "
                   << ArchiveMessage(added.error->message, archive) << '\n';
            all = false;
            if (added.error->connectionLost) {
                // Every file after this one would fail the same way, each with its own line.
                if (const std::size_t left = cmd.files.size() - index - 1; left > 0) {
                    io.err << "Добавление остановлено: связь с архивом потеряна. Не добавлено "
                              "файлов: "
                           << left << ".\n";
                }
                break;
            }
            continue;
        }
        // A file already in the archive counts as success and is reported with its run id.
        io.out << (added.value->alreadyThere ? "Уже в архиве, запись " : "Добавлен, запись ")
               << added.value->runId << ": " << shown << '\n';
        // A batch is reported as it goes, so that whoever watches sees how far it got.
        io.out.flush();
    }
    return all ? kExitOk : kExitFailed;
}

// Prints the error on one line and returns true, so each caller writes only the failing exit.
template <typename T>
bool Failed(const ArchiveResult<T>& result, const Archive& archive, CliStreams& io) {
    if (!result.Ok()) {
        io.err << ArchiveMessage(result.error->message, archive) << '\n';
        return true;
    }
    return false;
}

// What is at the output now: nothing, the very bytes, or something else that stays.
enum class Target { Absent, Identical, Different };

// Only a definite "does not exist" gives Absent. When existence cannot be checked, or the present
// file cannot be read (a directory, or a file over the size limit), the result is Different, so
// the output is never written over.
Target TargetState(const std::string& output, const std::vector<std::uint8_t>& bytes) {
    std::error_code ec;
    if (!std::filesystem::exists(output, ec) && !ec) {
        return Target::Absent;
    }
    const FileBytes present = ReadRecordingBytes(output);
    return present.refusal.empty() && present.bytes == bytes ? Target::Identical
                                                             : Target::Different;
}

// The steps run in order: read the bytes, check the target, write atomically, then log the
// restore. If logging fails, the file just written is removed.
int Get(const ArchiveGetCommand& cmd, Archive& archive, CliStreams& io) {
    // Bytes that no longer match their SHA-256 are refused as damaged, never written.
    const auto bytes = archive.Bytes(cmd.runId);
    if (Failed(bytes, archive, io)) {
        return kExitFailed;
    }
    const std::string shown = TerminalText(cmd.output);
    switch (TargetState(cmd.output, *bytes.value)) {
    // An identical file counts as success; nothing is written and no restore event is logged.
    case Target::Identical:
        io.out << "Файл " << shown << " уже содержит запись " << cmd.runId
               << " байт в байт; он не изменен.\n";
        return kExitOk;
    case Target::Different:
        io.err << "Файл " << shown << " уже существует и не совпадает с записью " << cmd.runId
               << "; он не перезаписан. Укажите другое имя или удалите файл.\n";
        // An existing different file is treated as a bad argument, not as a failure.
        return kExitBadArguments;
    case Target::Absent:
        break;
    }
    // The bytes are copied into a string for WriteFileAtomically.
    const std::string bytesText(bytes.value->begin(), bytes.value->end());
    if (const FileWriteResult written = WriteFileAtomically(cmd.output, bytesText); !written.Ok()) {
        io.err << TerminalText(FileWriteMessage(written, cmd.output)) << '\n';
        return kExitFailed;
    }
    // A restore the log cannot take is refused: the file, new a moment ago, goes again.
    if (const auto noted =
            archive.Note(ArchiveEventKind::Restored, cmd.runId, AbsolutePath(cmd.output));
        !noted.Ok()) {
        // The canonical path is removed when it resolves, otherwise the path as given. Any removal
        // error is not reported; the message still says the file was not kept.
        std::error_code ec;
        const auto written = std::filesystem::canonical(cmd.output, ec);
        std::filesystem::remove(ec ? std::filesystem::path(cmd.output) : written, ec);
        io.err << "Запись " << cmd.runId << " не восстановлена: журнал архива не принял событие, "
               << "файл " << shown << " не оставлен. "
               << ArchiveMessage(noted.error->message, archive) << '\n';
        return kExitFailed;
    }
    io.out << "Запись " << cmd.runId << " сохранена в " << shown << '\n';
    return kExitOk;
}

// A whole archive is reported on standard output with its counts. Damage goes to the error stream,
// naming the first broken run and event when known.
int Verify(Archive& archive, CliStreams& io) {
    const auto report = archive.Verify();
    if (Failed(report, archive, io)) {
        return kExitFailed;
    }
    const VerifyReport& r = *report.value;
    const std::string name = TerminalText(archive.DisplayName());
    if (r.Whole()) {
        io.out << "Архив " << name << " цел: проверено записей " << r.runsChecked << ", событий "
               << r.eventsChecked << ".\n";
        if (!r.olderRules.empty()) {
            io.out << "Показатели записей";
            // Prints a space before the first id and commas between the rest, giving " 3, 7" for
            // ids 3 and 7.
            for (const std::int64_t id : r.olderRules) {
                io.out << (id == r.olderRules.front() ? " " : ", ") << id;
            }
            io.out << " вычислены прежней версией правил статистики; это не повреждение.\n";
        }
        return kExitOk;
    }
    io.err << "Архив " << name << " поврежден";
    if (r.firstBrokenRun) {
        io.err << ": запись " << *r.firstBrokenRun;
    }
    if (r.firstBrokenEvent) {
        io.err << (r.firstBrokenRun ? ", " : ": ") << "событие " << *r.firstBrokenEvent;
    }
    // The ". " separator appears only when there is a detail to follow it.
    io.err << (r.detail.empty() ? "" : ". ") << ArchiveMessage(r.detail, archive) << '\n';
    return kExitFailed;
}

// Setup parses the location itself and does not go through OpenArchive, so it never prints the
// notices that opening prints.
int SetUp(const ArchiveCommand& cmd, ArchiveSetupKind kind, const ArchiveSources& sources,
          CliStreams& io) {
    std::string text;
    const auto where = ChosenLocation(cmd.location, sources, text);
    if (!where) {
        io.err << BadLocation(text) << '\n';
        return kExitFailed;
    }
    const auto done = Archive::SetUp(*where, sources.actor, kind);
    if (!done.Ok()) {
        io.err << MessageLine(done.error->message, {where->DisplayName()}) << '\n';
        return kExitFailed;
    }
    const ArchiveSetupReport& r = *done.value;
    io.out << "Архив " << TerminalText("«" + where->DisplayName() + "»") << " готов: версия схемы "
           << r.toVersion;
    // fromVersion 0 means the archive was just created. A lower version means it was upgraded.
    // Equal versions add nothing: 0 to 3 prints "(создан)", 2 to 3 prints "(обновлен с версии 2)",
    // and 3 to 3 prints neither.
    if (r.fromVersion == 0) {
        io.out << " (создан)";
    } else if (r.fromVersion < r.toVersion) {
        io.out << " (обновлен с версии " << r.fromVersion << ")";
    }
    if (where->kind == ArchiveLocation::Kind::Postgres) {
        io.out << "; права групп termix_clerk и termix_auditor выданы";
    }
    io.out << ".\n";
    return kExitOk;
}

// Tests each command kind in turn. Any action that matches none of them runs Verify; setup never
// reaches here because RunArchive handles it first.
int RunAction(const ArchiveAction& action, Archive& archive, CliStreams& io) {
    if (const auto* add = std::get_if<ArchiveAddCommand>(&action)) {
        return Add(*add, archive, io);
    }
    if (const auto* list = std::get_if<ArchiveListCommand>(&action)) {
        const auto runs = archive.List(list->filter);
        if (Failed(runs, archive, io)) {
            return kExitFailed;
        }
        io.out << (list->json ? RunListJson(*runs.value) : RunListText(*runs.value));
        return kExitOk;
    }
    if (const auto* show = std::get_if<ArchiveShowCommand>(&action)) {
        const auto run = archive.Find(show->runId);
        if (Failed(run, archive, io)) {
            return kExitFailed;
        }
        // RunJson returns no trailing newline, so one is added; RunText already ends its last
        // line.
        io.out << (show->json ? RunJson(*run.value) + "\n" : RunText(*run.value));
        return kExitOk;
    }
    if (const auto* get = std::get_if<ArchiveGetCommand>(&action)) {
        return Get(*get, archive, io);
    }
    if (const auto* place = std::get_if<ArchivePlaceCommand>(&action)) {
        if (Failed(archive.SetPlace(place->runId, place->place), archive, io)) {
            return kExitFailed;
        }
        io.out << "Место записи " << place->runId << ": " << TerminalText(place->place) << '\n';
        return kExitOk;
    }
    if (const auto* log = std::get_if<ArchiveLogCommand>(&action)) {
        const auto events = archive.Log(log->runId);
        if (Failed(events, archive, io)) {
            return kExitFailed;
        }
        io.out << (log->json ? EventLogJson(*events.value) : EventLogText(*events.value));
        return kExitOk;
    }
    return Verify(archive, io);
}

} // namespace

// An unset variable leaves environment empty, while a variable set to an empty value gives an
// empty string. limits stay unset, so the location's own waits apply.
ArchiveSources ArchiveSourcesOfSystem() {
    ArchiveSources sources;
    if (const char* env = std::getenv("TERMIX_ARCHIVE")) {
        sources.environment = env;
    }
    QSettings settings("company", kAppTitle);
    sources.settings = ReadArchiveSettings(settings);
    sources.actor = CurrentActor();
    return sources;
}

// The application guard lives for the whole command, so the SQL drivers stay loaded while the
// archive is open.
int RunArchive(const ArchiveCommand& cmd, const ArchiveSources& sources, CliStreams& io) {
    SqlApplication app;
    if (const auto* setup = std::get_if<ArchiveSetupCommand>(&cmd.action)) {
        return SetUp(cmd, setup->kind, sources, io);
    }
    // Only adding may make the archive; any other command on a mistyped place says so.
    const bool adding = std::holds_alternative<ArchiveAddCommand>(cmd.action);
    const std::unique_ptr<Archive> archive =
        OpenArchive(cmd, sources, io,
                    adding ? ArchiveOpenMode::CreateIfMissing : ArchiveOpenMode::OpenExisting);
    if (!archive) {
        return kExitFailed;
    }
    // Verify is refused outright when opening warned of a stale view.
    if (archive->StaleViewWarning() && std::holds_alternative<ArchiveVerifyCommand>(cmd.action)) {
        // What cannot be seen cannot be vouched for.
        io.err << "Архив " << TerminalText(archive->DisplayName())
               << " не проверен: проверка требует права записи в его папку.\n";
        return kExitFailed;
    }
    return RunAction(cmd.action, *archive, io);
}

// Never fails the download. Every problem becomes a warning string for the caller to show. The
// command line plays no part: the location comes only from the environment and the settings.
std::optional<std::string> ArchiveSavedDownload(const ArchiveSources& sources,
                                                std::span<const std::uint8_t> rec0Bytes,
                                                const std::string& savedPath) {
    if (!sources.settings.addDownloads) {
        return std::nullopt;
    }
    std::string text;
    const auto where = ChosenLocation(std::nullopt, sources, text);
    if (!where) {
        return "Внимание: запись не добавлена в архив: " + BadLocationDetail(text);
    }
    // The application is made only after the location parses, so a bad setting costs no Qt
    // start-up.
    SqlApplication app;
    // An empty result means the run was archived.
    const auto failed =
        ArchiveDownloadedRun(*where, sources.actor, rec0Bytes, AbsolutePath(savedPath));
    if (!failed) {
        return std::nullopt;
    }
    return MessageLine(NotArchivedWarning(*failed), {where->DisplayName(), savedPath});
}

// Returns one entry per requested id, in the order given. Each entry carries either the loaded run
// or the reason it failed.
std::vector<RunLoad> LoadArchiveRuns(const std::vector<std::int64_t>& runIds,
                                     const std::optional<std::string>& location,
                                     const ArchiveSources& sources) {
    std::vector<RunLoad> loads;
    if (runIds.empty()) {
        return loads;
    }
    // Gives every id the same failure reason. It returns a copy of loads, which it has filled
    // through its reference capture.
    auto failAll = [&](const std::string& why) {
        for (const std::int64_t id : runIds) {
            loads.emplace_back(RunFailure{RunSourceLabel(ArchiveRunSource{id}), why});
        }
        return loads;
    };
    std::string text;
    const auto where = ChosenLocation(location, sources, text);
    if (!where) {
        return failAll(BadLocationDetail(text));
    }
    SqlApplication app;
    auto opened = Archive::Open(*where, sources.actor);
    if (!opened.Ok()) {
        return failAll(opened.error->message);
    }
    Archive& archive = **opened.value;
    for (const std::int64_t id : runIds) {
        const std::string label = RunSourceLabel(ArchiveRunSource{id});
        // The run's place comes from Find, and its exact bytes from a separate Bytes call.
        const auto run = archive.Find(id);
        if (!run.Ok()) {
            loads.emplace_back(RunFailure{label, run.error->message});
            continue;
        }
        // Bytes that no longer match their SHA-256 are refused as damaged.
        const auto bytes = archive.Bytes(id);
        if (!bytes.Ok()) {
            loads.emplace_back(RunFailure{label, bytes.error->message});
            continue;
        }
        loads.push_back(LoadRunBytes(label, *bytes.value, run.value->place));
    }
    return loads;
}

// Stops at the first event the log refuses. Events already noted for earlier ids stay in the log.
std::optional<std::string> NoteArchivedExport(const std::vector<std::int64_t>& runIds,
                                              const std::string& detail,
                                              const std::optional<std::string>& location,
                                              const ArchiveSources& sources) {
    if (runIds.empty()) {
        return std::nullopt;
    }
    const std::string unnoted = "Внимание: файл " + TerminalText(detail) +
                                " записан, но журнал архива не отметил экспорт: ";
    std::string text;
    const auto where = ChosenLocation(location, sources, text);
    if (!where) {
        // The detail without the program prefix, which is what BadLocationDetail would give.
        return unnoted + BadLocation(text).substr(std::string("termix-cli: ").size());
    }
    SqlApplication app;
    auto opened = OpenToNote(*where, sources.actor);
    if (!opened.Ok()) {
        return unnoted + MessageLine(opened.error->message, {where->DisplayName()});
    }
    Archive& archive = **opened.value;
    for (const std::int64_t id : runIds) {
        if (const auto noted = archive.Note(ArchiveEventKind::Exported, id, detail); !noted.Ok()) {
            return unnoted + ArchiveMessage(noted.error->message, archive);
        }
    }
    return std::nullopt;
}
