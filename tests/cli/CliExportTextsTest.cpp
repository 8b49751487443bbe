// What the exports write for a recording whose clock stamp is no date.
#include "CliTestSupport.h"
#include "support/PdfPages.h"

namespace {

class CliExportTexts : public CliFileCommandTest {
protected:
    void SetUp() override {
        ConfigBuilder noDate;
        noDate.Period(60).Stamp({2015, 13, 32, 25, 61, 61}).Alarms(2, 8).Name("a(b)\\c\rd)");
        WriteAll(m_dir / "nodate.rec0",
                 Concat({Bytes("TVX"), BlockBytes(noDate.Count(3)), SampleBytes({10, 20, 95})}));
        ConfigBuilder good;
        good.Period(60).Stamp({2015, 3, 5, 10, 0, 0}).Alarms(2, 8).Name("Склад");
        WriteAll(m_dir / "good.rec0",
                 Concat({Bytes("TVX"), BlockBytes(good.Count(3)), SampleBytes({10, 20, 95})}));
    }
};

} // namespace

TEST_F(CliExportTexts, CsvOfAStampThatIsNoDateHasEmptyTimesAndWarnsOnce) {
    ASSERT_EQ(Run({"report", Path("nodate.rec0"), "-o", Path("r.csv")}), kExitOk) << m_err.str();
    EXPECT_EQ(FileText(m_dir / "r.csv"), "index,time,temperature_C\n1,,1.0\n2,,2.0\n3,,9.5\n");
    EXPECT_EQ(m_err.str(), "Внимание: время значений не вычисляется (время начала записи не "
                           "является датой или выходит за 9999 год); их ячейки time оставлены "
                           "пустыми.\n");
    EXPECT_EQ(m_out.str(), "Отчет о значениях 1...3 записан в " + Path("r.csv") + "\n");

    // The text report shows "--" in its cells and needs no warning; a good stamp none either.
    ASSERT_EQ(Run({"report", Path("nodate.rec0"), "-o", Path("r.txt")}), kExitOk);
    EXPECT_EQ(m_err.str(), "");
    ASSERT_EQ(Run({"report", Path("good.rec0"), "-o", Path("good.csv")}), kExitOk);
    EXPECT_EQ(m_err.str(), "");
}

TEST_F(CliExportTexts, SummaryOfAStampThatIsNoDateShowsDashes) {
    if (PopplerTool("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils (pdftotext) not installed: "
                        "scripts/install-deps.sh installs them";
    ASSERT_EQ(Run({"summary", Path("nodate.rec0"), "-o", Path("s.pdf")}), kExitOk) << m_err.str();
    const QString text = PdfText(QString::fromStdString(Path("s.pdf")));
    EXPECT_TRUE(text.contains(QString::fromUtf8("Начало: --"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("Конец: --"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("-001"))) << text.toStdString();
}
