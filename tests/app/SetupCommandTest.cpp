// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppFixture.h"
#include "app/MainFrame.h"
#include "document/DataLoggerDoc.h"
#include "link/SimulatedLogger.h"
#include "platform/CommandIds.h"
#include "setup/LoggerSetupDlg.h"
#include "setup/MessageDlg.h"
#include "support/FixedClock.h"
#include "support/ForwardingUsbLibrary.h"
#include "support/TestImages.h"

#include <QAbstractButton>
#include <QApplication>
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

class SetupCommandTest : public AppFixture {
protected:
    void StartWithLogger() {
        ASSERT_EQ(WriteLoggerImage(image, SampleBlock(0), {}), "");
        AppEnvironment env = Environment();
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
