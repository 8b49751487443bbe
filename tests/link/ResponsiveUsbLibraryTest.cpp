// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/ResponsiveUsbLibrary.h"

#include "link/EventLoopPause.h"
#include "link/LoggerLink.h"
#include "link/SimulatedLogger.h"
#include "support/ForwardingUsbLibrary.h"
#include "support/LinkFakes.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TempDir.h"
#include "support/TestImages.h"

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Forwards to a simulated logger and notes the thread of every call.
class ThreadNotingLibrary final : public UsbLibrary {
public:
    // The target is held by reference, so the logger it names must outlive this wrapper; in the
    // first test the logger is declared before the ResponsiveUsbLibrary that takes ownership of
    // the wrapper, so it is destroyed after it.
    explicit ThreadNotingLibrary(UsbLibrary& target) : m_target(target) {}
    // Every override notes the calling thread first and then forwards unchanged, so the size of
    // threads equals the number of calls that reached the target; the first test compares it with
    // the logger's own call count.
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
    // One entry per call, in call order, appended by whichever thread runs the call; the test
    // reads it only after the link has closed the logger.
    std::vector<std::thread::id> threads;

private:
    void Note() { threads.push_back(std::this_thread::get_id()); }
    UsbLibrary& m_target;
};

// A Read that lasts until the GUI thread lets it go or aborts it (or 10 s pass, which fails the
// test). Notes the thread of each Close.
class HeldLibrary final : public UsbLibrary {
public:
    // The index is ignored and the handle is always 7, the same handle the second test passes to
    // Read and Write directly.
    int Open(std::uint32_t, UsbHandle* handle) override {
        *handle = 7;
        return kUsbSuccess;
    }
    // Recorded under the mutex because Close runs on the worker while the test later reads
    // closedOn from the GUI thread.
    int Close(UsbHandle) override {
        std::lock_guard lock(mutex);
        closedOn.push_back(std::this_thread::get_id());
        return kUsbSuccess;
    }
    // The wait releases the mutex, so Reading, LetGo and AbortTransfers can run while a read is
    // held. wait_for with a predicate returns false only when neither flag is set after 10 s,
    // which becomes kUsbReadTimedOut and fails the test instead of hanging it. An abort is checked
    // first, so it wins even if LetGo was also called. On release every byte is 0x5A and the full
    // length is reported: len 4 gives got 4 and buf[3] == 0x5A.
    int Read(UsbHandle, std::uint8_t* buf, std::uint32_t len, std::uint32_t* got, void*) override {
        std::unique_lock lock(mutex);
        reading = true;
        ++reads;
        const bool ended =
            released.wait_for(lock, std::chrono::seconds(10), [this] { return letGo || aborted; });
        reading = false;
        if (!ended)
            return kUsbReadTimedOut;
        if (aborted)
            return kUsbReadError;
        std::fill_n(buf, len, std::uint8_t{0x5A});
        *got = len;
        return kUsbSuccess;
    }
    // Every write fails; the count lets the quit test check that no write reached this library.
    int Write(UsbHandle, const std::uint8_t*, std::uint32_t, std::uint32_t*, void*) override {
        std::lock_guard lock(mutex);
        ++writes;
        return kUsbWriteError;
    }
    int SetTimeouts(std::uint32_t, std::uint32_t) override { return kUsbSuccess; }
    int GetTimeouts(std::uint32_t*, std::uint32_t*) override { return kUsbSuccess; }
    // aborted is never cleared, so every Read that reaches this library afterwards returns
    // kUsbReadError without waiting.
    void AbortTransfers() override {
        std::lock_guard lock(mutex);
        aborted = true;
        released.notify_all();
    }
    // letGo is never cleared either, so later reads return their 0x5A bytes at once.
    void LetGo() {
        std::lock_guard lock(mutex);
        letGo = true;
        released.notify_all();
    }
    // Polled every millisecond by the quit test's timer, which must not quit before the read is
    // really under way.
    bool Reading() {
        std::lock_guard lock(mutex);
        return reading;
    }

    // Public so the test can lock it itself before reading aborted, reads, writes and closedOn.
    std::mutex mutex;
    std::vector<std::thread::id> closedOn;
    bool aborted = false;
    int reads = 0;
    int writes = 0;

private:
    // Both LetGo and AbortTransfers notify it; notify_all wakes any read waiting on it.
    std::condition_variable released;
    bool letGo = false;
    bool reading = false;
};

// Notes the exchanges' starts and ends, and whether a call was under way at each.
class NotingObserver final : public ExchangeObserver {
public:
    // The tests compare events with exact sequences, so each start and each end must arrive
    // exactly once.
    void ExchangeStarted() override { events.push_back("started"); }
    void ExchangeEnded() override { events.push_back("ended"); }
    std::vector<std::string> events;
};

// Reads 9000 pattern bytes and a config block through the wrapper and then checks that every
// device call ran on a single thread other than the test's own.
TEST(ResponsiveUsbLibrary, ReadDataGetsTheSameBytesWithEveryCallOnOneWorkerThread) {
    TempDir dir;
    const auto data = PatternData(9000);
    ASSERT_EQ(WriteLoggerImage(dir / "logger.img", SampleBlock(4500), data), "");
    SimulatedLogger logger(dir / "logger.img");
    // The reference is taken before the unique_ptr is moved, so the wrapper stays reachable after
    // ResponsiveUsbLibrary owns it.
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
    // Only the first 9000 bytes are compared; Data() may hold more.
    EXPECT_EQ(std::vector<std::uint8_t>(link.Data().begin(), link.Data().begin() + 9000), data);
    EXPECT_EQ(EncodeConfig(link.Config()), SampleBlock(4500));
    // The link's waits go to FakePause, which records them instead of sleeping; exactly three are
    // expected for this run.
    EXPECT_EQ(pause.sleeps.size(), 3U);
    EXPECT_FALSE(logger.IsOpen());

    ASSERT_FALSE(calls.threads.empty());
    EXPECT_EQ(calls.threads.size(), logger.Calls().size());
    // Each id must differ from the test thread and equal the first, which together mean one worker
    // thread made all the calls.
    for (const std::thread::id id : calls.threads) {
        EXPECT_NE(id, std::this_thread::get_id());
        EXPECT_EQ(id, calls.threads.front());
    }
}

// The single-shot timer can fire only if the GUI thread processes events while usb.Read blocks. If
// it never fires, nothing lets the read go, it times out after 10 s, and the status check fails.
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
    // The worker's status comes back unchanged: HeldLibrary's write error reaches the caller.
    EXPECT_EQ(usb.Write(7, buf, 4, &got, nullptr), kUsbWriteError);
}

// Counts exchanges: the probe made by the link's constructor is one, an open that is later closed
// is another, and a failed open is a third that ends at once, giving six events in all.
TEST(ResponsiveUsbLibrary, TheObserverHearsAnExchangeFromItsOpenToItsClose) {
    TempDir dir;
    ASSERT_EQ(WriteLoggerImage(dir / "logger.img", SampleBlock(10), PatternData(20)), "");
    SimulatedLogger logger(dir / "logger.img");
    NotingObserver observer;
    ResponsiveUsbLibrary usb(std::make_unique<ForwardingUsbLibrary>(logger), &observer);
    RecordingMessageBoxes boxes;
    FakePause pause;
    FakeProgressWindow progress;
    CLoggerLinkDlg link(usb, boxes, pause, progress); // the probe: one exchange
    EXPECT_EQ(observer.events, (std::vector<std::string>{"started", "ended"}));

    // This open adds "started" (event three), and ReadData keeps the device open, so no "ended"
    // follows yet.
    ASSERT_TRUE(link.CheckConnection(1));
    ASSERT_TRUE(link.ReadData());
    EXPECT_EQ(observer.events.size(), 3U) << "nothing ends while the device is open";
    link.CloseLogger();
    EXPECT_EQ(observer.events.back(), "ended");
    EXPECT_EQ(observer.events.size(), 4U);

    // An open that finds no logger is an exchange that ends at once.
    std::filesystem::remove(dir / "logger.img");
    // With the image gone the open fails, and the observer still hears a full started/ended pair.
    EXPECT_FALSE(link.CheckConnection(1));
    EXPECT_EQ(observer.events, (std::vector<std::string>{"started", "ended", "started", "ended",
                                                         "started", "ended"}));
}

// A quit arrives while a read is held on the worker. The held read must come back aborted. Later
// writes and reads must fail without reaching the device, the close must still run on the worker,
// and the observer must hear exactly one exchange.
TEST(ResponsiveUsbLibrary, AQuitDuringATransferAbortsItAndTheDeviceIsStillClosedOnTheWorker) {
    auto held = std::make_unique<HeldLibrary>();
    HeldLibrary& library = *held;
    NotingObserver observer;
    ResponsiveUsbLibrary usb(std::move(held), &observer);

    // The application quits while the read is held on the worker thread.
    QTimer quitter;
    quitter.setInterval(1);
    // Quits only once the read is under way; an earlier quit would test nothing.
    QObject::connect(&quitter, &QTimer::timeout, [&] {
        if (library.Reading())
            QCoreApplication::exit(0);
    });
    int readStatus = -1;
    int writeStatus = -1;
    int closeStatus = -1;
    // Posted with a zero delay so the whole sequence runs inside the event loop that exec starts
    // below. exit(0) lets exec return only after this lambda has returned.
    QTimer::singleShot(0, [&] {
        UsbHandle handle = kNoHandle;
        ASSERT_EQ(usb.Open(0, &handle), kUsbSuccess);
        quitter.start();
        std::uint8_t buf[4] = {};
        std::uint32_t count = 0;
        readStatus = usb.Read(handle, buf, 4, &count, nullptr);
        quitter.stop();
        writeStatus = usb.Write(handle, buf, 4, &count, nullptr);
        // The second read is tried only if the first was aborted; -2 marks the case where it never
        // ran.
        readStatus = readStatus == kUsbReadError ? usb.Read(handle, buf, 4, &count, nullptr) : -2;
        closeStatus = usb.Close(handle);
    });
    QCoreApplication::exec();

    EXPECT_EQ(readStatus, kUsbReadError);
    EXPECT_EQ(writeStatus, kUsbWriteError);
    EXPECT_EQ(closeStatus, kUsbSuccess);
    EXPECT_TRUE(usb.IsCancelled());
    // Taken under the library's own mutex, the one the worker thread wrote these fields under.
    std::lock_guard lock(library.mutex);
    EXPECT_TRUE(library.aborted);
    // Only the read under way reached the device; the later transfers failed at once.
    EXPECT_EQ(library.reads, 1);
    EXPECT_EQ(library.writes, 0);
    ASSERT_EQ(library.closedOn.size(), 1U);
    EXPECT_NE(library.closedOn.front(), std::this_thread::get_id());
    EXPECT_EQ(observer.events, (std::vector<std::string>{"started", "ended"}));
}

// A 1 ms precise timer must tick during a 30 ms Sleep, which shows the pause processes events.
// Sleep(0) must return without processing any, so ticks stays 0.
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
