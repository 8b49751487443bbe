// SPDX-License-Identifier: GPL-3.0-or-later
// What happens around a download through the application's own wiring: a file handed over by a
// second start waits for the exchange to end, and a quit during the exchange ends it at once
// with the device released.
#include "app/AppFixture.h"
#include "app/ExchangeGate.h"
#include "app/MainFrame.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignals.h"
#include "document/DataLoggerDoc.h"
#include "download/DownloadDlg.h"
#include "download/DownloadFakes.h"
#include "link/EventLoopPause.h"
#include "link/SimulatedLogger.h"
#include "platform/CommandIds.h"
#include "support/LinkFakes.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace {

QPushButton* Button(CDownloadDlg& dialog, int id) {
    for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
        if (b->property("controlId").toInt() == id)
            return b;
    }
    return nullptr;
}

// Clicks "Загрузка" once the dialog is up, and "Отмена" after it, as the user does.
class DownloadClicker {
public:
    DownloadClicker() {
        m_driver.setInterval(10);
        QObject::connect(&m_driver, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<CDownloadDlg*>(QApplication::activeModalWidget());
            if (dialog == nullptr || clicked)
                return;
            clicked = true;
            Button(*dialog, CDownloadDlg::kDownloadId)->click();
            Button(*dialog, CDownloadDlg::kCancelId)->click();
        });
        m_driver.start();
    }
    bool clicked = false;

private:
    QTimer m_driver;
};

// Notes each message as it is shown, in the one list of what happened.
class NotingBoxes final : public MessageBoxes {
public:
    NotingBoxes(std::vector<std::string>& log, std::function<std::string()> state)
        : m_log(log), m_state(std::move(state)) {}
    MessageAnswer Show(const std::string& text, MessageIcon, MessageButtons) override {
        m_log.push_back("box " + m_state() + ": " + text.substr(0, text.find('\n')));
        return MessageAnswer::No;
    }

private:
    std::vector<std::string>& m_log;
    std::function<std::string()> m_state;
};

TEST(ExchangeGate, HoldsActionsUntilNoExchangeRunsAndRunsThemInOrderFromTheEventLoop) {
    ExchangeGate gate;
    std::vector<int> ran;
    gate.RunOutsideExchange([&] { ran.push_back(1); });
    EXPECT_EQ(ran, std::vector<int>{1});

    gate.ExchangeStarted();
    gate.RunOutsideExchange([&] { ran.push_back(2); });
    gate.RunOutsideExchange([&] { ran.push_back(3); });
    gate.ExchangeEnded();
    EXPECT_EQ(ran, std::vector<int>{1}) << "not from inside the exchange's own code";
    // The next exchange starts before the event loop turns: they wait for that one too.
    gate.ExchangeStarted();
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, std::vector<int>{1});
    // Anything new queues behind them, even once the exchange is over.
    gate.ExchangeEnded();
    gate.RunOutsideExchange([&] { ran.push_back(4); });
    EXPECT_EQ(ran, std::vector<int>{1});
    EXPECT_EQ(gate.Waiting(), 3U);
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(gate.Waiting(), 0U);
}

class OutsideExchangeTest : public AppFixture {
protected:
    std::filesystem::path CopyExampleLogger() {
        const std::filesystem::path image = dir / "cold-room.logger";
        std::filesystem::copy_file(std::filesystem::path(TERMIX_EXAMPLES_DIR) / "cold-room.logger",
                                   image);
        return image;
    }
    FakeSaveDialog saves;
};

TEST_F(OutsideExchangeTest, AFileHandedOverDuringAPagePauseOpensAfterTheDownload) {
    const std::filesystem::path image = CopyExampleLogger();
    const QString instance = QString::fromStdString((dir / "instance").string());
    const std::string handed = WriteRecording(dir / "handed.rec0", 25);
    const std::string gone = (dir / "gone.rec0").string();

    std::vector<std::string> log;
    NotingBoxes noting(log, [&] {
        return app->Exchanges().ExchangeRunning() ? std::string("inside") : std::string("after");
    });
    // The first pause waits, turning the event loop as the program's own pause does, until the
    // running program has taken both files of a second start: one it cannot open (its message
    // shows when the open runs) and one it can.
    int pauses = 0;
    FakePause pause;
    pause.onSleep = [&] {
        log.push_back("pause " + std::to_string(++pauses));
        if (pauses != 1)
            return;
        auto handing = std::async(std::launch::async, [&] {
            return SingleInstance::HandOver(instance, QString::fromStdString(gone), 5000) &&
                   SingleInstance::HandOver(instance, QString::fromStdString(handed), 5000);
        });
        while (handing.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // What the hand-over posted has its turn before the pause ends.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        log.push_back(handing.get() ? "handed over" : "not handed over");
    };
    saves.answers = {QString::fromStdString((dir / "run").string())};

    AppEnvironment env = Environment();
    env.messageBoxes = &noting;
    env.instanceName = instance;
    env.recordingSaveDialog = &saves;
    env.loggerPause = &pause;
    app = std::make_unique<CDataLoggerApp>(std::move(env));
    ASSERT_TRUE(app->InitInstance(ParseCommandLine(
        {"termix", "--simulated-logger", QString::fromStdString(image.string())})));

    DownloadClicker user;
    EXPECT_TRUE(app->MainFrame()->RunCommand(ID_DOWNLOAD_DATA));
    ASSERT_TRUE(user.clicked);
    ASSERT_TRUE(WaitUntil([&] { return app->Document().Count() == 25; }, 5000));

    // The download ran its pauses undisturbed, and the run was saved whole.
    EXPECT_EQ(ReadAll(dir / "run.rec0"),
              ReadAll(std::filesystem::path(TERMIX_EXAMPLES_DIR) / "cold-room.rec0"));
    EXPECT_EQ(pause.sleeps, std::vector<int>(static_cast<std::size_t>(pauses), 1000));
    std::vector<std::string> expected;
    for (int i = 1; i <= pauses; ++i) {
        expected.push_back("pause " + std::to_string(i));
        if (i == 1)
            expected.push_back("handed over");
    }
    // Both files were opened in the order they came, once the exchange was over.
    ASSERT_FALSE(log.empty());
    expected.push_back(log.back());
    EXPECT_EQ(log, expected);
    EXPECT_EQ(log.back().rfind("box after: ", 0), 0U) << log.back();
    EXPECT_EQ(app->Exchanges().Waiting(), 0U);
}

// The page's data never comes until the transfer is aborted (or a minute passes).
class StalledPages final : public UsbLibrary {
public:
    StalledPages(UsbLibrary& logger, std::atomic<bool>& stalled, std::atomic<int>& aborts)
        : m_logger(logger), m_stalled(stalled), m_aborts(aborts) {}
    int Open(std::uint32_t index, UsbHandle* handle) override {
        return m_logger.Open(index, handle);
    }
    int Close(UsbHandle handle) override { return m_logger.Close(handle); }
    int Read(UsbHandle handle, std::uint8_t* buf, std::uint32_t len, std::uint32_t* got,
             void* overlapped) override {
        if (len <= kConfigSize)
            return m_logger.Read(handle, buf, len, got, overlapped);
        std::unique_lock lock(m_mutex);
        m_stalled = true;
        m_aborted.wait_for(lock, std::chrono::seconds(60), [this] { return m_aborts > 0; });
        *got = 0;
        return kUsbReadTimedOut;
    }
    int Write(UsbHandle handle, const std::uint8_t* buf, std::uint32_t len, std::uint32_t* done,
              void* overlapped) override {
        return m_logger.Write(handle, buf, len, done, overlapped);
    }
    int SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) override {
        return m_logger.SetTimeouts(readMs, writeMs);
    }
    int GetTimeouts(std::uint32_t* readMs, std::uint32_t* writeMs) override {
        return m_logger.GetTimeouts(readMs, writeMs);
    }
    void AbortTransfers() override {
        std::lock_guard lock(m_mutex);
        ++m_aborts;
        m_aborted.notify_all();
    }

private:
    UsbLibrary& m_logger;
    std::atomic<bool>& m_stalled;
    std::atomic<int>& m_aborts;
    std::mutex m_mutex;
    std::condition_variable m_aborted;
};

// Where the exchange is when SIGTERM comes.
enum class QuitDuring { PagePause, StalledTransfer };

class QuitDuringExchange : public OutsideExchangeTest,
                           public ::testing::WithParamInterface<QuitDuring> {};

TEST_P(QuitDuringExchange, EndsTheProgramPromptlyWithTheDeviceReleased) {
    const std::filesystem::path image = CopyExampleLogger();
    SimulatedLogger logger(image);
    std::atomic<bool> stalled = false;
    std::atomic<int> aborts = 0;
    // The program's own pause: a page's whole minute unless the quit ends it.
    EventLoopPause programPause;
    FakePause pause;
    std::size_t readsAtQuit = 0;
    pause.onSleep = [&] {
        if (GetParam() == QuitDuring::PagePause) {
            readsAtQuit = logger.CallsOf(SimulatedLogger::Op::Read).size();
            std::raise(SIGTERM);
            programPause.Sleep(60000);
        }
    };
    QTimer stallWatch;
    stallWatch.setInterval(1);
    QObject::connect(&stallWatch, &QTimer::timeout, [&] {
        if (stalled) {
            stallWatch.stop();
            std::raise(SIGTERM);
        }
    });

    AppEnvironment env = Environment();
    env.usbLibrary = [&]() -> std::unique_ptr<UsbLibrary> {
        if (GetParam() == QuitDuring::PagePause)
            return std::make_unique<ForwardingUsbLibrary>(logger);
        return std::make_unique<StalledPages>(logger, stalled, aborts);
    };
    env.recordingSaveDialog = &saves;
    env.loggerPause = &pause;
    app = std::make_unique<CDataLoggerApp>(std::move(env));
    ASSERT_TRUE(app->InitInstance(ParseCommandLine({"termix"})));

    const TerminationSignals termination([] { QCoreApplication::exit(0); });
    ASSERT_TRUE(termination.Installed());
    DownloadClicker user;
    stallWatch.start();
    QTimer::singleShot(0, [&] { app->MainFrame()->RunCommand(ID_DOWNLOAD_DATA); });
    QElapsedTimer clock;
    clock.start();
    QCoreApplication::exec();

    EXPECT_TRUE(termination.Received());
    EXPECT_TRUE(user.clicked);
    // Far below the page's minute: nothing waited for a time-out.
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_FALSE(logger.IsOpen());
    EXPECT_EQ(logger.CallsOf(SimulatedLogger::Op::Open).size(),
              logger.CallsOf(SimulatedLogger::Op::Close).size());
    EXPECT_FALSE(std::filesystem::exists(dir / "run.rec0"));
    EXPECT_FALSE(app->Exchanges().ExchangeRunning());
    EXPECT_EQ(aborts, GetParam() == QuitDuring::StalledTransfer ? 1 : 0);
    // Cancelled at the next transfer: no page was read after the quit.
    if (GetParam() == QuitDuring::PagePause) {
        EXPECT_EQ(logger.CallsOf(SimulatedLogger::Op::Read).size(), readsAtQuit);
    }
}

INSTANTIATE_TEST_SUITE_P(Download, QuitDuringExchange,
                         ::testing::Values(QuitDuring::PagePause, QuitDuring::StalledTransfer),
                         [](const auto& info) {
                             return info.param == QuitDuring::PagePause ? "PagePause"
                                                                        : "StalledTransfer";
                         });

} // namespace
