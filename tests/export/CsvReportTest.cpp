// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/CsvReport.h"

#include "document/DataLoggerDoc.h"
#include "support/ConfigBuilder.h"

#include <algorithm>
#include <clocale>
#include <gtest/gtest.h>
#include <locale>
#include <string>
#include <vector>

namespace {

// A German reader's numbers: the comma as decimal point, the point grouping thousands.
struct GermanNumbers final : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // "\3" groups integer digits in threes, so a formatter that honoured this locale would print
    // 1.234,5.
    std::string do_grouping() const override { return "\3"; }
};

// Puts the process under German number rules for the test's lifetime: C++ streams always, the
// C library too where the system has a German locale.
class GermanLocale {
public:
    // m_savedC is declared first and so is copied first, before the setlocale calls below can
    // overwrite the buffer that setlocale returns. locale::global returns the previous global
    // locale, which is kept for the destructor.
    GermanLocale()
        : m_savedC(std::setlocale(LC_ALL, nullptr)),
          m_savedCpp(std::locale::global(std::locale(std::locale::classic(), new GermanNumbers))) {
        // German locale names are spelled differently from system to system, so each spelling is
        // tried until one is accepted.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
            if (std::setlocale(LC_ALL, name) != nullptr) {
                m_cLocaleIsGerman = true;
                break;
            }
        }
    }
    // Restores the C locale and the C++ global locale, so later tests see the process as it was
    // before.
    ~GermanLocale() {
        std::setlocale(LC_ALL, m_savedC.c_str());
        std::locale::global(m_savedCpp);
    }
    // Copying is deleted so that only one object restores the saved locales.
    GermanLocale(const GermanLocale&) = delete;
    GermanLocale& operator=(const GermanLocale&) = delete;

    bool CLocaleIsGerman() const { return m_cLocaleIsGerman; }

private:
    std::string m_savedC;
    std::locale m_savedCpp;
    bool m_cLocaleIsGerman = false;
};

} // namespace

TEST(CsvReport, HeaderAndRowsByteForByteUnderAGermanLocale) {
    const GermanLocale german;
    if (!german.CLocaleIsGerman()) {
        std::printf("note: no German C locale on this system; C++ streams are German only\n");
    }
    CDataLoggerDoc doc;
    doc.SetRecording(
        ConfigBuilder().Name("ТЕСТ-1").Stamp({2024, 2, 28, 22, 3, 0}).Period(60).Alarms(2, 8),
        {10, 20, 235, -12, -5, 12345, 0});
    const ChartWindow whole = doc.Window();
    // Zooming to samples 3 to 7 gives the raw values 235, -12, -5, 12345, 0, written in tenths
    // with a point as 23.5 ... 0.0. Rows are renumbered from 1. Sample k's time is the stamp plus
    // (k - 1) * 60 s, so sample 3 falls at 22:05.
    doc.PushZoom(3, 7, whole.top, whole.bottom);
    EXPECT_EQ(CsvReport(doc), "index,time,temperature_C\n"
                              "1,2024-02-28T22:05:00,23.5\n"
                              "2,2024-02-28T22:06:00,-1.2\n"
                              "3,2024-02-28T22:07:00,-0.5\n"
                              "4,2024-02-28T22:08:00,1234.5\n"
                              "5,2024-02-28T22:09:00,0.0\n");
}

TEST(CsvReport, FahrenheitNamesItsColumnAndTheDayRollsOver) {
    // Unit(1) names the column temperature_F. With a 30 s period the second sample crosses
    // midnight at the end of a leap-day February into March.
    const LoggerConfig config = ConfigBuilder().Stamp({2024, 2, 29, 23, 59, 30}).Period(30).Unit(1);
    const std::int16_t samples[] = {985, 990};
    EXPECT_EQ(CsvReportBytes(config, samples, 1, 2), "index,time,temperature_F\n"
                                                     "1,2024-02-29T23:59:30,98.5\n"
                                                     "2,2024-03-01T00:00:00,99.0\n");
}

// An empty cell where no time can be told, and the writer hears of it once for the file.
TEST(CsvReport, TimesThatCannotBeToldAreEmptyCells) {
    struct Case {
        CivilDateTime stamp;
        const char* rows;
        CsvTimes times;
    };
    // An impossible stamp leaves every time cell empty. A stamp two minutes before the end of year
    // 9999 leaves only the third sample's cell empty, since that time would fall in year 10000. A
    // valid stamp tells every time.
    const Case cases[] = {
        {{2015, 13, 32, 25, 61, 61}, "1,,1.0\n2,,-0.5\n3,,0.3\n", CsvTimes::SomeUnknown},
        {{9999, 12, 31, 23, 58, 0},
         "1,9999-12-31T23:58:00,1.0\n2,9999-12-31T23:59:00,-0.5\n3,,0.3\n",
         CsvTimes::SomeUnknown},
        {{2015, 3, 5, 10, 0, 0},
         "1,2015-03-05T10:00:00,1.0\n2,2015-03-05T10:01:00,-0.5\n3,2015-03-05T10:02:00,0.3\n",
         CsvTimes::AllTold},
    };
    const std::int16_t samples[] = {10, -5, 3};
    for (const Case& c : cases) {
        const LoggerConfig config = ConfigBuilder().Stamp(c.stamp).Period(60);
        StringSink sink;
        // The return value says whether any time cell was left empty, once for the whole file.
        EXPECT_EQ(StreamCsvReport(sink, config, samples, 1, 3), c.times) << c.rows;
        EXPECT_EQ(sink.Take(), std::string("index,time,temperature_C\n") + c.rows);
    }
}

// Rows reach the sink one at a time, so a file of any length is never held whole.
TEST(CsvReport, IsProducedRowByRow) {
    class Measuring final : public ByteSink {
    public:
        void Write(std::string_view bytes) override {
            largest = std::max(largest, bytes.size());
            ++writes;
        }
        std::size_t largest = 0;
        std::size_t writes = 0;
    } sink;
    // -32768 gives the widest value text, -3276.8, so every row is as long as a row can be.
    const std::vector<std::int16_t> samples(32767, -32768);
    StreamCsvReport(sink, ConfigBuilder().Stamp({2024, 2, 28, 22, 3, 0}).Period(60), samples, 1,
                    32767);
    // One write for the header plus one for each row, none longer than 64 bytes.
    EXPECT_EQ(sink.writes, 1U + 32767U);
    EXPECT_LE(sink.largest, 64U);
}
