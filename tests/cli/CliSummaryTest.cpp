// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliTestSupport.h"
#include "cli/CliCommands.h"
#include "support/PdfPages.h"

#include <QColor>
#include <QCryptographicHash>

namespace {

namespace fs = std::filesystem;

QString U(const char* s) {
    // Converts UTF-8 literals so the Cyrillic texts can be searched in Qt strings.
    return QString::fromUtf8(s);
}

// Samples that cross the limits (2 ... 8 °C) 25 times: excursion k lasts k + 1 samples.
std::vector<std::int16_t> ManyExcursions() {
    // The total is 2 + (1 + ... + 25) + 25 × 2 = 2 + 325 + 50 = 377 samples. Even k writes 9.5,
    // above 8, and odd k writes 0.5, below 2. Each run of those is followed by two 5.0 values.
    std::vector<std::int16_t> samples{50, 50};
    for (int k = 0; k < 25; ++k) {
        samples.insert(samples.end(), static_cast<std::size_t>(k + 1),
                       static_cast<std::int16_t>(k % 2 == 0 ? 95 : 5));
        samples.insert(samples.end(), 2, 50);
    }
    return samples;
}

class CliSummary : public CliFileCommandTest {
protected:
    // The fixed clock is the time the page prints as its creation time.
    CliSummary() : CliFileCommandTest({2026, 12, 1, 9, 30, 15}) {}

    void SetUp() override {
        const std::vector<std::int16_t> samples = ManyExcursions();
        ConfigBuilder block;
        block.Period(60).Stamp({2024, 2, 28, 22, 0, 0}).Alarms(2, 8).Name("Склад №3");
        WriteAll(m_dir / "run.rec0",
                 Concat({Bytes("TVX"), BlockBytes(block.Count(static_cast<int>(samples.size()))),
                         SampleBytes(samples)}));
    }
};

} // namespace

TEST_F(CliSummary, OnePageWhoseTextsAreRealTextAndWhoseChartIsDrawn) {
    // The test skips rather than fails when the PDF tools are absent.
    if (PopplerTool("pdftotext").isEmpty() || PopplerTool("pdftoppm").isEmpty())
        GTEST_SKIP() << "poppler-utils (pdftotext, pdftoppm) not installed: "
                        "scripts/install-deps.sh installs them";
    ASSERT_EQ(Run({"summary", Path("run.rec0"), "-o", Path("s.pdf")}), kExitOk) << m_err.str();
    const QString pdf = QString::fromStdString(Path("s.pdf"));
    EXPECT_EQ(PdfPageCount(pdf), 1);

    const QString text = PdfText(pdf);
    // The page must carry the SHA-256 of the recording file's bytes in hex.
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(FileText(m_dir / "run.rec0")),
                                 QCryptographicHash::Sha256)
            .toHex();
    // Of the 25 excursions only 20 are listed, leaving 5 not shown.
    for (const QString& wanted :
         {U("Склад №3"), U("Начало: 28-02-2024 22:00:00"), U("нижняя 2.0 °C, верхняя 8.0 °C"),
          U("Средняя кинетическая температура"), U("Файл: run.rec0"),
          U("SHA-256: ") + QString::fromLatin1(hash), U("20 самых долгих из 25"),
          U("Не показано: 5"), U("создано 01-12-2026 09:30:15"), U("Termix ")})
        EXPECT_TRUE(text.contains(wanted)) << wanted.toStdString() << "\n" << text.toStdString();
    // The shortest excursions are the ones left out: the first lasts one minute.
    EXPECT_FALSE(text.contains(U("22:02:00 — 28-02-2024 22:02:00"))) << text.toStdString();

    // The chart is the page's only colour.
    const QImage page = PdfFirstPage(pdf, 50);
    ASSERT_FALSE(page.isNull());
    // Pixels with HSV saturation above 100 count as coloured.
    int coloured = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            coloured += page.pixelColor(x, y).hsvSaturation() > 100 ? 1 : 0;
    EXPECT_GT(coloured, 100);
    EXPECT_NE(m_out.str().find("s.pdf"), std::string::npos);
}

// What the one who signs reads, top to bottom: the basis of the times, the verdict, the
// chart's limits named with their values, the longest excursions, the lines for prepared by
// and checked by, and the page number at the foot; the document's title for a file list.
TEST_F(CliSummary, VerdictSignOffAndTimeBasisInReadingOrder) {
    if (PopplerTool("pdftotext").isEmpty() || PopplerTool("pdfinfo").isEmpty() ||
        PopplerTool("pdftoppm").isEmpty())
        GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo, pdftoppm) not installed: "
                        "scripts/install-deps.sh installs them";
    ASSERT_EQ(Run({"summary", Path("run.rec0"), "-o", Path("s.pdf")}), kExitOk) << m_err.str();
    const QString pdf = QString::fromStdString(Path("s.pdf"));
    EXPECT_EQ(PdfInfoTitle(pdf), U("Сводка записи Склад №3"));

    // Lines wrap and columns spread: words in order, one blank apart.
    const QString text = PdfText(pdf).simplified();
    // "at" moves past each match, so every wanted text must come after the previous one. A miss
    // leaves "at" where it was, so the later texts are still checked.
    qsizetype at = 0;
    // The 325 excursion samples × 60 s make 5 h 25 min. The longest is k = 24, with 25 samples. It
    // starts at index 2 + (1 + ... + 24) + 24 × 2 = 350, which is 350 min after 22:00: 03:50 on
    // 29-02-2024, a leap day. It ends 24 samples later at 04:14.
    for (const QString& wanted :
         {U("Время: местное, по часам логгера, выставленным по часам ПК при его настройке"),
          U("Заключение: 25 выходов за границы общей длительностью 5 ч 25 мин, самый долгий 25 "
            "мин 00 с (29-02-2024 03:50:00 — 29-02-2024 04:14:00, выше верхней границы, пик "
            "9.5 °C)."),
          U("Температура, °C"), U("Границы"), U("верхняя граница 8.0 °C"),
          U("нижняя граница 2.0 °C"), U("Выходы за границы (20 самых долгих из 25):"),
          U("Составил:"), U("Дата:"), U("Подпись:"), U("Проверил:"), U("Дата:"), U("Подпись:"),
          U("Termix "), U("Страница 1 / 1")}) {
        const qsizetype found = text.indexOf(wanted, at);
        EXPECT_GE(found, at) << wanted.toStdString() << "\n" << text.toStdString();
        at = found < 0 ? at : found + wanted.size();
    }

    // The trace and the limits in colours of their own: blue and red.
    const QImage page = PdfFirstPage(pdf, 50);
    ASSERT_FALSE(page.isNull());
    int blue = 0;
    int red = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.hsvSaturation() > 100) {
                // Blue is taken as hues 200 to 230. Red wraps around zero: up to 10 or from 350.
                blue += c.hsvHue() >= 200 && c.hsvHue() <= 230 ? 1 : 0;
                red += c.hsvHue() <= 10 || c.hsvHue() >= 350 ? 1 : 0;
            }
        }
    EXPECT_GT(blue, 100);
    EXPECT_GT(red, 100);
}

TEST_F(CliSummary, ArgumentsAndErrors) {
    // "--output=" is accepted, and an unset "last" stays empty.
    const ParsedArgs p = ParseCliArgs({"summary", "a.rec0", "--output=s.pdf", "--first", "2"});
    ASSERT_TRUE(p.command) << p.error;
    const auto& s = std::get<SummaryCommand>(*p.command);
    EXPECT_EQ(s.path, "a.rec0");
    EXPECT_EQ(s.output, "s.pdf");
    EXPECT_EQ(s.range.first, 2);
    EXPECT_FALSE(s.range.last);

    // Summary refuses a missing -o and the --lang option. --first 500 is past the 377 values.
    EXPECT_EQ(Run({"summary", Path("run.rec0")}), kExitBadArguments);
    EXPECT_EQ(Run({"summary", Path("run.rec0"), "-o", "s.pdf", "--lang", "1049"}),
              kExitBadArguments);
    EXPECT_EQ(Run({"summary", Path("none.rec0"), "-o", Path("s.pdf")}), kExitFailed);
    EXPECT_EQ(Run({"summary", Path("run.rec0"), "-o", Path("s.pdf"), "--first", "500"}),
              kExitBadArguments);
    EXPECT_NE(m_err.str().find("вне записи"), std::string::npos) << m_err.str();
    EXPECT_EQ(Run({"summary", Path("run.rec0"), "-o", Path("no/s.pdf")}), kExitFailed);
    // None of these runs may leave s.pdf behind.
    EXPECT_FALSE(fs::exists(m_dir / "s.pdf"));
}

TEST_F(CliSummary, ReportToCsvWritesTheTableForDataTools) {
    // Values 3 and 4 are 9.5 and 5.0, at 22:02 and 22:03. The index restarts at 1 within the
    // range, and the uppercase extension still selects CSV.
    ASSERT_EQ(Run({"report", Path("run.rec0"), "-o", Path("r.CSV"), "--first", "3", "--last", "4"}),
              kExitOk)
        << m_err.str();
    EXPECT_EQ(FileText(m_dir / "r.CSV"), "index,time,temperature_C\n"
                                         "1,2024-02-28T22:02:00,9.5\n"
                                         "2,2024-02-28T22:03:00,5.0\n");
}
