// SPDX-License-Identifier: GPL-3.0-or-later
#include "compare/StudyReport.h"

#include "OverlayFixtures.h"
#include "compare/StudyTable.h"
#include "support/PdfPages.h"
#include "support/TempDir.h"

#include <QRegularExpression>
#include <QString>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr const char* kHashWithFf =
    "5b31e286ee0993fd5f3b49fcd51f3daf3ffcba752e83fcd85048a0c6d0ea17ec";

QString U(const std::string& s) {
    return QString::fromStdString(s);
}

const StudyReportSource kSource{{2026, 12, 1, 9, 30, 15}};

// Three loggers of a store room, the second warmest and out of its limits twice.
Study StoreRoom() {
    Study study;
    study.origin = kTestOrigin;
    study.runs.push_back(MakeStudyRun("Логгер 1", "Стеллаж 1", 0, 600, {40, 45, 50, 55, 50, 45}));
    study.runs.push_back(
        MakeStudyRun("Логгер 2", "Стеллаж 2", 600, 600, {60, 85, 90, 60, 70, 95, 60}));
    study.runs.push_back(MakeStudyRun("Логгер 3", "", 1200, 600, {30, 25, 15, 30, 35}));
    // Its "ff" pairs are what a ligature would merge for a reader.
    study.runs[0].sha256 = kHashWithFf;
    study.runs[1].sha256 = std::string(64, '2');
    study.runs[2].sha256 = std::string(64, '3');
    study.endSec = 600 + 6 * 600;
    study.limits = {StudyLimits::Source::Shared, 20, 80};
    return study;
}

OverlayView WholeView(const Study& study) {
    return {WholeWindow(study, 100, 0), {}};
}

class StudyReportPdf : public ::testing::Test {
protected:
    void SetUp() override {
        if (PopplerTool("pdftotext").isEmpty())
            GTEST_SKIP() << "pdftotext (poppler-utils) not installed: scripts/install-deps.sh "
                            "installs it";
    }

    QString Text(const std::string& pdf, int* pages = nullptr) {
        const std::string path = (m_dir / "report.pdf").string();
        std::ofstream(path, std::ios::binary) << pdf;
        if (pages != nullptr)
            *pages = PdfPageCount(QString::fromStdString(path));
        return PdfText(QString::fromStdString(path)).simplified();
    }

    // Each wanted text after the one before it.
    static void ExpectInOrder(const QString& text, const std::vector<QString>& wanted) {
        qsizetype at = 0;
        for (const QString& w : wanted) {
            const qsizetype found = text.indexOf(w, at);
            EXPECT_GE(found, at) << w.toStdString() << "\n" << text.toStdString();
            at = found < 0 ? at : found + w.size();
        }
    }

    TempDir m_dir;
};

} // namespace

// What the one who signs reads, top to bottom: the span, the limits, the runs with their
// hashes, the chart, the table with hot and cold spots named, each run's verdict, the sign-off
// lines and the foot.
TEST_F(StudyReportPdf, TextInReadingOrder) {
    const Study study = StoreRoom();
    const OverlayView view = WholeView(study);
    int pages = 0;
    const QString text = Text(StudyReportPdfBytes(study, view, kSource), &pages);
    EXPECT_EQ(pages, 1);
    const StudyTable table = MakeStudyTable(study, view.window);
    ASSERT_EQ(table.rows.size(), 3U);
    ASSERT_EQ(table.hottestByMax, 1);
    ASSERT_EQ(table.coldestByMin, 2);
    ExpectInOrder(
        text,
        {U("Отчет о сравнении записей"),
         U("Начало: " + StudyTimeText(study, 0) + " Конец: " + StudyTimeText(study, 4200)),
         U("Записей: 3 Единицы: °C"), U("Границы: нижняя 2.0 °C, верхняя 8.0 °C"),
         U("Время: местное"), U("Записи"), U("1. Логгер 1 — Стеллаж 1 Логгер 1.rec0"),
         U(std::string("SHA-256: ") + kHashWithFf), U("2. Логгер 2 — Стеллаж 2"),
         U("SHA-256: " + std::string(64, '2')), U("3. Логгер 3 Логгер 3.rec0"),
         U("SHA-256: " + std::string(64, '3')),
         // the chart: its limits and legend
         U("верхняя граница 8.0 °C"), U("нижняя граница 2.0 °C"), U("1. Логгер 1 — Стеллаж 1"),
         U("Сводная таблица"), U("№ Логгер Место Начало Конец Значений"),
         U("1 Логгер 1 Стеллаж 1 " + StudyTimeText(study, 0)), U("2 Логгер 2 Стеллаж 2"),
         U("3 Логгер 3"), U("№ Мин, °C Макс, °C Средняя, °C MKT, °C"), U("1 4.0 5.5 4.8"),
         U("2 6.0 9.5"), U("3 1.5 3.5"),
         U("Самая высокая температура: 2. Логгер 2 — Стеллаж 2, 9.5 °C"),
         U("Самая высокая средняя кинетическая температура: 2. Логгер 2 — Стеллаж 2"),
         U("Самая низкая температура: 3. Логгер 3, 1.5 °C"),
         U("Разброс (наибольший максимум − наименьший минимум): 8.0 °C"),
         U("Заключение по записям"),
         U("1. Логгер 1 — Стеллаж 1: " + StudyRowVerdict(study, table.rows[0])),
         U("2. Логгер 2 — Стеллаж 2: " + StudyRowVerdict(study, table.rows[1])),
         U("3. Логгер 3: " + StudyRowVerdict(study, table.rows[2])), U("Составил:"), U("Дата:"),
         U("Подпись:"), U("Проверил:"), U("Termix "), U("создано 01-12-2026 09:30:15"),
         U("Страница 1 / 1")});
}

// Runs whose limits differ and none typed: the report says why no limits are drawn, and the
// chart has none.
TEST_F(StudyReportPdf, NoLimitsSaysWhy) {
    Study study = StoreRoom();
    study.limits = {StudyLimits::Source::Differing, std::nullopt, std::nullopt};
    const QString text = Text(StudyReportPdfBytes(study, WholeView(study), kSource));
    EXPECT_TRUE(text.contains(U("Границы: " + LimitsNoteText(study.limits)).simplified()))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("верхняя граница"))) << text.toStdString();
}

// 64 runs take several pages: numbered n / N on each, and every run's verdict on one of them.
TEST_F(StudyReportPdf, SixtyFourRunsOnNumberedPages) {
    Study study = MakeTestStudy(kMaxStudyRuns, 200, 300);
    study.limits = {StudyLimits::Source::Typed, 20, 80};
    int pages = 0;
    const OverlayView view = WholeView(study);
    const QString text = Text(StudyReportPdfBytes(study, view, kSource), &pages);
    ASSERT_GT(pages, 1);
    std::vector<QString> wanted;
    for (int page = 1; page <= pages; ++page)
        wanted.push_back(QStringLiteral("Страница %1 / %2").arg(page).arg(pages));
    ExpectInOrder(text, wanted);
    const StudyTable table = MakeStudyTable(study, view.window);
    std::vector<QString> verdicts{QStringLiteral("Заключение по записям")};
    for (const StudyRow& row : table.rows)
        verdicts.push_back(
            U(RunLegendText(study, row.run) + ": " + StudyRowVerdict(study, row)).simplified());
    verdicts.push_back(QStringLiteral("Проверил:"));
    ExpectInOrder(text, verdicts);

    // A table that goes on to the next page shows its columns' names there again.
    const QStringList pageTexts =
        PdfText(QString::fromStdString((m_dir / "report.pdf").string())).split(u'\f');
    static const QRegularExpression firstTableRow(QStringLiteral("(^|\n) *\\d+ +Логгер \\d+ "));
    static const QRegularExpression secondTableRow(
        QStringLiteral("(^|\n) *\\d+ +-?\\d+\\.\\d +-?\\d+\\.\\d"));
    int tablePages = 0;
    for (const QString& page : pageTexts) {
        const QString flat = page.simplified();
        if (page.contains(firstTableRow)) {
            ++tablePages;
            EXPECT_TRUE(flat.contains(QStringLiteral("№ Логгер Место Начало Конец Значений")))
                << page.toStdString();
        }
        if (page.contains(secondTableRow)) {
            ++tablePages;
            EXPECT_TRUE(flat.contains(QStringLiteral("№ Мин, °C Макс, °C"))) << page.toStdString();
        }
    }
    EXPECT_GT(tablePages, 2); // 64 rows each do not fit one page
}

// The window and termix-cli write the same report: its time is the one given, never the
// clock's at writing; runs hidden in the window's legend are in the report all the same.
TEST(StudyReportBytes, SameBytesForTheSameStudyViewAndTime) {
    const Study study = StoreRoom();
    const OverlayView view = WholeView(study);
    const std::string pdf = StudyReportPdfBytes(study, view, kSource);
    ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_NE(pdf.find("/CreationDate (D:20261201093015)"), std::string::npos);
    EXPECT_EQ(pdf.find("/Subtype /Image"), std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(StudyReportPdfBytes(study, view, kSource), pdf);
    EXPECT_EQ(StudyReportPdfBytes(study, {view.window, {true, true, false}}, kSource), pdf);
    EXPECT_NE(StudyReportPdfBytes(study, view, {{2026, 12, 1, 9, 30, 16}}), pdf);
}
