// SPDX-License-Identifier: GPL-3.0-or-later
#include "compare/Study.h"

#include "chart/ChartScales.h"
#include "export/SummaryAxis.h"
#include "platform/FileErrorText.h"
#include "platform/Sha256.h"
#include "stats/StatsReport.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kArchivePrefix = "archive:";

// More than any recording can be: a header, 32,767 samples and room for trailing bytes.
constexpr off_t kMaxRunFileSize = 1 << 20;

// Division rounding toward negative infinity, where C++ truncates toward zero. FloorDiv(-7, 2)
// gives q = -3 with a remainder and differing signs, so the result is -4; FloorDiv(7, 2) stays 3.
// SamplesWithin needs this for seconds that lie before a run's start.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Saturates instead of wrapping, so a converted value outside the int16 range becomes the nearest
// end of that range.
std::int16_t ClampToInt16(long long v) {
    return static_cast<std::int16_t>(std::clamp<long long>(
        v, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

// Tenths of °F to tenths of °C, rounded to the nearest tenth (halves away from zero).
std::int16_t ToCelsiusTenths(std::int16_t fahrenheitTenths) {
    const long long n = (static_cast<long long>(fahrenheitTenths) - 320) * 5;
    // Adding 4 before dividing by 9 rounds to the nearest tenth. For 98.6 °F: (986 - 320) * 5 =
    // 3330, and 3334 / 9 = 370, so 37.0 °C. Negative values are rounded on their magnitude and
    // then negated, so -400 (-40.0 °F) gives -((3600 + 4) / 9) = -400.
    const long long q = n >= 0 ? (n + 4) / 9 : -((-n + 4) / 9);
    return ClampToInt16(q);
}

// toFahrenheit names the unit converted into, which is the study's unit, not the run's.
std::int16_t Convert(std::int16_t tenths, bool toFahrenheit) {
    return toFahrenheit ? ToFahrenheitTenths(tenths) : ToCelsiusTenths(tenths);
}

// A block's limit in tenths of the study's unit; none for one the chart would not draw.
std::optional<int> LimitInStudyUnit(float limit, bool convert, bool toFahrenheit) {
    const std::optional<int> tenths = AlarmTenths(limit);
    // Without conversion the tenths pass through as they are, including none.
    if (!tenths || !convert) {
        return tenths;
    }
    // A limit outside int16 cannot go through the tenths conversion, which takes int16, so it is
    // dropped rather than clamped to a different value.
    if (*tenths < std::numeric_limits<std::int16_t>::min() ||
        *tenths > std::numeric_limits<std::int16_t>::max()) {
        return std::nullopt;
    }
    return Convert(static_cast<std::int16_t>(*tenths), toFahrenheit);
}

// The block's float for a limit in tenths: a quarter tenth outwards from zero, so that
// AlarmTenths (which truncates ten times the float) gives the same tenths back.
float LimitFloat(const std::optional<int>& tenths) {
    // No limit becomes infinity in the block's float.
    if (!tenths) {
        return std::numeric_limits<float>::infinity();
    }
    // Example: 75 tenths gives 7.525, and ten times that truncates to 75. -3 gives -0.325, which
    // truncates toward zero to -3. A plain 0.7 is stored as a float just below 0.7, so ten times
    // it would truncate to 6 instead of 7.
    const double nudge = *tenths > 0 ? 0.25 : *tenths < 0 ? -0.25 : 0.0;
    return static_cast<float>((*tenths + nudge) / 10.0);
}

// Degrees typed for the study in tenths, kept within what any sample can be compared with.
int TypedTenths(double degrees) {
    // NaN or infinity counts as 0 degrees. The clamp to ±1e8 tenths keeps the int cast defined.
    // Example: 7.25 gives 72.5, which std::round takes away from zero to 73.
    const double tenths = std::isfinite(degrees) ? std::round(degrees * 10.0) : 0.0;
    return static_cast<int>(std::clamp(tenths, -1e8, 1e8));
}

std::string UnitText(bool fahrenheit) {
    return fahrenheit ? "°F" : "°C";
}

// from_chars accepts no plus sign or leading blank, so "+5", " 5", "5x" and a number past int64
// all give none. A minus sign parses but is refused by v < 1, as 0 is.
std::optional<std::int64_t> WholePositive(std::string_view s) {
    std::int64_t v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size() || v < 1) {
        return std::nullopt;
    }
    return v;
}

// The axis counts seconds in an int, as the chart's window does: some 68 years.
constexpr std::int64_t kMaxAxisSec = 0x7FFFFFFF;

// Why a run cannot join, or nothing.
std::string Refusal(const Recording& r, bool alignStarts) {
    // The empty check must come first: the length test below subtracts one from the sample count,
    // which would wrap for an empty recording.
    if (r.samples.empty()) {
        return "в записи нет ни одного значения";
    }
    if (r.config.periodSec == 0) {
        return "в записи не указан период измерений";
    }
    // The span from the first to the last sample, (samples - 1) * periodSec, must fit the axis's
    // int seconds.
    if (static_cast<std::int64_t>(r.samples.size() - 1) * r.config.periodSec > kMaxAxisSec) {
        return "запись длиннее, чем вмещает ось времени сравнения";
    }
    // With starts aligned, every run sits at 0. Only then can a first sample whose clock stamp is
    // not a date be used.
    if (!alignStarts && !IsValid(SampleTime(r.config, 1))) {
        return "время начала записи не является датой; сравнить ее можно только с "
               "выравниванием начал";
    }
    return {};
}

} // namespace

std::optional<RunSource> ParseRunSource(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    // rfind at position 0 tests whether the text starts with the prefix. Whatever follows
    // "archive:" must be a whole positive number; "archive:" alone or "archive:x" is refused
    // rather than taken as a file path.
    if (text.rfind(kArchivePrefix, 0) == 0) {
        const auto id = WholePositive(std::string_view(text).substr(kArchivePrefix.size()));
        if (!id) {
            return std::nullopt;
        }
        return ArchiveRunSource{*id};
    }
    // Any other non-empty text is kept unchanged as the path.
    return FileRunSource{text};
}

std::string RunSourceLabel(const RunSource& source) {
    if (const auto* file = std::get_if<FileRunSource>(&source)) {
        return file->path;
    }
    return std::string(kArchivePrefix) + std::to_string(std::get<ArchiveRunSource>(source).runId);
}

RunLoad LoadRunBytes(const std::string& label, std::span<const std::uint8_t> bytes,
                     const std::string& place) {
    // The bytes are copied into a string stream because ReadRecording reads from a stream.
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    RecordingReadResult read = ReadRecording(in);
    // An empty input gets its own message naming the label; every other failed status takes
    // ReadRecording's message.
    if (read.status == RecordingReadStatus::Empty) {
        return RunFailure{label, "Файл " + label + " пуст: в нем нет записи."};
    }
    if (read.status != RecordingReadStatus::Ok) {
        return RunFailure{label, RecordingReadMessage(read, label)};
    }
    // The hash covers the very bytes that were parsed, so the SHA-256 matches the file or archive
    // copy as it was read.
    return LoadedRun{label, place, Sha256Hex(bytes), std::move(read.recording)};
}

RunLoad LoadRunFile(const std::string& path) {
    // O_NONBLOCK keeps open from waiting on a FIFO or similar special file. fstat then turns away
    // anything that is not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return RunFailure{path, FileErrorText(errno, path)};
    }
    std::vector<std::uint8_t> bytes;
    int error = 0;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode) || st.st_size > kMaxRunFileSize) {
        ::close(fd);
        // Non-regular files and files over kMaxRunFileSize get kWrongMagicText without being read.
        return RunFailure{path, kWrongMagicText};
    } else {
        // One byte more than the size says, to see a file that grew while read.
        bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
        std::size_t got = 0;
        // Reading stops when the buffer is full, at end of file (n == 0, which leaves error at 0)
        // or on an error. A read interrupted by a signal (EINTR) is retried.
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                error = n < 0 ? errno : 0;
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        // The buffer shrinks to what was read. A file that shrank ends short, and one that grew
        // passes its one extra byte on to the parser.
        bytes.resize(got);
    }
    ::close(fd);
    if (error != 0) {
        return RunFailure{path, FileErrorText(error, path)};
    }
    // A file has no place, so place stays empty.
    return LoadRunBytes(path, bytes);
}

std::string LimitsNoteText(const StudyLimits& limits) {
    // Only Differing yields text; Shared and Typed give an empty string.
    if (limits.source == StudyLimits::Source::Differing) {
        return "Границы не показаны: у записей они разные; задайте границы исследования";
    }
    return {};
}

std::int64_t StudyRun::EndSec() const {
    // Using the sample count as k gives the last sample's second. Example: start 600 and 3 samples
    // every 300 s give 600 + 2 * 300 = 1200.
    return SampleSec(static_cast<int>(recording.samples.size()));
}

StudyBuild MakeStudy(std::vector<LoadedRun> runs, const StudyOptions& options) {
    StudyBuild build;
    Study& study = build.study;
    study.alignStarts = options.alignStarts;
    std::vector<std::int64_t> firstSeconds;
    std::vector<std::pair<std::optional<int>, std::optional<int>>> ownLimits;
    // firstSeconds and ownLimits get one entry per run that joins, in step with study.runs, until
    // the compaction below.
    for (LoadedRun& loaded : runs) {
        if (const std::string why = Refusal(loaded.recording, options.alignStarts); !why.empty()) {
            build.failures.push_back({loaded.label, "Запись " + loaded.label + ": " + why + "."});
            continue;
        }
        // The cap is checked after Refusal, so refused runs do not use up places among
        // kMaxStudyRuns.
        if (static_cast<int>(study.runs.size()) == kMaxStudyRuns) {
            build.failures.push_back({loaded.label, "Запись " + loaded.label +
                                                        " не сравнивается: в исследовании не "
                                                        "больше " +
                                                        std::to_string(kMaxStudyRuns) +
                                                        " записей."});
            continue;
        }
        const bool fahrenheit = IsFahrenheit(loaded.recording.config);
        // The study's unit is that of the first run that joins, not of the first run given.
        if (study.runs.empty()) {
            study.fahrenheit = fahrenheit;
        }
        StudyRun run;
        run.label = std::move(loaded.label);
        run.loggerName = LoggerName(loaded.recording.config);
        run.place = std::move(loaded.place);
        run.sha256 = std::move(loaded.sha256);
        run.recording = std::move(loaded.recording);
        run.periodSec = run.recording.config.periodSec;
        LoggerConfig& c = run.recording.config;
        const bool convert = fahrenheit != study.fahrenheit;
        // Limits are converted before the block's floats are overwritten. They are kept in tenths
        // of the study's unit for the shared-limit test below.
        const auto low = LimitInStudyUnit(c.tempLowAlarm, convert, study.fahrenheit);
        const auto high = LimitInStudyUnit(c.tempHighAlarm, convert, study.fahrenheit);
        ownLimits.emplace_back(low, high);
        if (convert) {
            run.convertedUnit = true;
            c.tempLowAlarm = LimitFloat(low);
            c.tempHighAlarm = LimitFloat(high);
            // The value is 1 when the study is in °F and 0 otherwise, so the block's unit matches
            // its converted samples and limits.
            c.tempUnit = study.fahrenheit ? 1 : 0;
            for (std::int16_t& v : run.recording.samples) {
                v = Convert(v, study.fahrenheit);
            }
            // The number in the note is the run's place among the runs joined so far.
            build.notes.push_back("Запись " + std::to_string(study.runs.size() + 1) + " (" +
                                  run.label + "): " + UnitText(fahrenheit) + " пересчитаны в " +
                                  UnitText(study.fahrenheit));
        }
        // Aligned runs all start at 0. Otherwise each run is placed at its first sample, in
        // seconds since the epoch by its logger clock.
        firstSeconds.push_back(
            options.alignStarts ? 0 : SecondsSinceEpoch(SampleTime(run.recording.config, 1)));
        study.runs.push_back(std::move(run));
    }

    // The origin is the first sample of the run with the smallest firstSeconds; on ties,
    // min_element takes the first.
    if (!options.alignStarts && !study.runs.empty()) {
        const std::size_t earliest = static_cast<std::size_t>(
            std::min_element(firstSeconds.begin(), firstSeconds.end()) - firstSeconds.begin());
        study.origin = SampleTime(study.runs[earliest].recording.config, 1);
    }
    const std::int64_t originSec =
        firstSeconds.empty() ? 0 : *std::min_element(firstSeconds.begin(), firstSeconds.end());
    // A run ending beyond what the axis holds lies decades from the earliest (a logger clock
    // set wrong): it is left out rather than cut short. The earliest run always fits.
    std::size_t kept = 0;
    // Compacts in place and keeps the order: kept runs and their ownLimits move down over dropped
    // ones. With runs A, B, C and B too far off, C moves to index 1 and both vectors shrink to 2.
    for (std::size_t i = 0; i < study.runs.size(); ++i) {
        StudyRun& run = study.runs[i];
        // startSec is the run's first sample measured from the origin, which is the minimum, so it
        // is never negative.
        run.startSec = firstSeconds[i] - originSec;
        if (run.EndSec() > kMaxAxisSec) {
            build.failures.push_back({run.label, "Запись " + run.label +
                                                     ": лежит слишком далеко во времени от "
                                                     "остальных записей."});
            continue;
        }
        study.endSec = std::max(study.endSec, run.EndSec());
        if (kept != i) {
            ownLimits[kept] = ownLimits[i];
            study.runs[kept] = std::move(run);
        }
        ++kept;
    }
    study.runs.resize(kept);
    ownLimits.resize(kept);

    // Limits typed for the study win; else the runs' own, when every run has the same.
    StudyLimits& limits = study.limits;
    // Typed limits count only when both are given; one alone falls through to the runs' own
    // limits.
    if (options.lowLimit && options.highLimit) {
        limits.source = StudyLimits::Source::Typed;
        limits.lowTenths = TypedTenths(*options.lowLimit);
        limits.highTenths = TypedTenths(*options.highLimit);
    } else if (!ownLimits.empty()) {
        // Pairs compare as optionals, so two runs without a low limit agree on it. With no runs
        // left and none typed, the source stays Shared with no limits.
        const bool shared = std::all_of(ownLimits.begin(), ownLimits.end(),
                                        [&](const auto& own) { return own == ownLimits.front(); });
        limits.source = shared ? StudyLimits::Source::Shared : StudyLimits::Source::Differing;
        if (shared) {
            limits.lowTenths = ownLimits.front().first;
            limits.highTenths = ownLimits.front().second;
        }
    }
    return build;
}

ChartWindow WholeStudyWindow(const Study& study) {
    // The defaults of 0 stand when no run has any samples.
    int lowest = 0;
    int highest = 0;
    bool any = false;
    for (const StudyRun& run : study.runs) {
        const auto [lo, hi] =
            std::minmax_element(run.recording.samples.begin(), run.recording.samples.end());
        // lo equals end only for an empty sample list.
        if (lo == run.recording.samples.end()) {
            continue;
        }
        lowest = any ? std::min<int>(lowest, *lo) : *lo;
        highest = any ? std::max<int>(highest, *hi) : *hi;
        any = true;
    }
    auto limit = [](const std::optional<int>& tenths) {
        return tenths ? std::optional<double>(*tenths) : std::nullopt;
    };
    const SummaryValueAxis axis = MakeSummaryValueAxis(
        lowest, highest, limit(study.limits.lowTenths), limit(study.limits.highTenths));
    ChartWindow window;
    window.first = 0;
    // The end is at least 1, so the window has a width even when every run has a single sample.
    window.last = static_cast<int>(std::clamp<std::int64_t>(study.endSec, 1, 0x7FFFFFFF));
    window.top = axis.top;
    window.bottom = axis.bottom;
    return window;
}

std::optional<ChartWindow> StudyWindowBetween(const Study& study,
                                              const std::optional<CivilDateTime>& firstTime,
                                              const std::optional<CivilDateTime>& lastTime) {
    ChartWindow window = WholeStudyWindow(study);
    // With no bounds given, the window is the whole study.
    if (!firstTime && !lastTime) {
        return window;
    }
    // Absolute times mean nothing on an elapsed-time axis or without an origin.
    if (study.alignStarts || !study.origin) {
        return std::nullopt;
    }
    const std::int64_t origin = SecondsSinceEpoch(*study.origin);
    // Example: origin 10:00:00 and firstTime 09:00:00 give from = -3600, clamped to 0 below. A
    // lastTime past the end is clamped to endSec.
    std::int64_t from = firstTime ? SecondsSinceEpoch(*firstTime) - origin : 0;
    std::int64_t to = lastTime ? SecondsSinceEpoch(*lastTime) - origin : study.endSec;
    from = std::max<std::int64_t>(from, 0);
    to = std::min(to, study.endSec);
    // Both bounds before the study, or both after its end, leave from above to.
    if (from > to) {
        return std::nullopt;
    }
    // A window of one second still spans one second, as the chart needs a width.
    if (to == from) {
        ++to;
    }
    window.first = static_cast<int>(from);
    window.last = static_cast<int>(std::min<std::int64_t>(to, 0x7FFFFFFF));
    return window;
}

std::optional<CivilDateTime> StudyTimeAt(const Study& study, std::int64_t sec) {
    // On an aligned axis, seconds are elapsed time, so there is no clock time to give.
    if (study.alignStarts || !study.origin) {
        return std::nullopt;
    }
    return AddSeconds(*study.origin, sec);
}

std::optional<std::pair<int, int>> SamplesWithin(const StudyRun& run, std::int64_t fromSec,
                                                 std::int64_t toSec) {
    const std::int64_t count = static_cast<std::int64_t>(run.recording.samples.size());
    // A periodSec of 0 would divide by zero in FloorDiv.
    if (run.periodSec <= 0 || count == 0 || fromSec > toSec) {
        return std::nullopt;
    }
    // The first sample at or after fromSec, the last at or before toSec.
    const std::int64_t first =
        std::max<std::int64_t>(1, -FloorDiv(run.startSec - fromSec, run.periodSec) + 1);
    const std::int64_t last = std::min(count, FloorDiv(toSec - run.startSec, run.periodSec) + 1);
    // A range that falls between two samples, or wholly outside the run, leaves first above last.
    if (first > last) {
        return std::nullopt;
    }
    return std::pair(static_cast<int>(first), static_cast<int>(last));
}

std::string StudyTimeText(const Study& study, std::int64_t sec) {
    // With a clock origin, the stamp is printed. Otherwise the text is elapsed days and time with
    // a sign.
    if (const auto t = StudyTimeAt(study, sec)) {
        return StampText(*t);
    }
    // Example: -93784 s prints "-1 02:03:04", and 0 prints "+0 00:00:00".
    const std::int64_t magnitude = sec < 0 ? -sec : sec;
    char buf[64];
    std::snprintf(
        buf, sizeof buf, "%s%lld %02lld:%02lld:%02lld", sec < 0 ? "-" : "+",
        static_cast<long long>(magnitude / 86400), static_cast<long long>(magnitude % 86400 / 3600),
        static_cast<long long>(magnitude % 3600 / 60), static_cast<long long>(magnitude % 60));
    return buf;
}
