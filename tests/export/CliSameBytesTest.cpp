// SPDX-License-Identifier: GPL-3.0-or-later
// termix-cli report and export write what the save-as command writes for the same recording,
// window and settings.
#include "SaveAsSupport.h"
#include "cli/CliCommands.h"
#include "link/Pause.h"
#include "platform/IniFile.h"

#include <sstream>

namespace fs = std::filesystem;

namespace {

// Makes every wait the command line asks for return at once, so the tests never sleep.
class NoPause final : public Pause {
public:
    void Sleep(int /*ms*/) override {}
};

class CliSameBytesTest : public SaveAsFixture {
protected:
    // Clears both streams first, so out and err hold only this run's messages. The language
    // callback reads cliLanguage each time it is called, so a test can change the value between
    // runs.
    int Cli(std::vector<std::string> args) {
        out.str("");
        err.str("");
        SystemClock clock;
        NoPause pause;
        CliEnvironment env{{out, err, false},
                           nullptr,
                           clock,
                           pause,
                           dir / "loggerconfig.ini",
                           [this] { return cliLanguage; }};
        return RunCli(args, env);
    }

    // The recording file that Open writes into the fixture's folder.
    std::string Recording() const { return (dir / "run.rec0").string(); }

    std::ostringstream out;
    std::ostringstream err;
    // Starts equal to the fixture's dialog language, so both paths write the same language unless
    // a test changes one of them.
    int cliLanguage = 1049;
};

} // namespace

TEST_F(CliSameBytesTest, ReportOfAWindowEqualsTheDialogsReport) {
    Open(500);
    // The dialog saves only the zoomed window of samples 120 to 377; the command line gets the
    // same window through --first and --last.
    Zoom(120, 377);
    SaveAs(dir / "dialog", SaveFileType::Text);
    ASSERT_EQ(Cli({"report", Recording(), "-o", (dir / "cli.txt").string(), "--first", "120",
                   "--last", "377"}),
              kExitOk)
        << err.str();
    EXPECT_EQ(FileBytes(dir / "cli.txt"), FileBytes(dir / "dialog.txt"));

    // .xls is only a name; --lang wins over the system's language.
    cliLanguage = 1033;
    // The name=value spelling of the options is accepted as well as the separate-argument form.
    ASSERT_EQ(Cli({"report", Recording(), "-o", (dir / "cli.xls").string(), "--first=120",
                   "--last=377", "--lang", "1049"}),
              kExitOk)
        << err.str();
    // Compared with the dialog's .txt file: the .xls name changes nothing in the bytes written.
    EXPECT_EQ(FileBytes(dir / "cli.xls"), FileBytes(dir / "dialog.txt"));
}

TEST_F(CliSameBytesTest, WholeRunReportInTheSystemLanguage) {
    Open(60);
    language = 1033;
    SaveAs(dir / "dialog", SaveFileType::Text);
    cliLanguage = 1033;
    // Without --first and --last the report covers the whole run of 60 samples, as the unzoomed
    // dialog does.
    ASSERT_EQ(Cli({"report", Recording(), "-o", (dir / "cli.txt").string()}), kExitOk) << err.str();
    EXPECT_EQ(FileBytes(dir / "cli.txt"), FileBytes(dir / "dialog.txt"));
    // The confirmation stays in Russian although the report itself is written with language 1033:
    // the message language does not follow the report's.
    EXPECT_EQ(out.str(), "Отчет о значениях 1...60 записан в " + (dir / "cli.txt").string() + "\n");
}

// Settings changed in the window reach "VIEW CONFIG", and the command line draws with them.
TEST_F(CliSameBytesTest, BitmapEqualsTheDialogsBitmapAndPngIsTheSamePicture) {
    // Each view command changes a chart setting that both the dialog's pictures and the command
    // line's drawing must reflect.
    Open(700);
    app->View()->OnViewCommand(ID_BACK_BLACK_BLUE);
    app->View()->OnViewCommand(ID_POINT_MARKERS);
    app->View()->OnViewCommand(ID_GRID_Y);
    Zoom(200, 260);
    SaveAs(dir / "dialog", SaveFileType::Bitmap);
    SaveAs(dir / "dialog", SaveFileType::Png);
    const std::string settingsBefore = FileBytes(dir / "loggerconfig.ini");

    // 1023x700 matches the fixture's screenPixels, the size the dialog's bitmap is drawn at.
    const std::vector<std::string> common = {"--size", "1023x700", "--first",
                                             "200",    "--last",   "260"};
    // Only the output name's extension picks BMP or PNG; every other argument is the same.
    for (const char* name : {"cli.bmp", "cli.png"}) {
        std::vector<std::string> args = {"export", Recording(), "-o", (dir / name).string()};
        args.insert(args.end(), common.begin(), common.end());
        ASSERT_EQ(Cli(args), kExitOk) << err.str();
    }
    EXPECT_EQ(FileBytes(dir / "cli.bmp"), FileBytes(dir / "dialog.bmp"));
    EXPECT_EQ(FileBytes(dir / "cli.png"), FileBytes(dir / "dialog.png"));
    QImage png(QString::fromStdString((dir / "cli.png").string()), "PNG");
    // Both files decode to the same pixels, so the PNG is the same picture as the bitmap.
    EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32), DecodedBitmap(FileBytes(dir / "cli.bmp")));
    EXPECT_EQ(FileBytes(dir / "loggerconfig.ini"), settingsBefore) << "read, never written";

    // --scheme overrides the stored scheme, as choosing it in the window would.
    ASSERT_EQ(Cli({"export", Recording(), "-o", (dir / "white.bmp").string(), "--size", "1023x700",
                   "--first", "200", "--last", "260", "--scheme", "1"}),
              kExitOk)
        << err.str();
    // Switching the window to a white background and saving again must give the same bytes as
    // --scheme 1 gave.
    app->View()->OnViewCommand(ID_BACK_WHITE);
    SaveAs(dir / "white-dialog", SaveFileType::Bitmap);
    EXPECT_EQ(FileBytes(dir / "white.bmp"), FileBytes(dir / "white-dialog.bmp"));
}

TEST_F(CliSameBytesTest, DefaultSizeAndPdfPage) {
    Open(300);
    ASSERT_EQ(Cli({"export", Recording(), "-o", (dir / "c.png").string()}), kExitOk) << err.str();
    // Without --size the picture is 1920x1080.
    EXPECT_EQ(QImage(QString::fromStdString((dir / "c.png").string())).size(), QSize(1920, 1080));

    // An upper-case .PDF extension still selects PDF output.
    ASSERT_EQ(Cli({"export", Recording(), "-o", (dir / "c.PDF").string()}), kExitOk) << err.str();
    const std::string pdf = FileBytes(dir / "c.PDF");
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    // One landscape A4 page (842 x 595 points), drawn in vector operations, not as a picture.
    EXPECT_NE(pdf.find("/MediaBox [0 0 842"), std::string::npos);
    EXPECT_NE(pdf.find(" 595"), std::string::npos);
    std::size_t pages = 0;
    // The trailing newline in the search keeps "/Type /Pages" from being counted as a page.
    for (std::size_t at = 0; (at = pdf.find("/Type /Page\n", at)) != std::string::npos; ++at)
        ++pages;
    EXPECT_EQ(pages, 1U);
    // No image object in the file means the chart was drawn as vector operations.
    EXPECT_EQ(pdf.find("/Subtype /Image"), std::string::npos);
}
