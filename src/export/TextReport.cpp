// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/TextReport.h"

#include "chart/ChartScales.h"
#include "document/DataLoggerDoc.h"
#include "recording/LoggerConfig.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace {

constexpr int kDecimalCommaLanguages[] = {1031, 1034, 1036, 1040, 1046, 1049, 2055};

// UTF-8 text of the program to UTF-16LE code units.
void AppendUtf16(std::string& out, std::string_view utf8) {
    auto unit = [&out](std::uint32_t u) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        std::uint32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1FU;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0FU;
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07U;
            len = 4;
        }
        if (len > 1) {
            if (i + len > utf8.size()) {
                cp = 0xFFFD;
                len = 1;
            } else {
                for (std::size_t k = 1; k < len; ++k) {
                    cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3FU);
                }
            }
        }
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
    }
}

// ASCII to UTF-16LE: out must have room for twice the bytes. Gives the end of what it wrote.
char* PutAsciiUtf16(char* out, std::string_view ascii) {
    for (const char c : ascii) {
        *out++ = c;
        *out++ = '\0';
    }
    return out;
}

// "%.1f" in the C locale whatever the process's locale.
std::string FixedOneDecimal(double v) {
    char buf[400];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

// "dd-mm-yyyy hh:mm:ss", or "--" for a time that cannot be told.
std::string StampCell(const CivilDateTime& t) {
    if (!IsValid(t)) {
        return "--";
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d %02d:%02d:%02d", t.day, t.month, t.year, t.hour,
                  t.minute, t.second);
    return buf;
}

// The name as one cell of the header line: a tab or a line break in it would start a cell
// or a row of its own in a spreadsheet, where a leading "=" makes a formula. Other names
// stay as they are.
std::string NameCell(const LoggerConfig& config) {
    std::string name = LoggerName(config);
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = ' ';
        }
    }
    return name;
}

// Writes v with at least width digits, zero-filled, as "%0*d" does for v >= 0.
char* PutDigits(char* p, int v, int width) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    for (int i = n; i < width; ++i) {
        *p++ = '0';
    }
    while (n > 0) {
        *p++ = digits[--n];
    }
    return p;
}

// "%5d\t%02d-%02d-%04d\t%02d:%02d:%02d\t" and the value with one decimal; "--" in the date
// and time cells when the time cannot be told. row >= 1.
std::size_t FormatRow(char* buf, int row, const CivilDateTime& t, int sample, char separator) {
    char* p = buf;
    char digits[12];
    char* end = PutDigits(digits, row, 1);
    for (auto n = end - digits; n < 5; ++n) {
        *p++ = ' ';
    }
    for (char* d = digits; d != end; ++d) {
        *p++ = *d;
    }
    *p++ = '\t';
    if (IsValid(t)) {
        p = PutDigits(p, t.day, 2);
        *p++ = '-';
        p = PutDigits(p, t.month, 2);
        *p++ = '-';
        p = PutDigits(p, t.year, 4);
        *p++ = '\t';
        p = PutDigits(p, t.hour, 2);
        *p++ = ':';
        p = PutDigits(p, t.minute, 2);
        *p++ = ':';
        p = PutDigits(p, t.second, 2);
    } else {
        *p++ = '-';
        *p++ = '-';
        *p++ = '\t';
        *p++ = '-';
        *p++ = '-';
    }
    *p++ = '\t';
    // sample / 10 with "%.1f": the tenths are exact, so integer digits give the same text.
    if (sample < 0) {
        *p++ = '-';
    }
    const int magnitude = sample < 0 ? -sample : sample;
    p = PutDigits(p, magnitude / 10, 1);
    *p++ = separator;
    *p++ = static_cast<char>('0' + magnitude % 10);
    *p++ = '\r';
    *p++ = '\n';
    return static_cast<std::size_t>(p - buf);
}

} // namespace

bool ReportUsesDecimalComma(int languageId) {
    for (const int id : kDecimalCommaLanguages) {
        if (id == languageId) {
            return true;
        }
    }
    return false;
}

void StreamTextReport(ByteSink& sink, const LoggerConfig& config,
                      std::span<const std::int16_t> samples, int first, int last, int languageId) {
    sink.Write("\xFF\xFE");

    std::string header;
    header += ">>Имя логгера:" + NameCell(config) + "\r\n";
    header += ">>НАЧАЛО:" + StampCell(SampleTime(config, first)) +
              "   КОНЕЦ:" + StampCell(SampleTime(config, last)) + "\r\n";
    header += ">>Количество точек регистрации:" + std::to_string(last - first + 1) + "\r\n";
    header +=
        ">>Период регистрации:" + std::to_string(static_cast<std::int32_t>(config.periodSec)) +
        " секунды\r\n";
    header += IsFahrenheit(config) ? ">>Единицы измерения температуры:°F\r\n"
                                   : ">>Единицы измерения температуры:°C\r\n";
    header += ">>Температура(Нижняя аварийная:" +
              FixedOneDecimal(static_cast<double>(config.tempLowAlarm)) +
              "-Верхняя аварийная:" + FixedOneDecimal(static_cast<double>(config.tempHighAlarm)) +
              ")\r\n";
    header += std::string(94, '-') + "\r\n";
    header += "No.  \tДАТА      \tВРЕМЯ    \tТЕМП.\r\n";
    std::string header16;
    AppendUtf16(header16, header);
    sink.Write(header16);

    // One row at a time: the sink decides how much it gathers before it writes.
    const char separator = ReportUsesDecimalComma(languageId) ? ',' : '.';
    const int count = static_cast<int>(samples.size());
    char row[64];
    char row16[2 * sizeof row];
    // In 64 bits, so a last sample at the largest int never steps past it.
    for (std::int64_t sample = std::max(first, 1); sample <= last && sample <= count; ++sample) {
        const int k = static_cast<int>(sample);
        const std::size_t n = FormatRow(row, k - first + 1, SampleTime(config, k),
                                        samples[static_cast<std::size_t>(k - 1)], separator);
        const char* end = PutAsciiUtf16(row16, std::string_view(row, n));
        sink.Write(std::string_view(row16, static_cast<std::size_t>(end - row16)));
    }
}

std::string TextReportBytes(const LoggerConfig& config, std::span<const std::int16_t> samples,
                            int first, int last, int languageId) {
    const long long rows = last >= first ? static_cast<long long>(last) - first + 1 : 0;
    StringSink sink(static_cast<std::size_t>(2 + 1200 + std::min<long long>(rows, 1 << 20) * 80));
    StreamTextReport(sink, config, samples, first, last, languageId);
    return sink.Take();
}

std::string TextReport(const CDataLoggerDoc& doc, int languageId) {
    const ChartWindow window = doc.Window();
    return TextReportBytes(doc.m_config, doc.Samples(), window.first, window.last, languageId);
}

FileWriteResult WriteTextReport(const std::filesystem::path& path, const CDataLoggerDoc& doc,
                                int languageId) {
    const ChartWindow window = doc.Window();
    return StreamFileAtomically(path, [&](FileSink& sink) {
        StreamTextReport(sink, doc.m_config, doc.Samples(), window.first, window.last, languageId);
    });
}
