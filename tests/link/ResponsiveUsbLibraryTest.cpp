#include "link/ResponsiveUsbLibrary.h"

#include "link/EventLoopPause.h"
#include "link/LoggerLink.h"
#include "link/SimulatedLogger.h"
#include "support/LinkFakes.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TempDir.h"
#include "support/TestImages.h"

#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

// Forwards to a simulated logger and notes the thread of every call.
class ThreadNotingLibrary final : public UsbLibrary {
public:
    explicit ThreadNotingLibrary(UsbLibrary& target) : m_target(target) {}
    int Open(std::uint32_t index, UsbHandle* handle) override {
        Note();
        return m_target.Open(index, handle);
    }
    int Close(UsbHandle handle) override {
        Note();
        return m_target.Close(handle);
    }
    int Read(UsbHandle handle, std::uint8_t* buf, std::uint32_t len, std::uint32_t* got,
             void* overlapped) override {
        Note();
        return m_target.Read(handle, buf, len, got, overlapped);
    }
    int Write(UsbHandle handle, const std::uint8_t* buf, std::uint32_t len, std::uint32_t* done,
              void* overlapped) override {
        Note();
        return m_target.Write(handle, buf, len, done, overlapped);
    }
    int SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) override {
        Note();
        return m_target.SetTimeouts(readMs, writeMs);
    }
    int GetTimeouts(std::uint32_t* readMs, std::uint32_t* writeMs) override {
        Note();
        return m_target.GetTimeouts(readMs, writeMs);
    }
    std::vector<std::thread::id> threads;

private:
    void Note() { threads.push_back(std::this_thread::get_id()); }
    UsbLibrary& m_target;
};

// A Read that lasts until the GUI thread lets it go (or 10 s pass, which fails the test).
class HeldLibrary final : public UsbLibrary {
public:
    int Open(std::uint32_t, UsbHandle* handle) override {
        *handle = 7;
        return kUsbSuccess;
    }
    int Close(UsbHandle) override { return kUsbSuccess; }
    int Read(UsbHandle, std::uint8_t* buf, std::uint32_t len, std::uint32_t* got, void*) override {
        std::unique_lock lock(mutex);
        if (!released.wait_for(lock, std::chrono::seconds(10), [this] { return letGo; }))
            return kUsbReadTimedOut;
        std::fill_n(buf, len, std::uint8_t{0x5A});
        *got = len;
        return kUsbSuccess;
    }
    int Write(UsbHandle, const std::uint8_t*, std::uint32_t, std::uint32_t*, void*) override {
        return kUsbWriteError;
    }
    int SetTimeouts(std::uint32_t, std::uint32_t) override { return kUsbSuccess; }
    int GetTimeouts(std::uint32_t*, std::uint32_t*) override { return kUsbSuccess; }
    void LetGo() {
        std::lock_guard lock(mutex);
        letGo = true;
        released.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable released;
    bool letGo = false;
};

TEST(ResponsiveUsbLibrary, ReadDataGetsTheSameBytesWithEveryCallOnOneWorkerThread) {
    TempDir dir;
    const auto data = PatternData(9000);
    ASSERT_EQ(WriteLoggerImage(dir / "logger.img", SampleBlock(4500), data), "");
    SimulatedLogger logger(dir / "logger.img");
    auto noting = std::make_unique<ThreadNotingLibrary>(logger);
    ThreadNotingLibrary& calls = *noting;
    ResponsiveUsbLibrary usb(std::move(noting));
    RecordingMessageBoxes boxes;
    FakePause pause;
    FakeProgressWindow progress;
    CLoggerLinkDlg link(usb, boxes, pause, progress);

    ASSERT_TRUE(link.CheckConnection(1));
    ASSERT_TRUE(link.ReadData());
    link.CloseLogger();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(std::vector<std::uint8_t>(link.Data().begin(), link.Data().begin() + 9000), data);
    EXPECT_EQ(EncodeConfig(link.Config()), SampleBlock(4500));
    EXPECT_EQ(pause.sleeps.size(), 3U);
    EXPECT_FALSE(logger.IsOpen());

    ASSERT_FALSE(calls.threads.empty());
    EXPECT_EQ(calls.threads.size(), logger.Calls().size());
    for (const std::thread::id id : calls.threads) {
        EXPECT_NE(id, std::this_thread::get_id());
        EXPECT_EQ(id, calls.threads.front());
    }
}

TEST(ResponsiveUsbLibrary, GuiThreadTurnsItsEventLoopWhileACallLasts) {
    auto held = std::make_unique<HeldLibrary>();
    HeldLibrary& library = *held;
    ResponsiveUsbLibrary usb(std::move(held));
    bool busyInTimer = false;
    QTimer::singleShot(1, [&] {
        busyInTimer = usb.IsBusy();
        library.LetGo();
    });
    std::uint8_t buf[4] = {};
    std::uint32_t got = 0;
    EXPECT_EQ(usb.Read(7, buf, 4, &got, nullptr), kUsbSuccess);
    EXPECT_TRUE(busyInTimer);
    EXPECT_FALSE(usb.IsBusy());
    EXPECT_EQ(got, 4U);
    EXPECT_EQ(buf[3], 0x5A);
    EXPECT_EQ(usb.Write(7, buf, 4, &got, nullptr), kUsbWriteError);
}

TEST(EventLoopPause, TimersFireDuringThePause) {
    int ticks = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start();
    EventLoopPause pause;
    pause.Sleep(30);
    EXPECT_GT(ticks, 0);
    ticks = 0;
    pause.Sleep(0);
    EXPECT_EQ(ticks, 0);
}

} // namespace
