// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/ArchiveArgs.h"
#include "cli/CompareArgs.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

struct HelpCommand {};
struct VersionCommand {};

struct DownloadCommand {
    std::string output;
};

// Every field that is absent keeps the remembered setup value.
struct ConfigureCommand {
    std::string name;
    std::optional<int> sampleRate;  // index into PeriodTable
    std::optional<int> samplePoint; // index into PointsTable
    std::optional<int> startMode;   // 0 by the button, 1 at once
    std::optional<int> tempUnit;    // 0 °C, 1 °F
    std::optional<std::string> tempLow;
    std::optional<std::string> tempHigh;
    std::optional<bool> ledAlarm;
    std::optional<int> flashCycle; // 0, 1, 2
    bool erase = false;            // the logger may hold recorded values; the setup erases them
};

struct InfoCommand {
    std::string path;
    bool json = false;
};

// Samples first ... last of a recording (numbers from 1); absent: the run's first or last.
struct SampleRange {
    std::optional<int> first;
    std::optional<int> last;
};

struct ReportCommand {
    std::string path;
    std::string output; // written under exactly this name
    SampleRange range;
    std::optional<int> languageId; // absent: the system's
    bool csv = false;              // the output's name ends in ".csv", in any case
};

enum class ExportFormat { Bmp, Png, Pdf };

struct ExportCommand {
    std::string path;
    std::string output; // its extension picks the format
    ExportFormat format = ExportFormat::Png;
    int width = 1920; // raster formats only
    int height = 1080;
    std::optional<int> scheme; // absent: the one in "VIEW CONFIG"
    SampleRange range;
};

struct StatsCommand {
    std::string path;
    SampleRange range;
    bool json = false;
    std::optional<double> activationEnergy; // kJ/mol; absent: 83.145 (ΔH/R = 10,000 K)
};

// The one-page PDF summary, written under exactly the output's name.
struct SummaryCommand {
    std::string path;
    std::string output;
    SampleRange range;
};

// Looks at the machine and says why the logger can or cannot be used.
struct DoctorCommand {
    bool json = false;
};

using CliCommand = std::variant<HelpCommand, VersionCommand, DownloadCommand, ConfigureCommand,
                                InfoCommand, ReportCommand, ExportCommand, StatsCommand,
                                SummaryCommand, DoctorCommand, ArchiveCommand, CompareCommand>;

struct ParsedArgs {
    std::optional<CliCommand> command;
    std::string error; // names the argument that was refused; set when command is empty
};

// The arguments after the program's name. "--opt=value" is the same as "--opt value".
ParsedArgs ParseCliArgs(const std::vector<std::string>& args);

// What --help prints.
std::string UsageText();

// What --version prints: "termix-cli" and the project's version.
std::string VersionText();
