// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliTestSupport.h"
#include "cli/CliCommands.h"
#include "export/TextReport.h"
#include "recording/RecordingFile.h"

namespace {

namespace fs = std::filesystem;

// Each argument list is only parsed, never run. It must yield no command and an error containing
// the fragment that names the faulty part. Report refuses --size and export refuses a locale
// --lang as options. "1920" lacks a height, 0 and 10001 fall outside the allowed sizes, and PDF
// takes no size.
TEST(CliReportExportArgs, RefusalsNameTheArgument) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"report"}, "report FILE -o OUT"},
        {{"report", "a.rec0"}, "-o OUT"},
        {{"report", "a.rec0", "b.rec0", "-o", "r.txt"}, "«b.rec0»"},
        {{"report", "a.rec0", "-o", ""}, "пустое имя"},
        {{"report", "a.rec0", "-o", "r.txt", "--first", "0"}, "«0» для --first"},
        {{"report", "a.rec0", "-o", "r.txt", "--last", "x"}, "«x» для --last"},
        {{"report", "a.rec0", "-o", "r.txt", "--first", "5", "--last", "4"}, "--first 5"},
        {{"report", "a.rec0", "-o", "r.txt", "--lang", "ru"}, "«ru» для --lang"},
        {{"report", "a.rec0", "-o", "r.txt", "--lang", "70000"}, "«70000» для --lang"},
        {{"report", "a.rec0", "-o", "r.txt", "--size", "10x10"}, "«--size»"},
        {{"export", "a.rec0", "-o", "c.jpg"}, "«c.jpg»"},
        {{"export", "a.rec0", "-o", "png"}, "«png»"},
        {{"export", "a.rec0", "-o", "c.png", "--size", "1920"}, "«1920» для --size"},
        {{"export", "a.rec0", "-o", "c.png", "--size", "0x10"}, "«0x10» для --size"},
        {{"export", "a.rec0", "-o", "c.png", "--size", "10001x10"}, "«10001x10» для --size"},
        {{"export", "a.rec0", "-o", "c.pdf", "--size", "10x10"}, "PDF"},
        {{"export", "a.rec0", "-o", "c.png", "--scheme", "4"}, "«4» для --scheme"},
        {{"export", "a.rec0", "-o", "c.png", "--lang", "1049"}, "«--lang»"},
        {{"export", "-o", "c.png"}, "export FILE -o OUT"},
    };
    for (const auto& [args, named] : cases) {
        const ParsedArgs p = ParseCliArgs(args);
        EXPECT_FALSE(p.command) << args[0];
        EXPECT_NE(p.error.find(named), std::string::npos) << p.error;
    }
}

TEST(CliReportExportArgs, EveryOptionInBothSpellings) {
    // Options may come before the path, and each may be spelt "--opt value" or "--opt=value".
    ParsedArgs p = ParseCliArgs(
        {"report", "--first=3", "a.rec0", "--output", "r.xls", "--last", "9", "--lang=1033"});
    ASSERT_TRUE(p.command) << p.error;
    const auto& r = std::get<ReportCommand>(*p.command);
    EXPECT_EQ(r.path, "a.rec0");
    EXPECT_EQ(r.output, "r.xls");
    EXPECT_EQ(r.range.first, 3);
    EXPECT_EQ(r.range.last, 9);
    EXPECT_EQ(r.languageId, 1033);

    // The extension is matched without regard to case. An unset range leaves "first" empty.
    p = ParseCliArgs({"export", "a.rec0", "-o", "c.BMP", "--size=640x480", "--scheme", "2"});
    ASSERT_TRUE(p.command) << p.error;
    const auto& e = std::get<ExportCommand>(*p.command);
    EXPECT_EQ(e.format, ExportFormat::Bmp);
    EXPECT_EQ(e.width, 640);
    EXPECT_EQ(e.height, 480);
    EXPECT_EQ(e.scheme, 2);
    EXPECT_FALSE(e.range.first);

    // The format comes from the file's own extension, not from ".png" in a folder name. The size
    // defaults to 1920x1080.
    p = ParseCliArgs({"export", "a.rec0", "-o", "dir.png/c.pdf"});
    ASSERT_TRUE(p.command) << p.error;
    EXPECT_EQ(std::get<ExportCommand>(*p.command).format, ExportFormat::Pdf);
    EXPECT_EQ(std::get<ExportCommand>(*p.command).width, 1920);
    EXPECT_EQ(std::get<ExportCommand>(*p.command).height, 1080);
}

class CliReportExport : public CliFileCommandTest {
protected:
    void SetUp() override {
        // The same builder is reused. Count(6) is applied for run.rec0 before Count(1) changes it
        // for one.rec0.
        ConfigBuilder block;
        block.Period(60).Stamp({2015, 3, 5, 10, 0, 0}).Alarms(2, 8).Name("ТЕСТ-1");
        WriteAll(m_dir / "run.rec0", Concat({Bytes("TVX"), BlockBytes(block.Count(6)),
                                             SampleBytes({10, 20, 235, -12, 30, 44})}));
        WriteAll(m_dir / "one.rec0",
                 Concat({Bytes("TVX"), BlockBytes(block.Count(1)), SampleBytes({10})}));
    }
};

} // namespace

TEST_F(CliReportExport, ReportOfARangeWithoutADisplay) {
    // Values 3 and 4 are 23.5 and -1.2.
    ASSERT_EQ(Run({"report", Path("run.rec0"), "-o", Path("r.txt"), "--first", "3", "--last", "4"}),
              kExitOk)
        << m_err.str();
    const std::string text = FileText(m_dir / "r.txt");
    // The report is UTF-16LE text, opened by the byte order mark FF FE.
    EXPECT_EQ(text.substr(0, 2), "\xFF\xFE");
    // Every character is followed by a zero byte. This piece is the second row's index, a tab,
    // then "05-", the start of the day-first date. The length is given explicitly because the
    // literal holds NULs.
    EXPECT_NE(text.find(std::string("2\0\x09\0"
                                    "0\0"
                                    "5\0-\0",
                                    10)),
              std::string::npos);
    // The row's value -1.2 is written with a decimal comma and ended by CR LF. The length is
    // explicit for the same reason.
    EXPECT_NE(text.find(std::string("-\0"
                                    "1\0,\0"
                                    "2\0\r\0\n\0",
                                    12)),
              std::string::npos);
    EXPECT_EQ(m_err.str(), "");
}

TEST_F(CliReportExport, ExportDrawsOnItsOwnApplicationWithoutADisplay) {
    ASSERT_EQ(Run({"export", Path("run.rec0"), "-o", Path("c.bmp"), "--size", "1023x300"}), kExitOk)
        << m_err.str();
    const std::string bmp = FileText(m_dir / "c.bmp");
    // At three bytes per pixel, a row of 1023 pixels takes 3069 bytes, padded to a multiple of
    // four: 3072. The file holds 300 such rows plus 54 header bytes.
    EXPECT_EQ(bmp.size(), 54U + 3072U * 300U);
    ASSERT_EQ(Run({"export", Path("run.rec0"), "-o", Path("c.png"), "--size", "64x48"}), kExitOk)
        << m_err.str();
    // A PNG begins with one non-text byte and then "PNG", so bytes 1 to 3 spell it.
    EXPECT_EQ(FileText(m_dir / "c.png").substr(1, 3), "PNG");
    EXPECT_FALSE(fs::exists(m_dir / "loggerconfig.ini")) << "the settings are only read";
}

TEST_F(CliReportExport, ErrorsSayWhatIsWrongAndWriteNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string said;
        int exitCode = kExitFailed;
    };
    // A range the recording lacks is an argument error. "--first 6" on export leaves one value
    // selected, which is refused.
    const Case cases[] = {
        {{"report", Path("none.rec0"), "-o", Path("r.txt")}, "none.rec0"},
        {{"report", Path("one.rec0"), "-o", Path("r.txt")}, "меньше двух значений"},
        // A range the recording does not have is an error of the command line.
        {{"report", Path("run.rec0"), "-o", Path("r.txt"), "--last", "7"},
         "в ней 6 значений",
         kExitBadArguments},
        {{"report", Path("run.rec0"), "-o", Path("r.txt"), "--first", "7"},
         "в ней 6 значений",
         kExitBadArguments},
        {{"export", Path("run.rec0"), "-o", Path("c.png"), "--first", "6"},
         "выбрано 1",
         kExitBadArguments},
        {{"report", Path("run.rec0"), "-o", Path("no/r.txt")}, "no/r.txt не записан: папка "},
        {{"export", Path("run.rec0"), "-o", Path("no/c.bmp")}, "no/c.bmp не записан: папка "},
        {{"export", Path("run.rec0"), "-o", Path("no/c.pdf")}, "no/c.pdf не записан: папка "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.args), c.exitCode) << c.args[0];
        EXPECT_NE(m_err.str().find(c.said), std::string::npos) << m_err.str();
        EXPECT_EQ(m_out.str(), "");
    }
    // After all the failed runs the folder must still hold only the two inputs, so no run left
    // partial output.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(m_dir.Path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"one.rec0", "run.rec0"}));
}
