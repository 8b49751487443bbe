// SPDX-License-Identifier: GPL-3.0-or-later
// What the exports write for a recording whose clock stamp is no date, or whose name holds
// bytes a PDF reader would take for the string's own structure.
#include "CliTestSupport.h"
#include "support/PdfPages.h"

namespace {

// The document information's title as a PDF reader decodes it: the literal string's escapes
// and line ends by the PDF rules, then UTF-16BE after its byte-order mark.
std::u16string PdfTitle(const std::string& pdf) {
    const std::size_t at = pdf.find("/Title (");
    if (at == std::string::npos) {
        return u"<no title>";
    }
    std::string bytes;
    int depth = 0;
    for (std::size_t i = at + 8; i < pdf.size(); ++i) {
        const char c = pdf[i];
        if (c == '\\' && i + 1 < pdf.size()) {
            const char e = pdf[++i];
            const std::string_view plain = "nrtbf()\\";
            const std::string_view meant = "\n\r\t\b\f()\\";
            if (const auto k = plain.find(e); k != std::string_view::npos) {
                bytes += meant[k];
            } else if (e >= '0' && e <= '7') {
                int value = e - '0';
                for (int n = 1; n < 3 && pdf[i + 1] >= '0' && pdf[i + 1] <= '7'; ++n) {
                    value = value * 8 + (pdf[++i] - '0');
                }
                bytes += static_cast<char>(value);
            } else if (e == '\r' && pdf[i + 1] == '\n') {
                ++i; // a line continued
            } else if (e != '\r' && e != '\n') {
                bytes += e;
            }
            continue;
        }
        if (c == '\r') {
            // Any line end inside the string reads as one line feed.
            if (pdf[i + 1] == '\n') {
                ++i;
            }
            bytes += '\n';
            continue;
        }
        if (c == '(') {
            ++depth;
        } else if (c == ')' && depth-- == 0) {
            break;
        }
        bytes += c;
    }
    if (bytes.size() % 2 != 0 || bytes.rfind("\xFE\xFF", 0) != 0) {
        return u"<no UTF-16BE>";
    }
    std::u16string text;
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) << 8 |
                                             static_cast<unsigned char>(bytes[i + 1])));
    }
    return text;
}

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

// Parentheses and a backslash come back as they are; a carriage return, which a reader
// would turn into a line feed, is a space.
TEST_F(CliExportTexts, PdfTitleCarriesTheNameIntact) {
    ASSERT_EQ(Run({"summary", Path("nodate.rec0"), "-o", Path("s.pdf")}), kExitOk) << m_err.str();
    EXPECT_EQ(PdfTitle(FileText(m_dir / "s.pdf")), u"Сводка записи a(b)\\c d)");
    ASSERT_EQ(Run({"summary", Path("good.rec0"), "-o", Path("g.pdf")}), kExitOk) << m_err.str();
    EXPECT_EQ(PdfTitle(FileText(m_dir / "g.pdf")), u"Сводка записи Склад");
}
