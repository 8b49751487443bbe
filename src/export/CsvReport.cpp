#include "export/CsvReport.h"

#include "document/DataLoggerDoc.h"
#include "recording/LoggerConfig.h"

#include <algorithm>
#include <cstdio>

namespace {

// "2024-02-28T22:05:00"; printf's own digits for a stamp off the calendar.
void AppendIsoTime(std::string& out, const CivilDateTime& t) {
    char buf[96];
    const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month,
                                t.day, t.hour, t.minute, t.second);
    out.append(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// Tenths of a degree as "-12.3": integer digits, so no locale can change the point.
void AppendTenths(std::string& out, int tenths) {
    if (tenths < 0) {
        out += '-';
    }
    const int magnitude = tenths < 0 ? -tenths : tenths;
    out += std::to_string(magnitude / 10);
    out += '.';
    out += static_cast<char>('0' + magnitude % 10);
}

} // namespace

std::string CsvReportBytes(const LoggerConfig& config, std::span<const std::int16_t> samples,
                           int first, int last) {
    std::string out =
        IsFahrenheit(config) ? "index,time,temperature_F\n" : "index,time,temperature_C\n";
    const int count = static_cast<int>(samples.size());
    const int from = std::max(first, 1);
    const int to = std::min(last, count);
    if (to >= from) {
        out.reserve(out.size() + static_cast<std::size_t>(to - from + 1) * 34);
    }
    // In 64 bits, so a last sample at the largest int never steps past it.
    for (std::int64_t sample = from; sample <= to; ++sample) {
        const int k = static_cast<int>(sample);
        out += std::to_string(std::int64_t{k} - first + 1);
        out += ',';
        AppendIsoTime(out, SampleTime(config, k));
        out += ',';
        AppendTenths(out, samples[static_cast<std::size_t>(k - 1)]);
        out += '\n';
    }
    return out;
}

std::string CsvReport(const CDataLoggerDoc& doc) {
    const ChartWindow window = doc.Window();
    return CsvReportBytes(doc.m_config, doc.Samples(), window.first, window.last);
}

FileWriteResult WriteCsvReport(const std::filesystem::path& path, const CDataLoggerDoc& doc) {
    return WriteFileAtomically(path, CsvReport(doc));
}
