// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/CsvReport.h"

#include "document/DataLoggerDoc.h"
#include "recording/LoggerConfig.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>

namespace {

// "2024-02-28T22:05:00"; nothing for a time that cannot be told. Gives the end.
char* PutIsoTime(char* p, char* end, const CivilDateTime& t) {
    // Returning p unchanged leaves the time cell empty, so the row reads "5,,21.0".
    if (!IsValid(t)) {
        return p;
    }
    const int n =
        std::snprintf(p, static_cast<std::size_t>(end - p), "%04d-%02d-%02dT%02d:%02d:%02d", t.year,
                      t.month, t.day, t.hour, t.minute, t.second);
    // A negative result from snprintf adds nothing to the row.
    return n > 0 ? p + n : p;
}

char* PutInt(char* p, char* end, long long v) {
    return std::to_chars(p, end, v).ptr;
}

// Tenths of a degree as "-12.3": integer digits, so no locale can change the point.
char* PutTenths(char* p, char* end, int tenths) {
    // The sign is written apart from the digits, because -5 tenths divided by 10 gives 0 and would
    // print as "0.5"; this way it prints as "-0.5", and -123 prints as "-12.3".
    if (tenths < 0) {
        *p++ = '-';
    }
    const int magnitude = tenths < 0 ? -tenths : tenths;
    p = PutInt(p, end, magnitude / 10);
    *p++ = '.';
    *p++ = static_cast<char>('0' + magnitude % 10);
    return p;
}

} // namespace

CsvTimes StreamCsvReport(ByteSink& sink, const LoggerConfig& config,
                         std::span<const std::int16_t> samples, int first, int last) {
    sink.Write(IsFahrenheit(config) ? "index,time,temperature_F\n" : "index,time,temperature_C\n");
    // Starts as AllTold and drops to SomeUnknown at the first row whose time is invalid; it never
    // goes back.
    CsvTimes times = CsvTimes::AllTold;
    const int count = static_cast<int>(samples.size());
    // Clamped to the samples that exist: first 0 and last 500 with 300 samples reads samples 1 to
    // 300; a last below the first writes the header only.
    const int from = std::max(first, 1);
    const int to = std::min(last, count);
    char row[96];
    char* const end = row + sizeof row;
    // In 64 bits, so a last sample at the largest int never steps past it.
    for (std::int64_t sample = from; sample <= to; ++sample) {
        const int k = static_cast<int>(sample);
        const CivilDateTime t = SampleTime(config, k);
        if (!IsValid(t)) {
            times = CsvTimes::SomeUnknown;
        }
        // The index counts from first, not from the start of the recording: with first 11, sample
        // 11 is row 1.
        char* p = PutInt(row, end, static_cast<long long>(k) - first + 1);
        *p++ = ',';
        p = PutIsoTime(p, end, t);
        *p++ = ',';
        // Sample numbers begin at 1, so sample k is element k-1.
        p = PutTenths(p, end, samples[static_cast<std::size_t>(k - 1)]);
        *p++ = '\n';
        sink.Write(std::string_view(row, static_cast<std::size_t>(p - row)));
    }
    return times;
}

std::string CsvReportBytes(const LoggerConfig& config, std::span<const std::int16_t> samples,
                           int first, int last) {
    const long long rows = last >= first ? static_cast<long long>(last) - first + 1 : 0;
    // About 34 bytes a row plus 64 for the header; 1000 rows reserve 34064 bytes, and the row
    // count is capped at 1048576 so that a huge window cannot ask for a huge reservation up front.
    StringSink sink(static_cast<std::size_t>(64 + std::min<long long>(rows, 1 << 20) * 34));
    StreamCsvReport(sink, config, samples, first, last);
    return sink.Take();
}

std::string CsvReport(const CDataLoggerDoc& doc) {
    const ChartWindow window = doc.Window();
    return CsvReportBytes(doc.m_config, doc.Samples(), window.first, window.last);
}

CsvWriteResult WriteCsvReport(const std::filesystem::path& path, const CDataLoggerDoc& doc) {
    const ChartWindow window = doc.Window();
    CsvWriteResult result;
    // The rows go straight into the file sink; times is set inside the callback, before result is
    // returned.
    result.file = StreamFileAtomically(path, [&](FileSink& sink) {
        result.times =
            StreamCsvReport(sink, doc.m_config, doc.Samples(), window.first, window.last);
    });
    return result;
}
