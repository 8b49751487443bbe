// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/TextReport.h"

#include "document/DataLoggerDoc.h"
#include "platform/Cp1251.h"
#include "support/ConfigBuilder.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The bytes a UTF-16LE file holds for the text, written out by the compiler's own encoder.
std::string Utf16Bytes(const std::u16string& text) {
    std::string bytes;
    for (const char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

// The lines after the byte-order mark, each without its CR LF.
std::vector<std::u16string> Lines(const std::string& bytes) {
    std::u16string text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(u"\r\n", start)) != std::u16string::npos; start = at + 2)
        lines.push_back(text.substr(start, at - start));
    EXPECT_EQ(start, text.size()) << "text after the last CR LF";
    return lines;
}

LoggerConfig ExampleConfig() {
    return ConfigBuilder().Name("ТЕСТ-1").Stamp({2015, 3, 5, 10, 0, 0}).Period(60).Alarms(2, 8);
}

// Five samples, zoomed to samples 3 and 4 (235 and -12).
void ZoomedExample(CDataLoggerDoc& doc) {
    doc.SetRecording(ExampleConfig(), {10, 20, 235, -12, 30});
    const ChartWindow whole = doc.Window();
    doc.PushZoom(3, 4, whole.top, whole.bottom);
}

} // namespace

TEST(TextReport, WorkedExampleByteForByte) {
    CDataLoggerDoc doc;
    ZoomedExample(doc);
    const std::u16string expected =
        u"\uFEFF"
        u">>Имя логгера:ТЕСТ-1\r\n"
        u">>НАЧАЛО:05-03-2015 10:02:00   КОНЕЦ:05-03-2015 10:03:00\r\n"
        u">>Количество точек регистрации:2\r\n"
        u">>Период регистрации:60 секунды\r\n"
        u">>Единицы измерения температуры:°C\r\n"
        u">>Температура(Нижняя аварийная:2.0-Верхняя аварийная:8.0)\r\n"
        u"----------------------------------------------------------------------------------------"
        u"------\r\n"
        u"No.  \tДАТА      \tВРЕМЯ    \tТЕМП.\r\n"
        u"    1\t05-03-2015\t10:02:00\t23,5\r\n"
        u"    2\t05-03-2015\t10:03:00\t-1,2\r\n";
    const std::string bytes = TextReport(doc, 1049);
    EXPECT_EQ(bytes, Utf16Bytes(expected));
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\r\0\n\0", 4));
}

TEST(TextReport, WholeRunAndAfterZoomOnlyTheWindow) {
    CDataLoggerDoc doc;
    ZoomedExample(doc);
    EXPECT_EQ(Lines(TextReport(doc, 1033)).size(), 8U + 2U);
    doc.ViewAll();
    const auto lines = Lines(TextReport(doc, 1033));
    ASSERT_EQ(lines.size(), 8U + 5U);
    EXPECT_EQ(lines[1], u">>НАЧАЛО:05-03-2015 10:00:00   КОНЕЦ:05-03-2015 10:04:00");
    EXPECT_EQ(lines[2], u">>Количество точек регистрации:5");
    EXPECT_EQ(lines[8], u"    1\t05-03-2015\t10:00:00\t1.0");
    EXPECT_EQ(lines[12], u"    5\t05-03-2015\t10:04:00\t3.0");
}

// The identifier is compared whole: Austrian German and modern Spanish keep the point.
TEST(TextReport, DecimalCommaOnlyForTheSevenLanguages) {
    struct Case {
        int id;
        bool comma;
    };
    const Case cases[] = {{1033, false}, {1049, true},  {2055, true},  {3079, false},
                          {1031, true},  {1034, true},  {1036, true},  {1040, true},
                          {1046, true},  {3082, false}, {2073, false}, {0, false}};
    CDataLoggerDoc doc;
    ZoomedExample(doc);
    for (const Case& c : cases) {
        const auto lines = Lines(TextReport(doc, c.id));
        ASSERT_EQ(lines.size(), 10U) << c.id;
        EXPECT_EQ(lines[8].substr(lines[8].rfind(u'\t') + 1), c.comma ? u"23,5" : u"23.5") << c.id;
        EXPECT_EQ(lines[9].substr(lines[9].rfind(u'\t') + 1), c.comma ? u"-1,2" : u"-1.2") << c.id;
        // The header's limits keep their points.
        EXPECT_NE(lines[5].find(u":2.0-"), std::u16string::npos) << c.id;
    }
}

// All 16 bytes of the block's name field, no terminator; a % is no format.
TEST(TextReport, NameOfSixteenBytesWithoutTerminatorAndWithPercent) {
    const std::string name = "Цех%d%s%n№16-ABC";
    const auto bytes = cp1251::FromUtf8(name);
    ASSERT_TRUE(bytes.has_value());
    ASSERT_EQ(bytes->size(), 16U);
    LoggerConfig config = ExampleConfig();
    std::memcpy(config.loggerName.data(), bytes->data(), 16);

    const auto lines = Lines(TextReportBytes(config, std::vector<std::int16_t>{1, 2}, 1, 2, 1033));
    EXPECT_EQ(lines[0], u">>Имя логгера:Цех%d%s%n№16-ABC");
}

TEST(TextReport, ValuesTimesAndUnit) {
    const LoggerConfig config = ConfigBuilder()
                                    .Name("F")
                                    .Stamp({2016, 2, 28, 23, 59, 0})
                                    .Period(60)
                                    .Unit(1)
                                    .Alarms(-5.5F, 2.35F);
    const std::vector<std::int16_t> samples = {0, -5, -32768, 32767, 9};
    const auto lines = Lines(TextReportBytes(config, samples, 1, 5, 1033));
    ASSERT_EQ(lines.size(), 13U);
    EXPECT_EQ(lines[3], u">>Период регистрации:60 секунды");
    EXPECT_EQ(lines[4], u">>Единицы измерения температуры:°F");
    EXPECT_EQ(lines[5], u">>Температура(Нижняя аварийная:-5.5-Верхняя аварийная:2.3)");
    EXPECT_EQ(lines[8], u"    1\t28-02-2016\t23:59:00\t0.0");
    EXPECT_EQ(lines[9], u"    2\t29-02-2016\t00:00:00\t-0.5");
    EXPECT_EQ(lines[10], u"    3\t29-02-2016\t00:01:00\t-3276.8");
    EXPECT_EQ(lines[11], u"    4\t29-02-2016\t00:02:00\t3276.7");
    EXPECT_EQ(lines[12], u"    5\t29-02-2016\t00:03:00\t0.9");
}

// Row numbers are right-aligned in five places and widen past them.
TEST(TextReport, RowNumbersOfTheLargestRun) {
    const std::vector<std::int16_t> samples(32767, 215);
    const std::string bytes = TextReportBytes(ExampleConfig(), samples, 1, 32767, 1049);
    const auto lines = Lines(bytes);
    ASSERT_EQ(lines.size(), 8U + 32767U);
    EXPECT_EQ(lines[8 + 9998].substr(0, 6), u" 9999\t");
    EXPECT_EQ(lines.back(), u"32767\t28-03-2015\t04:06:00\t21,5");
}

namespace {

// Remembers how the bytes arrived instead of keeping them.
class MeasuringSink final : public ByteSink {
public:
    void Write(std::string_view bytes) override {
        largest = std::max(largest, bytes.size());
        total += bytes.size();
        ++writes;
    }
    std::size_t largest = 0;
    std::size_t total = 0;
    std::size_t writes = 0;
};

} // namespace

// "--" as the chart and the statistics show it: a stamp that is no date has no times, and a
// run that crosses the year 9999 loses them from there on.
TEST(TextReport, TimesThatCannotBeToldAreDashes) {
    LoggerConfig noDate = ExampleConfig();
    SetClockStamp(noDate, {2015, 13, 32, 25, 61, 61});
    const auto lines =
        Lines(TextReportBytes(noDate, std::vector<std::int16_t>{10, -5}, 1, 2, 1049));
    ASSERT_EQ(lines.size(), 10U);
    EXPECT_EQ(lines[1], u">>НАЧАЛО:--   КОНЕЦ:--");
    EXPECT_EQ(lines[8], u"    1\t--\t--\t1,0");
    EXPECT_EQ(lines[9], u"    2\t--\t--\t-0,5");

    const LoggerConfig late = ConfigBuilder().Stamp({9999, 12, 31, 23, 58, 0}).Period(60);
    const auto lateLines =
        Lines(TextReportBytes(late, std::vector<std::int16_t>{1, 2, 3}, 1, 3, 1033));
    ASSERT_EQ(lateLines.size(), 11U);
    EXPECT_EQ(lateLines[1], u">>НАЧАЛО:31-12-9999 23:58:00   КОНЕЦ:--");
    EXPECT_EQ(lateLines[9], u"    2\t31-12-9999\t23:59:00\t0.2");
    EXPECT_EQ(lateLines[10], u"    3\t--\t--\t0.3");
}

// The .xls report is this text: a tab or a line break in the name would give it a cell of its
// own, where "=" starts a formula. A name without them is kept byte for byte, signs and all.
TEST(TextReport, TheNameStaysOneCellOfItsLine) {
    struct Case {
        const char* name;
        const char16_t* line;
    };
    const Case cases[] = {
        {"\t=1+1", u">>Имя логгера: =1+1"},
        {"A\r\n@SUM(1)", u">>Имя логгера:A  @SUM(1)"},
        {"x\n-2+3\x01\x7F", u">>Имя логгера:x -2+3  "},
        {"=Склад+1", u">>Имя логгера:=Склад+1"},
        {"-20 морозильник", u">>Имя логгера:-20 морозильник"},
        {"@+", u">>Имя логгера:@+"},
    };
    for (const Case& c : cases) {
        const LoggerConfig config = ConfigBuilder().Name(c.name).Stamp({2015, 3, 5, 10, 0, 0});
        const auto lines = Lines(TextReportBytes(config, std::vector<std::int16_t>{1}, 1, 1, 1033));
        ASSERT_EQ(lines.size(), 9U) << c.name;
        EXPECT_EQ(lines[0], c.line) << c.name;
    }
}

// The largest run reaches the sink a line at a time: nothing holds the whole report.
TEST(TextReport, IsProducedLineByLine) {
    const std::vector<std::int16_t> samples(32767, 215);
    MeasuringSink sink;
    StreamTextReport(sink, ExampleConfig(), samples, 1, 32767, 1049);
    EXPECT_EQ(sink.total, TextReportBytes(ExampleConfig(), samples, 1, 32767, 1049).size());
    EXPECT_EQ(sink.writes, 2U + 32767U); // the mark, the header, then the rows
    EXPECT_LE(sink.largest, 1024U);
}
