// SPDX-License-Identifier: GPL-3.0-or-later
// A download through the dialog with the program's own wrapper and pause: the event loop keeps
// turning through the whole read.
#include "chart/DataLoggerView.h"
#include "document/DataLoggerDoc.h"
#include "download/DownloadDlg.h"
#include "download/DownloadFakes.h"
#include "download/ProgressDlg.h"
#include "link/EventLoopPause.h"
#include "link/ResponsiveUsbLibrary.h"
#include "link/SimulatedLogger.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TempDir.h"

#include <QMainWindow>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace {

// Counts the paint events a widget gets while a condition holds.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(std::function<bool()> counting) : m_counting(std::move(counting)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_counting())
            ++paints;
        return false;
    }
    int paints = 0;

private:
    std::function<bool()> m_counting;
};

// Notes which pause is under way.
class NotedPause final : public Pause {
public:
    void Sleep(int ms) override {
        ++count;
        inPause = true;
        m_pause.Sleep(ms);
        inPause = false;
    }
    int count = 0;
    bool inPause = false;

private:
    EventLoopPause m_pause;
};

// The logger's side, with the data of every page taking a while on the wire.
class SlowPages final : public UsbLibrary {
public:
    explicit SlowPages(UsbLibrary& logger) : m_forward(logger) {}
    int Open(std::uint32_t index, UsbHandle* handle) override {
        return m_forward.Open(index, handle);
    }
    int Close(UsbHandle handle) override { return m_forward.Close(handle); }
    int Read(UsbHandle handle, std::uint8_t* buf, std::uint32_t len, std::uint32_t* got,
             void* overlapped) override {
        if (len > kConfigSize)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return m_forward.Read(handle, buf, len, got, overlapped);
    }
    int Write(UsbHandle handle, const std::uint8_t* buf, std::uint32_t len, std::uint32_t* done,
              void* overlapped) override {
        return m_forward.Write(handle, buf, len, done, overlapped);
    }
    int SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) override {
        return m_forward.SetTimeouts(readMs, writeMs);
    }
    int GetTimeouts(std::uint32_t* readMs, std::uint32_t* writeMs) override {
        return m_forward.GetTimeouts(readMs, writeMs);
    }

private:
    ForwardingUsbLibrary m_forward;
};

TEST(ResponsiveDownload, EventLoopTurnsThroughEveryPausePageAndTransfer) {
    TempDir dir;
    // The largest run a logger holds: 16 pages, so 16 pauses.
    LoggerConfig block;
    block.recordedCount = static_cast<std::uint32_t>(kMaxRecordedBytes / 2);
    block.periodSec = 60;
    SetClockStamp(block, {2024, 3, 1, 12, 0, 0});
    std::vector<std::uint8_t> data(kMaxRecordedBytes);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i % 200);
    ASSERT_EQ(WriteLoggerImage(dir / "logger.img", EncodeConfig(block), data), "");
    SimulatedLogger logger(dir / "logger.img");

    CDataLoggerDoc doc;
    QMainWindow frame;
    auto* view = new CDataLoggerView(doc, dir / "loggerconfig.ini");
    frame.setCentralWidget(view);
    frame.resize(800, 600);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));

    ResponsiveUsbLibrary usb(std::make_unique<SlowPages>(logger));
    NotedPause pause;
    RecordingMessageBoxes boxes;
    FakeSaveDialog saves;
    saves.answers = {QString::fromStdString((dir / "big.rec0").string())};
    LinkTimeouts timeouts;
    timeouts.pagePauseMs = 20;
    CDownloadDlg dialog({usb, boxes, saves, pause, view, timeouts});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    // A timer of the GUI thread, as the desktop's pings and the chart's own timers are.
    std::set<int> pausesTicked;
    int ticksInTransfers = 0;
    std::set<int> barValues;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!dialog.IsBusy())
            return;
        if (pause.inPause)
            pausesTicked.insert(pause.count);
        ticksInTransfers += usb.IsBusy() ? 1 : 0;
        barValues.insert(dialog.ProgressDlg().m_progress->value());
        view->update();
    });
    PaintCounter chartPaints([&] { return dialog.IsBusy(); });
    view->installEventFilter(&chartPaints);
    ticker.start();

    dialog.OnDownload();
    ticker.stop();

    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(dialog.m_bUnsaved);
    EXPECT_EQ(ReadAll(dir / "big.rec0").size(), 67U + kMaxRecordedBytes - 1);
    // Every pause and every page's transfer lets the timer fire, and the bar moves page by page.
    EXPECT_EQ(pause.count, 16);
    EXPECT_EQ(pausesTicked.size(), 16U);
    EXPECT_GE(ticksInTransfers, 16);
    EXPECT_GE(barValues.size(), 16U);
    EXPECT_GT(chartPaints.paints, 0);
    EXPECT_FALSE(usb.IsBusy());
    view->removeEventFilter(&chartPaints);
}

} // namespace
