// SPDX-License-Identifier: GPL-3.0-or-later
// A download in the window lands in the archive once its file is saved; an archive that
// cannot be reached costs the download nothing and is one note in the status bar.
#include "app/AppFixture.h"
#include "app/ArchiveCommands.h"
#include "app/MainFrame.h"
#include "download/DownloadDlg.h"
#include "download/DownloadFakes.h"
#include "platform/CommandIds.h"
#include "support/LinkFakes.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

namespace {

class ArchiveDownloadTest : public AppFixture {
protected:
    // Copies the example logger image into the fixture's folder. StartOnTheExampleLogger points
    // the simulated logger at that copy, so the copy must exist before any test starts the app.
    void SetUp() override {
        std::filesystem::copy_file(std::filesystem::path(TERMIX_EXAMPLES_DIR) / "cold-room.logger",
                                   dir / "cold-room.logger");
    }

    // The save dialog and the pause come from fakes, so a run needs no user and no real waiting.
    // The result is whatever InitInstance reports for this command line.
    bool StartOnTheExampleLogger() {
        AppEnvironment env = Environment();
        env.recordingSaveDialog = &saves;
        env.loggerPause = &pause;
        app = std::make_unique<CDataLoggerApp>(std::move(env));
        return app->InitInstance(
            ParseCommandLine({"termix", "--simulated-logger",
                              QString::fromStdString((dir / "cold-room.logger").string())}));
    }

    // Downloads, saves as dir/run and closes; then waits for the archive's part.
    void DownloadAndSave() {
        // One answer for the one save dialog the download opens. The tests read run.rec0
        // afterwards, so the extension is added to the typed name.
        saves.answers = {QString::fromStdString((dir / "run").string())};
        bool ran = false;
        QTimer driver;
        driver.setInterval(10);
        // RunCommand blocks in the dialog's modal loop, so the timer acts from inside that loop.
        // The ran flag limits the clicks to the first tick that finds the download dialog.
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<CDownloadDlg*>(QApplication::activeModalWidget());
            if (dialog == nullptr || ran)
                return;
            ran = true;
            for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
                if (b->property("controlId").toInt() == CDownloadDlg::kDownloadId)
                    b->click();
            }
            // Closing through OnCancel ends the modal loop and lets RunCommand return.
            dialog->OnCancel();
        });
        driver.start();
        ASSERT_TRUE(app->MainFrame()->RunCommand(ID_DOWNLOAD_DATA));
        ASSERT_TRUE(ran);
        // The archive entry is added apart from the save, so every check after this waits until
        // archiving reports nothing pending.
        ASSERT_TRUE(WaitUntil([&] { return app->Archiving().Pending() == 0; }, 30000));
    }

    std::vector<unsigned char> Expected() const {
        return ReadAll(std::filesystem::path(TERMIX_EXAMPLES_DIR) / "cold-room.rec0");
    }

    FakeSaveDialog saves;
    FakePause pause;
};

TEST_F(ArchiveDownloadTest, TheSavedRunLandsInTheArchive) {
    ASSERT_TRUE(StartOnTheExampleLogger());
    DownloadAndSave();
    EXPECT_EQ(ReadAll(dir / "run.rec0"), Expected());
    // Exactly one run is listed, and it points at the file the download saved.
    const std::vector<ArchivedRun> runs = *OpenArchive()->List({}).value;
    ASSERT_EQ(runs.size(), 1U);
    EXPECT_EQ(runs[0].sourcePath, (dir / "run.rec0").string());
    // The example is read as unsigned char while the archive's Bytes yields uint8_t, hence the
    // copy into a uint8_t vector before comparing.
    const std::vector<unsigned char> expected = Expected();
    EXPECT_EQ(*OpenArchive()->Bytes(runs[0].id).value,
              std::vector<std::uint8_t>(expected.begin(), expected.end()));
    // When the archive takes the run, there is no notice and no message box.
    EXPECT_TRUE(app->MainFrame()->Notice().isEmpty());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ArchiveDownloadTest, AnUnreachableArchiveIsANoteAndTheFileIsSaved) {
    // A server's socket folder where no server runs.
    std::filesystem::create_directory(dir / "pg");
    // The existing folder goes in percent-encoded as the host part. Nothing listens there, so the
    // connection fails while the download itself goes on.
    const std::string uri =
        "postgresql://termix@" +
        QUrl::toPercentEncoding(QString::fromStdString((dir / "pg").string())).toStdString() +
        "/termix";
    // The true flag turns archiving on for this address; the last test stores false with an empty
    // address.
    StoreArchiveSettings({uri, true});
    ASSERT_TRUE(StartOnTheExampleLogger());
    DownloadAndSave();
    EXPECT_EQ(ReadAll(dir / "run.rec0"), Expected());
    EXPECT_TRUE(boxes.shown.empty());
    // The failure reaches only the status notice, which names the archive address, and no message
    // box appears.
    const QString notice = app->MainFrame()->Notice();
    EXPECT_FALSE(notice.isEmpty());
    EXPECT_TRUE(notice.contains(QStringLiteral("postgresql://termix@"))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("не добавлена в архив"))) << notice.toStdString();
}

TEST_F(ArchiveDownloadTest, NothingGoesToTheArchiveWhenTheSettingsSayNo) {
    StoreArchiveSettings({"", false});
    ASSERT_TRUE(StartOnTheExampleLogger());
    DownloadAndSave();
    EXPECT_EQ(ReadAll(dir / "run.rec0"), Expected());
    // With archiving off, the archive file is never created.
    EXPECT_FALSE(std::filesystem::exists(ArchivePath()));
    EXPECT_TRUE(app->MainFrame()->Notice().isEmpty());
}

} // namespace
