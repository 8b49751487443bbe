// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AboutDlg.h"
#include "app/CommandLine.h"
#include "app/FrameGeometry.h"
#include "app/HelpFile.h"
#include "app/RecentFiles.h"
#include "app/ToolbarImages.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TempDir.h"

#include <QLabel>
#include <QPushButton>
#include <filesystem>
#include <gtest/gtest.h>

// The frame is three fifths of the screen each way, centred, with sizes and offsets rounded down:
// 1920 gives a width of 1152 and a left edge of (1920 − 1152) / 2 = 384, and 1366 gives 819.6 →
// 819 and (1366 − 819) / 2 = 273.5 → 273.
TEST(FrameGeometryTest, ThreeFifthsCentred) {
    EXPECT_EQ(StartFrameRect(1920, 1080), (FrameRect{384, 216, 1152, 648}));
    EXPECT_EQ(StartFrameRect(1366, 768), (FrameRect{273, 154, 819, 460}));
    // Odd sizes show both roundings: 801 × 0.6 = 480.6 → 480 and (801 − 480) / 2 = 160.5 → 160;
    // 601 gives 360 and 120 the same way.
    EXPECT_EQ(StartFrameRect(801, 601), (FrameRect{160, 120, 480, 360}));
}

TEST(HelpFileTest, HelpPageIsInTheProgramsFolder) {
    EXPECT_EQ(HelpFilePath("/opt/termix"), "/opt/termix/help.htm");
    // A root folder or a trailing slash must not double the separator in the joined path.
    EXPECT_EQ(HelpFilePath("/"), "/help.htm");
    EXPECT_EQ(HelpFilePath("/opt/termix/"), "/opt/termix/help.htm");
}

TEST(HelpFileTest, InstalledProgramFindsThePageInItsDataFolder) {
    TempDir prefix;
    const auto bin = prefix / "bin";
    const auto data = prefix / "share/termix";
    // The prefix takes an installed layout: the program in bin, its data in share/termix next to
    // bin.
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(prefix / "share/doc/termix");
    // Nowhere: nothing, and the message names where the page belongs. The documentation folder
    // does not count, as Debian lets it be left out.
    WriteAll(prefix / "share/doc/termix/help.htm", std::string("<html></html>"));
    // With no page in either accepted place the lookup gives nothing, although a page sits in the
    // documentation folder.
    EXPECT_EQ(FindHelpFile(bin.string()), std::nullopt);
    // The installed path is worked out even when no file exists there, so the error message can
    // say where the page should be.
    EXPECT_EQ(InstalledHelpFile(bin.string()), (data / "help.htm").string());
    EXPECT_EQ(HelpFileMissingText(InstalledHelpFile(bin.string())),
              "Файл справки " + (data / "help.htm").string() + " не найден.");
    WriteAll(data / "help.htm", std::string("<html></html>"));
    EXPECT_EQ(FindHelpFile(bin.string()), (data / "help.htm").string());
    // A trailing slash on the program's folder resolves to the same data folder.
    EXPECT_EQ(FindHelpFile(bin.string() + "/"), (data / "help.htm").string());
    // One beside the program (the build tree) comes first.
    WriteAll(bin / "help.htm", std::string("<html></html>"));
    EXPECT_EQ(FindHelpFile(bin.string()), (bin / "help.htm").string());
}

TEST(CommandLineTest, FileSimulatedLoggerHelpAndMistakes) {
    const QString t = QStringLiteral("termix");
    // Only the program's name: no file to open and no error.
    CommandLine c = ParseCommandLine({t});
    EXPECT_TRUE(c.file.isEmpty());
    EXPECT_TRUE(c.error.isEmpty());

    c = ParseCommandLine({t, QStringLiteral("/data/run1.rec0")});
    EXPECT_EQ(c.file, QStringLiteral("/data/run1.rec0"));

    // The option takes the next argument as its value, so only the argument after that counts as
    // the file.
    c = ParseCommandLine({t, QStringLiteral("--simulated-logger"), QStringLiteral("a.logger"),
                          QStringLiteral("b.rec0")});
    EXPECT_EQ(c.simulatedLogger, QStringLiteral("a.logger"));
    EXPECT_EQ(c.file, QStringLiteral("b.rec0"));

    EXPECT_TRUE(ParseCommandLine({t, QStringLiteral("--help")}).help);
    // Asking for the version together with another option is not an error.
    c = ParseCommandLine({t, QStringLiteral("--version"), QStringLiteral("--print")});
    EXPECT_TRUE(c.version);
    EXPECT_TRUE(c.error.isEmpty()) << c.error.toStdString();
    // An unknown option is named in the error without its leading dashes.
    EXPECT_EQ(ParseCommandLine({t, QStringLiteral("--frobnicate")}).error,
              QString::fromUtf8("Неизвестный параметр: frobnicate"));
    // The option is the last argument here, so it has no value and the parse reports an error.
    EXPECT_EQ(ParseCommandLine({t, QStringLiteral("--simulated-logger")}).error,
              QString::fromUtf8("Параметру --simulated-logger нужен путь к файлу."));
    // A file whose name looks like an option.
    EXPECT_EQ(ParseCommandLine({t, QStringLiteral("--"), QStringLiteral("-x.rec0")}).file,
              QStringLiteral("-x.rec0"));
    // At most one file may be given; a second one gives an error.
    EXPECT_FALSE(
        ParseCommandLine({t, QStringLiteral("a.rec0"), QStringLiteral("b.rec0")}).error.isEmpty());
    // The help text begins with the program name that is passed in and lists each option on its
    // own indented line.
    const QString help = CommandLineHelpText(QStringLiteral("termix"));
    EXPECT_TRUE(help.startsWith(QString::fromUtf8("Использование: termix "))) << help.toStdString();
    EXPECT_TRUE(help.contains(QStringLiteral("\n  --version "))) << help.toStdString();
    EXPECT_TRUE(help.contains(QStringLiteral("--simulated-logger")));
}

TEST(RecentFilesTest, FourNewestFirstWithoutRepeatsKeptInTheSettings) {
    TempDir dir;
    const QString file = QString::fromStdString((dir / "recent.conf").string());
    // Each list gets its own QSettings on the same INI file, so the second list can read only what
    // the first one saved.
    const auto settings = [&] { return std::make_unique<QSettings>(file, QSettings::IniFormat); };
    {
        // The list is in a scope of its own, so it is destroyed, and its settings with it, before
        // the second list reads the file.
        RecentFileList list(settings());
        for (const char* p : {"/a.rec0", "/b.rec0", "/c.rec0", "/d.rec0", "/e.rec0", "/c.rec0"})
            list.Add(QString::fromLatin1(p));
        // Five distinct files leave the newest four, e, d, c, b, with a dropped; adding c again
        // moves it to the front without a repeat, giving c, e, d, b.
        EXPECT_EQ(list.Files(),
                  (QStringList{QStringLiteral("/c.rec0"), QStringLiteral("/e.rec0"),
                               QStringLiteral("/d.rec0"), QStringLiteral("/b.rec0")}));
        // Remove takes a zero-based index, so 1 removes e; 7 is past the end and changes nothing,
        // as the reloaded list shows.
        list.Remove(1);
        list.Remove(7);
    }
    RecentFileList again(settings());
    EXPECT_EQ(again.Files(), (QStringList{QStringLiteral("/c.rec0"), QStringLiteral("/d.rec0"),
                                          QStringLiteral("/b.rec0")}));
    // Entries are stored one per key in the group, with keys counted from 1 and File1 the newest.
    EXPECT_EQ(QSettings(file, QSettings::IniFormat).value("Recent File List/File1").toString(),
              QStringLiteral("/c.rec0"));
}

TEST(ToolbarImagesTest, MaskColourOfTheFirstStoredPixelBecomesTransparent) {
    // A strip 48 wide is split into two pictures 24 wide and 23 high.
    QImage strip(48, 23, QImage::Format_RGB32);
    strip.fill(QColor(10, 20, 30));
    strip.setPixel(0, 22, qRgb(200, 0, 200)); // bottom-left: the mask
    // The strip's pixel at x = 30 becomes (6, 0) in the second picture, so the mask colour applies
    // across the whole strip, not only in the picture it was taken from.
    strip.setPixel(30, 0, qRgb(200, 0, 200));
    strip.setPixel(0, 0, qRgb(200, 0, 201)); // one step off: kept
    // The mask colour is taken from the strip's bottom-left pixel; each pixel of exactly that
    // colour becomes fully transparent.
    const std::vector<QPixmap> images = SplitMaskedImages(strip, 24);
    ASSERT_EQ(images.size(), 2U);
    const QImage first = images[0].toImage();
    const QImage second = images[1].toImage();
    EXPECT_EQ(qAlpha(first.pixel(0, 22)), 0);
    EXPECT_EQ(qAlpha(second.pixel(6, 0)), 0);
    EXPECT_EQ(first.pixel(0, 0), qRgb(200, 0, 201));
    // The ground colour is not the mask colour, so it stays opaque.
    EXPECT_EQ(second.pixel(0, 0), qRgb(10, 20, 30));

    // A strip narrower than one picture gives no pictures at all.
    EXPECT_TRUE(SplitMaskedImages(QImage(10, 23, QImage::Format_RGB32), 24).empty());
}

// Both the plain and the hot strip are drawn as seven pictures of 24 × 23 side by side, 168 pixels
// wide.
TEST(ToolbarImagesTest, DrawnStripsHoldSevenMaskedPictures) {
    for (bool hot : {false, true}) {
        const QImage strip = DrawButtonStrip(hot);
        EXPECT_EQ(strip.size(), QSize(168, 23));
        const std::vector<QPixmap> images = SplitMaskedImages(strip, 24);
        ASSERT_EQ(images.size(), 7U);
        for (const QPixmap& p : images) {
            const QImage img = p.toImage();
            int opaque = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    opaque += qAlpha(img.pixel(x, y)) == 255 ? 1 : 0;
            // Each picture needs more than 40 opaque pixels but fewer than all 24 × 23 = 552, so
            // it has some drawing and some transparent ground.
            EXPECT_GT(opaque, 40); // a picture, on a transparent ground
            EXPECT_LT(opaque, 24 * 23);
        }
    }
}

TEST(AboutDlgTest, TextsAndSiteLink) {
    RecordingMessageBoxes boxes;
    std::vector<QUrl> opened;
    bool opens = true;
    // The link opener is passed in: it records each URL and returns opens, so the test chooses
    // whether opening succeeds.
    CAboutDlg dialog(boxes, [&](const QUrl& url) {
        opened.push_back(url);
        return opens;
    });
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("О программе"));
    QStringList labels;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QString::fromUtf8("Конфигуратор ВЕЛТА Термикс-Т. Версия: 1.0")));

    QPushButton* site = nullptr;
    QPushButton* ok = nullptr;
    // Buttons are found by their controlId property: 1102 is the site link and 1 is OK.
    for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
        if (b->property("controlId").toInt() == 1102)
            site = b;
        if (b->property("controlId").toInt() == 1)
            ok = b;
    }
    ASSERT_NE(site, nullptr);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_TRUE(ok->isDefault());
    EXPECT_TRUE(site->isFlat());

    // A successful open shows no message box.
    site->click();
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_EQ(opened[0], QUrl(QString::fromUtf8(kSiteUrl)));
    EXPECT_TRUE(boxes.shown.empty());

    // When opening fails, a single box is shown with the error text, no icon and only an OK
    // button.
    opens = false;
    site->click();
    ASSERT_EQ(boxes.shown.size(), 1U);
    EXPECT_EQ(boxes.shown[0].text, "::Ошибка открытия ссылки!");
    EXPECT_EQ(boxes.shown[0].icon, MessageIcon::None);
    EXPECT_EQ(boxes.shown[0].buttons, MessageButtons::Ok);
}
