// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/CliArgs.h"
#include "platform/CivilTime.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

class Pause;
struct ArchiveSources;
class UsbLibrary;
struct LinkTimeouts;

// Exit codes of termix-cli.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitBadArguments = 2;
// configure: the logger took the block, but the settings file could not remember it.
inline constexpr int kExitSettingsNotSaved = 3;

// What the commands need from outside, so tests can stand in for each of them.
struct CliStreams {
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal = false; // progress is shown only on a terminal
};

// What happens to a run once its file is saved (the archive takes it): the bytes saved and
// the path; nothing, or one warning that leaves the download a success.
using SavedRunHook =
    std::function<std::optional<std::string>(std::span<const std::uint8_t>, const std::string&)>;

// Reads the logger and writes its run to the recording file.
int RunDownload(const DownloadCommand& cmd, UsbLibrary& usb, Pause& pause, CliStreams& io);
// The same with the link's time-outs given (tests on an emulated bus keep them short), and
// what follows the saved file.
int RunDownload(const DownloadCommand& cmd, UsbLibrary& usb, Pause& pause, CliStreams& io,
                const LinkTimeouts& timeouts, const SavedRunHook& afterSaved = {});

// Builds the block from the remembered setup and the options, validates it, sends it, and
// remembers the values in settingsFile once the logger has taken it.
int RunConfigure(const ConfigureCommand& cmd, UsbLibrary& usb, Pause& pause, const Clock& clock,
                 const std::filesystem::path& settingsFile, CliStreams& io);
int RunConfigure(const ConfigureCommand& cmd, UsbLibrary& usb, Pause& pause, const Clock& clock,
                 const std::filesystem::path& settingsFile, CliStreams& io,
                 const LinkTimeouts& timeouts);

// Opens a recording as the program does and describes it.
int RunInfo(const InfoCommand& cmd, CliStreams& io);

struct CliEnvironment {
    CliStreams io;
    // Made only for commands that talk to a logger; null means no USB library at all.
    std::function<std::unique_ptr<UsbLibrary>()> makeUsb;
    const Clock& clock;
    Pause& pause;
    std::filesystem::path settingsFile;
    // The system's language identifier for reports; empty: from the system locale.
    std::function<int()> systemLanguage = {};
    // The archive's setting besides --archive, and who acts; empty: ArchiveSourcesOfSystem.
    std::function<ArchiveSources()> archiveSources = {};
};

// The whole program: parse, run, exit code.
int RunCli(const std::vector<std::string>& args, CliEnvironment& env);

// Texts of the command line's own (the program's dialogs have none for these cases).
inline constexpr const char* kDownloadNoConnectionText =
    "Подключение невозможно. Убедитесь, что логгер подключен к ПК и повторите снова .";
inline constexpr const char* kDownloadReadFailedText =
    "Считывание данных из логгера не выполнено..";
