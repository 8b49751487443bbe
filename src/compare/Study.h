// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/ChartWindow.h"
#include "platform/CivilTime.h"
#include "recording/RecordingFile.h"
#include "stats/RecordingStats.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

// Several runs on one time axis: a temperature mapping study, the runs of one route, this week
// against last. Plain C++: the window, the command line and the report all work from this.

inline constexpr int kMinStudyRuns = 2;
inline constexpr int kMaxStudyRuns = 64;

// A run as the user names it: a .rec0 file, or "archive:ID" for a run kept in the archive.
struct FileRunSource {
    std::string path;
};
struct ArchiveRunSource {
    std::int64_t runId = 0;
};
using RunSource = std::variant<FileRunSource, ArchiveRunSource>;
// "archive:12" is a run of the archive; anything else a path. Nothing for "archive:" with no
// whole positive number after it.
std::optional<RunSource> ParseRunSource(const std::string& text);
// How messages name a run: the path as given, or "archive:ID".
std::string RunSourceLabel(const RunSource& source);

// A run read, before it joins a study.
struct LoadedRun {
    std::string label;  // RunSourceLabel of where it came from
    std::string place;  // the archive's place; empty for a file
    std::string sha256; // lowercase hex of the exact bytes read
    Recording recording;
};
// A run that could not be read or placed: named, with the cause in the program's language.
struct RunFailure {
    std::string label;
    std::string message;
};
using RunLoad = std::variant<LoadedRun, RunFailure>;
// The bytes of a .rec0 file (the file's own or the archive's copy).
RunLoad LoadRunBytes(const std::string& label, std::span<const std::uint8_t> bytes,
                     const std::string& place = {});
RunLoad LoadRunFile(const std::string& path);

// What the user chose for the study.
struct StudyOptions {
    // Every run on time since its own first sample, for shipments.
    bool alignStarts = false;
    // Limits typed for the study, in degrees of the study's unit; both or neither.
    std::optional<double> lowLimit;
    std::optional<double> highLimit;
};

// The alarm limits the chart draws and the table counts against.
struct StudyLimits {
    enum class Source {
        Shared,    // every run has the same limits in its block
        Typed,     // typed for the study
        Differing, // the runs' limits differ and none were typed: none drawn or counted
    };
    Source source = Source::Shared;
    std::optional<int> lowTenths; // set when drawn and counted
    std::optional<int> highTenths;
};
// Why no limits are drawn, for the window and the report; empty when some are.
std::string LimitsNoteText(const StudyLimits& limits);

// One run of a study. Samples and limits are in the study's unit (the first run's).
struct StudyRun {
    std::string label;
    std::string loggerName;
    std::string place;
    std::string sha256;
    Recording recording;
    bool convertedUnit = false; // its own unit was the other one
    // Sample k lies at startSec + (k - 1) * periodSec on the study's axis.
    std::int64_t startSec = 0;
    std::int64_t periodSec = 0;
    std::int64_t SampleSec(int k) const { return startSec + (k - 1) * periodSec; }
    std::int64_t EndSec() const;
};

struct Study {
    std::vector<StudyRun> runs; // in the order given, at most kMaxStudyRuns
    bool fahrenheit = false;
    bool alignStarts = false;
    // The logger-clock time at 0 on the axis (the earliest first sample); none when aligned.
    std::optional<CivilDateTime> origin;
    std::int64_t endSec = 0; // the latest last sample
    StudyLimits limits;
};

// A study of the runs that can take part, and the rest as failures. A run joins when it has at
// least one sample, a period, and (unless aligned) a clock stamp that is a date. A run in the
// other unit is converted to the first run's; notes says so, one line per run, in the program's
// language. More than kMaxStudyRuns: the runs beyond are failures.
struct StudyBuild {
    Study study;
    std::vector<RunFailure> failures;
    std::vector<std::string> notes;
};
StudyBuild MakeStudy(std::vector<LoadedRun> runs, const StudyOptions& options);

// The whole study: first = 0, last = endSec (at least 1), the value range from the data and the
// limits as the one-page summary scales it.
ChartWindow WholeStudyWindow(const Study& study);
// A window narrowed to absolute times (--first-time, --last-time); nothing when it holds no
// second of the study or is given while aligned.
std::optional<ChartWindow> StudyWindowBetween(const Study& study,
                                              const std::optional<CivilDateTime>& firstTime,
                                              const std::optional<CivilDateTime>& lastTime);
// The time at a second of the axis; none when aligned (the axis is elapsed time).
std::optional<CivilDateTime> StudyTimeAt(const Study& study, std::int64_t sec);
// Sample numbers first ... last of a run that lie in [fromSec, toSec]; none when none does.
std::optional<std::pair<int, int>> SamplesWithin(const StudyRun& run, std::int64_t fromSec,
                                                 std::int64_t toSec);
// The text of a second on the axis: "dd-mm-yyyy hh:mm:ss", or elapsed "+D hh:mm:ss" when
// aligned.
std::string StudyTimeText(const Study& study, std::int64_t sec);
