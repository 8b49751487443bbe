// SPDX-License-Identifier: GPL-3.0-or-later
// Command 32772 through the application's own wiring: the logger library it makes (wrapped to
// keep the window alive) on the example logger image, the dialog, the save and the chart.
#include "app/AppFixture.h"
#include "app/MainFrame.h"
#include "chart/DataLoggerView.h"
#include "document/DataLoggerDoc.h"
#include "download/DownloadDlg.h"
#include "download/DownloadFakes.h"
#include "link/SimulatedLogger.h"
#include "platform/CommandIds.h"
#include "support/LinkFakes.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

namespace {

class DownloadCommandTest : public AppFixture {
protected:
    // Injects fakes for the save dialog and the pause, then starts the app on the given command
    // line and returns InitInstance's result.
    bool StartWith(const QStringList& arguments) {
        AppEnvironment env = Environment();
        env.recordingSaveDialog = &saves;
        env.loggerPause = &pause;
        app = std::make_unique<CDataLoggerApp>(std::move(env));
        return app->InitInstance(ParseCommandLine(arguments));
    }

    // Runs the command; while its dialog is up, does what the user does.
    void RunDownload(const std::function<void(CDownloadDlg&)>& user) {
        bool ran = false;
        QTimer driver;
        driver.setInterval(10);
        // Fires every 10 ms while RunCommand sits in the dialog's modal loop. The first tick that
        // finds the download dialog hands it to user, and later ticks do nothing.
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<CDownloadDlg*>(QApplication::activeModalWidget());
            if (dialog == nullptr || ran)
                return;
            ran = true;
            user(*dialog);
        });
        driver.start();
        EXPECT_TRUE(app->MainFrame()->RunCommand(ID_DOWNLOAD_DATA));
        EXPECT_TRUE(ran);
    }

    // Finds a button by its controlId property and returns nullptr when no button carries that id.
    static QPushButton* Button(CDownloadDlg& dialog, int id) {
        for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
            if (b->property("controlId").toInt() == id)
                return b;
        }
        return nullptr;
    }

    FakeSaveDialog saves;
    FakePause pause;
};

TEST_F(DownloadCommandTest, DownloadFromTheExampleLoggerSavesItsRecordingAndShowsIt) {
    const std::filesystem::path image = dir / "cold-room.logger";
    std::filesystem::copy_file(std::filesystem::path(TERMIX_EXAMPLES_DIR) / "cold-room.logger",
                               image);
    ASSERT_TRUE(
        StartWith({"termix", "--simulated-logger", QString::fromStdString(image.string())}));
    saves.answers = {QString::fromStdString((dir / "run").string())};

    RunDownload([&](CDownloadDlg& dialog) {
        // The dialog is made without a parent widget.
        EXPECT_EQ(dialog.parent(), nullptr);
        Button(dialog, CDownloadDlg::kDownloadId)->click();
        // The save happens inside the Download click itself, from the one prepared answer, with
        // .rec0 added to the typed name.
        EXPECT_EQ(dialog.m_strSavedName, "run.rec0");
        Button(dialog, CDownloadDlg::kViewId)->click();
    });

    const std::vector<unsigned char> expected =
        ReadAll(std::filesystem::path(TERMIX_EXAMPLES_DIR) / "cold-room.rec0");
    EXPECT_EQ(ReadAll(dir / "run.rec0"), expected);
    EXPECT_TRUE(boxes.shown.empty());
    // The download asked the fake pause to wait at least once.
    EXPECT_FALSE(pause.sleeps.empty());
    CDataLoggerDoc& doc = app->Document();
    ASSERT_TRUE(doc.HasRecording());
    // The saved file holds 67 bytes before the samples, and each sample takes two bytes, so the
    // document holds every sample of the file.
    EXPECT_EQ(doc.Samples().size() * 2 + 67, expected.size());
    // The title is waited for rather than read at once, until it shows the saved file's name.
    EXPECT_TRUE(WaitUntil(
        [&] { return app->MainFrame()->windowTitle().contains(QStringLiteral("run.rec0")); }));
}

TEST_F(DownloadCommandTest, InjectedLibraryIsUsedAndCancelClosesWithoutAChange) {
    const std::filesystem::path image = dir / "cold-room.logger";
    std::filesystem::copy_file(std::filesystem::path(TERMIX_EXAMPLES_DIR) / "cold-room.logger",
                               image);
    SimulatedLogger logger(image);
    AppEnvironment env = Environment();
    // Every library the app asks for forwards to this one simulated logger, so its calls can be
    // counted here.
    env.usbLibrary = [&] { return std::make_unique<ForwardingUsbLibrary>(logger); };
    env.recordingSaveDialog = &saves;
    env.loggerPause = &pause;
    app = std::make_unique<CDataLoggerApp>(std::move(env));
    // With no simulated-logger argument, the injected factory is the only source of the library.
    ASSERT_TRUE(app->InitInstance(ParseCommandLine({"termix"})));

    RunDownload([&](CDownloadDlg& dialog) { Button(dialog, CDownloadDlg::kCancelId)->click(); });
    // A single open means Cancel led to no download read.
    EXPECT_EQ(logger.CallsOf(SimulatedLogger::Op::Open).size(), 1U); // the dialog's probe
    // Cancel leaves the document without a recording.
    EXPECT_FALSE(app->Document().HasRecording());
    EXPECT_TRUE(boxes.shown.empty());
}

} // namespace
