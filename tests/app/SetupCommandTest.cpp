// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppFixture.h"
#include "app/MainFrame.h"
#include "document/DataLoggerDoc.h"
#include "download/DownloadDlg.h"
#include "download/DownloadFakes.h"
#include "link/SimulatedLogger.h"
#include "platform/CommandIds.h"
#include "setup/HeldValues.h"
#include "setup/LoggerSetupDlg.h"
#include "setup/MessageDlg.h"
#include "support/FixedClock.h"
#include "support/ForwardingUsbLibrary.h"
#include "support/LinkFakes.h"
#include "support/TestImages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {

QAbstractButton* ButtonOf(QWidget* dialog, int id) {
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
        if (b->property("controlId").toInt() == id)
            return b;
    return nullptr;
}

// Runs the command with a hand for each modal dialog it opens, in turn; the hand must end it.
// Returns how many dialogs were handled.
int RunWithModals(CMainFrame& frame, int commandId,
                  std::vector<std::function<void(QWidget*)>> hands) {
    std::size_t next = 0;
    QPointer<QWidget> handled;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == handled || next >= hands.size())
            return;
        handled = modal;
        hands[next++](modal);
    });
    poll.start();
    EXPECT_TRUE(frame.RunCommand(commandId));
    return static_cast<int>(next);
}

// One modal dialog and what the user does in it.
struct Hand {
    std::function<bool(QWidget*)> mine;
    std::function<void(QWidget*)> act;
};

template <class Dialog> bool Is(QWidget* w) {
    return qobject_cast<Dialog*>(w) != nullptr;
}

// Like RunWithModals, for dialogs opened from within a dialog: between them the outer one is
// active again for a while, and is left alone unless it is the next hand's.
int RunWithHands(CMainFrame& frame, int commandId, std::vector<Hand> hands) {
    std::size_t next = 0;
    QPointer<QWidget> handled;
    QTimer poll;
    poll.setInterval(10);
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == handled)
            return;
        if (next >= hands.size() || !hands[next].mine(modal)) {
            // A dialog nobody expected: fail rather than wait for ever.
            if (waited.elapsed() > 5000) {
                ADD_FAILURE() << "unexpected " << modal->metaObject()->className();
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                waited.restart();
            }
            return;
        }
        waited.restart();
        handled = modal;
        // Acted on from a fresh event: a timer is not fired again while its own slot runs,
        // and the hand may open the next dialog.
        QTimer::singleShot(0, modal, [&act = hands[next++].act, modal] { act(modal); });
    });
    poll.start();
    EXPECT_TRUE(frame.RunCommand(commandId));
    return static_cast<int>(next);
}

class SetupCommandTest : public AppFixture {
protected:
    void StartWithLogger(std::uint32_t values = 0) {
        ASSERT_EQ(WriteLoggerImage(image, SampleBlock(values), PatternData(2 * values)), "");
        AppEnvironment env = Environment();
        env.recordingSaveDialog = &saves;
        env.loggerPause = &pause;
        env.usbLibrary = [this] { return std::make_unique<ForwardingUsbLibrary>(logger); };
        env.clock = &clock;
        app = std::make_unique<CDataLoggerApp>(std::move(env));
        ASSERT_TRUE(app->InitInstance(ParseCommandLine({QStringLiteral("termix")})));
    }

    // The view keeps its own section in the same file.
    std::string SettingsText() const {
        const auto bytes = ReadAll(dir / "loggerconfig.ini");
        return {bytes.begin(), bytes.end()};
    }

    std::filesystem::path image = dir / "logger.img";
    SimulatedLogger logger{image};
    FakeSaveDialog saves;
    FakePause pause;
    FixedClock clock{{2016, 4, 5, 6, 7, 8}};
};

} // namespace

TEST_F(SetupCommandTest, SuccessfulWriteIsConfirmedWithItsStartMode) {
    StartWithLogger();
    QString message;
    const int handled = RunWithModals(*app->MainFrame(), ID_LOGGER_SETUP,
                                      {[this](QWidget* dlg) {
                                           ASSERT_NE(qobject_cast<CLoggerSetupDlg*>(dlg), nullptr);
                                           EXPECT_EQ(dlg->parentWidget(), app->MainFrame());
                                           ButtonOf(dlg, 1071)->click();
                                           ButtonOf(dlg, 1029)->click();
                                       },
                                       [&](QWidget* dlg) {
                                           auto* confirmation = qobject_cast<CMessageDlg*>(dlg);
                                           ASSERT_NE(confirmation, nullptr);
                                           message = confirmation->Message();
                                           ButtonOf(dlg, 1)->click();
                                       }});
    EXPECT_EQ(handled, 2);
    EXPECT_EQ(message, QString::fromUtf8("Регистрация начата..."));
    EXPECT_EQ(app->Document().m_nLastStartMode, 2);
    // The logger holds the block with the injected clock's stamp.
    const auto stored = ReadAll(image);
    ASSERT_EQ(stored.size(), kConfigSize);
    const LoggerConfig block = DecodeConfig(std::span<const std::uint8_t, kConfigSize>(
        reinterpret_cast<const std::uint8_t*>(stored.data()), kConfigSize));
    EXPECT_EQ(ClockStamp(block), (CivilDateTime{2016, 4, 5, 6, 7, 8}));
    EXPECT_EQ(block.startMode, 2);
    EXPECT_NE(SettingsText().find("[LOGGER CONFIG]\r\nLOGGER NAME="), std::string::npos);
    EXPECT_NE(SettingsText().find("STARTMODE=1\r\n"), std::string::npos);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(SetupCommandTest, EnterCancelsAndNothingIsSentOrConfirmed) {
    StartWithLogger();
    const int handled = RunWithModals(*app->MainFrame(), ID_LOGGER_SETUP,
                                      {[](QWidget* dlg) { QTest::keyClick(dlg, Qt::Key_Return); },
                                       [](QWidget* dlg) { dlg->close(); }});
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(logger.Writes().empty());
    EXPECT_EQ(app->Document().m_nLastStartMode, 0);
    EXPECT_EQ(SettingsText().find("LOGGER CONFIG"), std::string::npos);
}

// A logger that holds a run nobody downloaded: the command asks before the setup erases it.
// "Загрузить" opens the download dialog over the setup; once the run is saved, the setup is
// written.
TEST_F(SetupCommandTest, DownloadFirstSavesTheRunThenConfigures) {
    StartWithLogger(4320);
    const auto held = ReadAll(image);
    saves.answers = {QString::fromStdString((dir / "before-setup").string())};
    QString question;
    std::vector<unsigned char> imageWhenSaved;
    const int handled =
        RunWithHands(*app->MainFrame(), ID_LOGGER_SETUP,
                     {{Is<CLoggerSetupDlg>, [](QWidget* dlg) { ButtonOf(dlg, 1029)->click(); }},
                      {Is<QMessageBox>,
                       [&](QWidget* dlg) {
                           auto* box = qobject_cast<QMessageBox*>(dlg);
                           question = box->text();
                           for (QAbstractButton* b : box->buttons())
                               if (b->text() == QString::fromUtf8(kHeldValuesDownloadButton))
                                   b->click();
                       }},
                      {Is<CDownloadDlg>,
                       [&](QWidget* dlg) {
                           EXPECT_TRUE(Is<CLoggerSetupDlg>(dlg->parentWidget()));
                           ButtonOf(dlg, CDownloadDlg::kDownloadId)->click();
                           imageWhenSaved = ReadAll(image);
                           ButtonOf(dlg, CDownloadDlg::kCancelId)->click();
                       }},
                      {Is<CMessageDlg>, [](QWidget* dlg) { ButtonOf(dlg, 1)->click(); }}});
    EXPECT_EQ(handled, 4);
    EXPECT_EQ(question, QString::fromStdString(HeldValuesQuestion(4320)));
    // The run was saved from the logger as it was, and only then the setup erased it.
    EXPECT_EQ(imageWhenSaved, held);
    EXPECT_EQ(ReadAll(dir / "before-setup.rec0").size(), 3 + kConfigSize + 2 * 4320U);
    EXPECT_EQ(ReadAll(image).size(), kConfigSize);
    EXPECT_NE(SettingsText().find("[LOGGER CONFIG]"), std::string::npos);
}

TEST_F(SetupCommandTest, EnterOnTheQuestionLeavesTheRunAlone) {
    StartWithLogger(4320);
    const auto held = ReadAll(image);
    const auto setupAtRest = [](QWidget* w) {
        auto* setup = qobject_cast<CLoggerSetupDlg*>(w);
        return setup != nullptr && !setup->IsWriting();
    };
    const int handled =
        RunWithHands(*app->MainFrame(), ID_LOGGER_SETUP,
                     {{Is<CLoggerSetupDlg>, [](QWidget* dlg) { ButtonOf(dlg, 1029)->click(); }},
                      {Is<QMessageBox>, [](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); }},
                      // The setup stays open: the user may change something and try again.
                      {setupAtRest, [](QWidget* dlg) { QTest::keyClick(dlg, Qt::Key_Escape); }}});
    EXPECT_EQ(handled, 3);
    EXPECT_EQ(ReadAll(image), held);
    EXPECT_EQ(app->Document().m_nLastStartMode, 0);
    EXPECT_EQ(SettingsText().find("LOGGER CONFIG"), std::string::npos);
}
