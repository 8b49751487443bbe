// SPDX-License-Identifier: GPL-3.0-or-later
// The download dialog against the simulated logger, through its buttons' handlers.
#include "download/DownloadDlg.h"

#include "chart/DataLoggerView.h"
#include "document/DataLoggerDoc.h"
#include "download/DownloadFakes.h"
#include "download/ProgressDlg.h"
#include "link/DownloadedRun.h"
#include "link/SimulatedLogger.h"
#include "recording/RecordingFile.h"
#include "support/LinkFakes.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TempDir.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Lays each sample out as two bytes, low byte first. For example, -300 is 0xFED4 as uint16 and
// becomes D4 then FE.
Bytes SampleBytes(const std::vector<std::int16_t>& samples) {
    Bytes bytes;
    for (const std::int16_t s : samples) {
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
    }
    return bytes;
}

// n samples that differ from page to page.
std::vector<std::int16_t> Ramp(std::size_t n) {
    std::vector<std::int16_t> samples(n);
    // Values cycle through -300..399 every 700 samples. A 4096-byte page holds 2048 samples, so
    // the second page starts at 2048 % 700 - 300 = 348 rather than at -300.
    for (std::size_t i = 0; i < n; ++i)
        samples[i] = static_cast<std::int16_t>(static_cast<int>(i % 700) - 300);
    return samples;
}

// A block as the logger sends it: its clock stamp is the moment of the start, 45 s before the
// first sample, just before a new year.
LoggerConfig LoggerBlock(std::size_t count) {
    // Only recordedCount depends on the argument. The stamp, the 45 s delay, the period, the
    // alarms and the name are the same in every block.
    LoggerConfig c;
    c.samplePoints = 32000;
    c.recordedCount = static_cast<std::uint32_t>(count);
    c.periodSec = 60;
    SetClockStamp(c, {2019, 12, 31, 23, 59, 30});
    c.startDelaySec = 45;
    c.tempLowAlarm = 2;
    c.tempHighAlarm = 8;
    SetLoggerName(c, "Камера 1");
    return c;
}

// The file a download of this block and these logger samples must write.
Bytes ExpectedFile(LoggerConfig block, const std::vector<std::int16_t>& loggerSamples) {
    // Moves the stamp the way the dialog must: 2019-12-31 23:59:30 plus the 45 s delay gives
    // 2020-01-01 00:00:15.
    MoveStampToFirstSample(block);
    // Builds the samples from the raw logger bytes with the block's settings, then encodes them
    // with the moved block. The result is the whole file a download must write.
    auto samples = SamplesFromLogger(block, SampleBytes(loggerSamples));
    return EncodeRecording({block, *samples});
}

QString Q(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

class DownloadDlgTest : public ::testing::Test {
protected:
    // The view sits in a shown and exposed frame because the progress window is placed from the
    // view's global position. Every test starts with a 300-sample logger.
    void SetUp() override {
        view = new CDataLoggerView(doc, dir / "loggerconfig.ini");
        frame.setCentralWidget(view);
        frame.resize(1000, 700);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        Logger(LoggerBlock(300), Ramp(300));
    }

    // The logger's memory; the simulated logger reads it at every open.
    void Image(const LoggerConfig& block, const std::vector<std::int16_t>& samples) {
        // WriteLoggerImage reports success with an empty string.
        ASSERT_EQ(WriteLoggerImage(image, EncodeConfig(block), SampleBytes(samples)), "");
    }
    void Logger(const LoggerConfig& block, const std::vector<std::int16_t>& samples) {
        Image(block, samples);
        // Replacing the pointer destroys the previous simulated logger, so any dialog built on it
        // must be gone first.
        logger = std::make_unique<SimulatedLogger>(image);
    }

    CDownloadDlg& Open() {
        // Each call builds a fresh dialog on the current logger and view, and destroys the dialog
        // from the call before.
        dialog =
            std::make_unique<CDownloadDlg>(DownloadDlgServices{*logger, boxes, saves, pause, view});
        dialog->show();
        return *dialog;
    }

    // Looks a control up by its controlId property. T narrows the search, for example QLabel for
    // the status line, and the result is nullptr when nothing matches.
    template <typename T = QPushButton> T* Control(int id) {
        for (T* w : dialog->findChildren<T*>()) {
            if (w->property("controlId").toInt() == id)
                return w;
        }
        return nullptr;
    }
    QPushButton* DownloadButton() { return Control(CDownloadDlg::kDownloadId); }
    QPushButton* ViewButton() { return Control(CDownloadDlg::kViewId); }
    QPushButton* CancelButton() { return Control(CDownloadDlg::kCancelId); }

    // The state after opening or after a failed download: only Download and Cancel are usable,
    // nothing is unsaved, the dialog is not busy and the progress window is hidden.
    void ExpectReady() {
        EXPECT_TRUE(DownloadButton()->isEnabled());
        EXPECT_FALSE(ViewButton()->isEnabled());
        EXPECT_TRUE(CancelButton()->isEnabled());
        EXPECT_FALSE(dialog->m_bUnsaved);
        EXPECT_FALSE(dialog->IsBusy());
        EXPECT_FALSE(dialog->ProgressDlg().isVisible());
    }
    // After a download, Download stays off and View turns on. The status line names the sample
    // count, and the label shows the same text StatusText returns.
    void ExpectDownloaded(std::size_t count) {
        EXPECT_FALSE(DownloadButton()->isEnabled());
        EXPECT_TRUE(ViewButton()->isEnabled());
        EXPECT_EQ(dialog->StatusText().toStdString(),
                  "Передача " + std::to_string(count) +
                      " значений закончена. Нажмите \"Просмотр\" для отображения графика или "
                      "\"Отмена\" для выхода.");
        EXPECT_EQ(Control<QLabel>(CDownloadDlg::kStatusId)->text(), dialog->StatusText());
    }
    // View and Cancel both leave the dialog hidden with the Rejected result.
    bool Closed() const { return !dialog->isVisible() && dialog->result() == QDialog::Rejected; }

    TempDir dir;
    std::filesystem::path image = dir / "logger.img";
    RecordingMessageBoxes boxes;
    FakeSaveDialog saves;
    FakePause pause;
    std::unique_ptr<SimulatedLogger> logger;
    CDataLoggerDoc doc;
    QMainWindow frame;
    CDataLoggerView* view = nullptr;
    std::unique_ptr<CDownloadDlg> dialog;
};

TEST_F(DownloadDlgTest, ControlsCarryIdsNamesAndTabOrderAndTheCaptionFollowsTheProbe) {
    Open();
    EXPECT_EQ(dialog->property("dialogId").toInt(), 130);
    EXPECT_EQ(dialog->windowTitle(), "Подключение...");
    EXPECT_EQ(dialog->StatusText(),
              "Нажмите Загрузка для остановки записи и загрузки данных из логгера.");
    const std::pair<int, const char*> buttons[] = {
        {2, "Отмена"}, {1009, "Загрузка"}, {1011, "Просмотр"}};
    for (const auto& [id, text] : buttons) {
        QPushButton* button = Control(id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_EQ(button->text(), QString::fromUtf8(text));
        // Each button can take focus by Tab.
        EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus) << id;
    }
    EXPECT_FALSE(ViewButton()->isEnabled());
    QWidget* named[] = {CancelButton(), DownloadButton(), ViewButton(),
                        Control<QLabel>(CDownloadDlg::kStatusId), dialog->ProgressDlg().m_progress};
    for (QWidget* w : named) {
        ASSERT_NE(w, nullptr);
        // Every control has a non-empty accessible name; a failure prints the control's id.
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).isEmpty())
            << w->property("controlId").toInt();
    }
    EXPECT_EQ(dialog->ProgressDlg().m_progress->property("controlId").toInt(), 1090);
    EXPECT_FALSE(dialog->ProgressDlg().isVisible());

    // "Отмена" has the focus; Tab walks the enabled buttons in template order.
    QApplication::setActiveWindow(dialog.get());
    // Cancel holds the focus at the start. View is disabled and skipped, so the second Tab wraps
    // back to Cancel.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    EXPECT_EQ(QApplication::focusWidget(), CancelButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), DownloadButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), CancelButton());

    EXPECT_TRUE(dialog->Timer().isActive());
    EXPECT_EQ(dialog->Timer().interval(), 1000);
    // OnTimer is called directly rather than waited for. One call after a good probe switches the
    // caption away from the one it had on opening.
    dialog->OnTimer();
    EXPECT_EQ(dialog->windowTitle(), "Логгер подключен");
}

TEST_F(DownloadDlgTest, NoLoggerAtTheStartStaysInTheCaptionButDownloadStillConnects) {
    logger->SetAttached(false);
    Open();
    // Right after Open the caption may still be the opening one, so the test waits up to 3000 ms
    // for the probe's result.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->windowTitle() != "Подключение..."; }, 3000));
    EXPECT_EQ(dialog->windowTitle(), "Подключение отсутствует");
    logger->SetAttached(true);
    dialog->OnTimer();
    // Reattaching does not change the caption on the next tick; the failed probe's text stays.
    EXPECT_EQ(dialog->windowTitle(), "Подключение отсутствует");
    // OnDownload connects by itself, so it succeeds whatever the caption says.
    dialog->OnDownload();
    ExpectDownloaded(300);
}

TEST_F(DownloadDlgTest, DownloadSavesAtOnceWithTheFirstSampleTimeAndViewShowsTheRun) {
    // Three pages: 4096 + 4096 + 1000 bytes.
    const std::vector<std::int16_t> samples = Ramp(4596);
    // 4596 samples are 9192 bytes, which come from the logger in three pages.
    Logger(LoggerBlock(samples.size()), samples);
    Open();
    saves.answers = {Q(dir / "run")};
    struct Seen {
        bool visible;
        int value;
        QPoint where;
        bool busy;
    };
    std::vector<Seen> seen;
    // The fake pause runs once per page, so three records are expected. Each call records what the
    // user sees at that moment: whether the window is visible, the bar, the window's place and the
    // busy flag.
    pause.onSleep = [&] {
        seen.push_back({dialog->ProgressDlg().isVisible(),
                        dialog->ProgressDlg().m_progress->value(), dialog->ProgressDlg().pos(),
                        dialog->IsBusy()});
    };
    dialog->OnDownload();

    // The file is written during OnDownload, before View, from the one save dialog answer, with
    // the extension added.
    EXPECT_EQ(ReadAll(dir / "run.rec0"), ExpectedFile(LoggerBlock(samples.size()), samples));
    EXPECT_EQ(saves.asked, 1);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(dialog->m_bUnsaved);
    EXPECT_EQ(dialog->m_strSavedName, "run.rec0");
    ExpectDownloaded(samples.size());
    ASSERT_NE(dialog->Run(), nullptr);
    // The run's stamp is already moved to the first sample: 23:59:30 on 2019-12-31 plus 45 s gives
    // 00:00:15 on 2020-01-01. The delay itself is kept as 45.
    EXPECT_EQ(ClockStamp(dialog->Run()->config), (CivilDateTime{2020, 1, 1, 0, 0, 15}));
    EXPECT_EQ(dialog->Run()->config.startDelaySec, 45U);
    // The logger is closed once the download ends.
    EXPECT_FALSE(logger->IsOpen());

    // The bar moves page by page over a window centred on the chart, one height below its top.
    ASSERT_EQ(seen.size(), 3U);
    // The chart's rectangle in global coordinates, the frame the progress window is placed
    // against.
    const QRect chart(view->mapToGlobal(QPoint(0, 0)), view->size());
    const QSize outer = dialog->ProgressDlg().frameGeometry().size();
    for (std::size_t p = 0; p < seen.size(); ++p) {
        EXPECT_TRUE(seen[p].visible);
        EXPECT_TRUE(seen[p].busy);
        // The bar reads 30, 70 and 110 at the three pauses, then reaches its maximum of 150 when
        // the download ends.
        EXPECT_EQ(seen[p].value, (3 + 4 * static_cast<int>(p)) * 10);
        // The window's outer frame is centred across the chart, and its top sits one frame height
        // below the chart's top. The point is the same on every page, so the window does not move.
        EXPECT_EQ(seen[p].where, QPoint(chart.left() + chart.width() / 2 - outer.width() / 2,
                                        chart.top() + outer.height()));
    }
    EXPECT_EQ(dialog->ProgressDlg().m_progress->maximum(), 150);
    EXPECT_EQ(dialog->ProgressDlg().m_progress->value(), 150);
    // The progress window is hidden again when the download ends.
    EXPECT_FALSE(dialog->ProgressDlg().isVisible());

    // The paint count is taken before OnView, so the later check shows View repainted the chart.
    const int paints = view->FullPaintCount();
    dialog->OnView();
    EXPECT_TRUE(boxes.shown.empty()); // saved: no question
    EXPECT_TRUE(Closed());
    // Closing by View hands the run to the document and leaves the dialog without one.
    EXPECT_EQ(dialog->Run(), nullptr);
    EXPECT_EQ(doc.Count(), static_cast<int>(samples.size()));
    EXPECT_EQ(doc.Samples(), samples);
    // The document takes the moved stamp and the saved file's name.
    EXPECT_EQ(ClockStamp(doc.m_config), (CivilDateTime{2020, 1, 1, 0, 0, 15}));
    EXPECT_EQ(doc.m_strFileName, "run.rec0");
    EXPECT_GT(view->FullPaintCount(), paints);
}

TEST_F(DownloadDlgTest, ProgressWindowPlaceTruncatesTowardZero) {
    // The halves use integer division. First case: 100 + 1001/2 - 351/2 = 100 + 500 - 175 = 425,
    // and 50 + 31 = 81. Second case, left of the origin: -300 + 100 - 175 = -375, and -20 + 31 =
    // 11.
    EXPECT_EQ(ProgressWindowPlace(QRect(100, 50, 1001, 600), QSize(351, 31)), QPoint(425, 81));
    EXPECT_EQ(ProgressWindowPlace(QRect(-300, -20, 201, 100), QSize(351, 31)), QPoint(-375, 11));
}

TEST_F(DownloadDlgTest, ViewOfAnUnsavedRunAsksFirst) {
    struct Case {
        MessageAnswer answer;
        QString saveAs; // the second save dialog's answer
        std::string fileName;
    };
    // No keeps the old name. Yes with a name saves there and takes the new name. Yes followed by
    // an empty answer keeps the old name.
    const Case cases[] = {
        {MessageAnswer::No, {}, "old.rec0"},
        {MessageAnswer::Yes, Q(dir / "later"), "later.rec0"},
        {MessageAnswer::Yes, {}, "old.rec0"},
    };
    for (const Case& c : cases) {
        boxes.shown.clear();
        doc.SetFileName("old.rec0");
        Open();
        // The empty first answer leaves the run unsaved, and that is what makes View ask.
        saves.answers = {QString(), c.saveAs};
        dialog->OnDownload();
        EXPECT_TRUE(dialog->m_bUnsaved);
        ExpectDownloaded(300);
        boxes.answers = {c.answer};
        dialog->OnView();
        ASSERT_EQ(boxes.shown.size(), 1U);
        EXPECT_EQ(boxes.shown[0].text, "Данные не были сохранены. \nВы хотите сохранить "
                                       "данные?\nНажмите \"Да\" для сохранения или \"Нет\" для "
                                       "выхода.");
        EXPECT_EQ(boxes.shown[0].icon, MessageIcon::Question);
        EXPECT_EQ(boxes.shown[0].buttons, MessageButtons::YesNo);
        EXPECT_TRUE(Closed());
        // In every case View loads the run into the document, whatever was answered.
        EXPECT_EQ(doc.Count(), 300);
        EXPECT_EQ(doc.m_strFileName, c.fileName);
    }
    EXPECT_EQ(ReadAll(dir / "later.rec0"), ExpectedFile(LoggerBlock(300), Ramp(300)));
    // Only the case answered Yes with a name writes a file, so exactly one .rec0 ends up in the
    // folder.
    int recordings = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        recordings += entry.path().extension() == ".rec0" ? 1 : 0;
    EXPECT_EQ(recordings, 1);
}

TEST_F(DownloadDlgTest, CancelAsksOnlyAboutAnUnsavedRun) {
    struct Case {
        const char* what;
        bool download;
        std::deque<QString> saves; // the immediate save dialog, then the one after Yes
        std::deque<MessageAnswer> answers;
        int questions;
        int saveDialogs;
        bool written;
    };
    const QString path = Q(dir / "kept.rec0");
    // Each case gives the save dialog answers in order, the question answers, and the expected
    // counts of questions and save dialogs, plus whether kept.rec0 exists afterwards. The path
    // already ends in .rec0 and is written as kept.rec0, without a second extension.
    const Case cases[] = {
        {"nothing downloaded", false, {}, {}, 0, 0, false},
        {"saved at once", true, {path}, {}, 0, 1, true},
        {"unsaved, No", true, {}, {MessageAnswer::No}, 1, 1, false},
        {"unsaved, Yes, then cancelled", true, {}, {MessageAnswer::Yes}, 1, 2, false},
        {"unsaved, Yes, then saved", true, {{}, path}, {MessageAnswer::Yes}, 1, 2, true},
    };
    for (const Case& c : cases) {
        // Each case starts without kept.rec0, with no recorded boxes and a zero save-dialog count.
        // Open then replaces the previous case's dialog.
        std::filesystem::remove(dir / "kept.rec0");
        boxes.shown.clear();
        saves.asked = 0;
        saves.answers = c.saves;
        Open();
        if (c.download)
            dialog->OnDownload();
        boxes.answers = c.answers;
        // Esc takes the same path as the Cancel button, and asks only when a downloaded run was
        // never saved.
        QTest::keyClick(dialog.get(), Qt::Key_Escape); // as "Отмена"
        EXPECT_TRUE(Closed()) << c.what;
        EXPECT_EQ(boxes.shown.size(), static_cast<std::size_t>(c.questions)) << c.what;
        EXPECT_EQ(saves.asked, c.saveDialogs) << c.what;
        EXPECT_EQ(std::filesystem::exists(dir / "kept.rec0"), c.written) << c.what;
        EXPECT_EQ(dialog->Run(), nullptr) << c.what;
        // Cancel never loads the run into the document, even after a save.
        EXPECT_EQ(doc.Count(), 0) << c.what;
    }
    // The button does what Esc does.
    Open();
    // With nothing downloaded, clicking the button closes the dialog just as Esc did.
    CancelButton()->click();
    EXPECT_TRUE(Closed());
}

TEST_F(DownloadDlgTest, FailedAttemptLeavesTheDialogReadyAndASecondTrySucceeds) {
    struct Case {
        const char* what;
        std::function<void()> fault;
        std::function<void()> mend;
        std::vector<std::string> messages;
        const char* status;
    };
    // Each case breaks the download before the first OnDownload and mends it before the second
    // try: detach the logger, make a read fail, or rewrite the image so it counts more samples
    // than it holds.
    const Case cases[] = {
        {"no logger",
         [&] { logger->SetAttached(false); },
         [&] { logger->SetAttached(true); },
         {},
         "Подключение невозможно. Убедитесь, что логгер подключен к ПК и повторите снова ."},
        {"a page fails",
         [&] { logger->FailRead(4); },
         [] {},
         {kTextReadFailed},
         "Считывание данных из логгера не выполнено.."},
        // 100 samples counted, one block of 32 sent.
        {"more counted than sent",
         [&] { Image(LoggerBlock(100), Ramp(32)); },
         [&] { Image(LoggerBlock(300), Ramp(300)); },
         {"Логгер сообщил о 100 значениях, но передал только 32. Файл не записан."},
         "Считывание данных из логгера не выполнено.."},
    };
    for (const Case& c : cases) {
        // Drops the previous dialog before Logger replaces the logger that dialog was built on.
        dialog.reset();
        Logger(LoggerBlock(300), Ramp(300));
        boxes.shown.clear();
        saves.asked = 0;
        Open();
        c.fault();
        dialog->OnDownload();
        // A missing logger shows no box; each of the other two faults shows exactly its one
        // message.
        EXPECT_EQ(boxes.Texts(), c.messages) << c.what;
        EXPECT_EQ(dialog->StatusText().toStdString(), c.status) << c.what;
        ExpectReady();
        // A failed download never opens the save dialog and leaves the logger closed.
        EXPECT_EQ(saves.asked, 0) << c.what;
        EXPECT_FALSE(logger->IsOpen()) << c.what;

        // After mending, the logger serves the full 300-sample run. The typed path already ends in
        // .rec0 and is used as given.
        c.mend();
        saves.answers = {Q(dir / "second.rec0")};
        dialog->OnDownload();
        ExpectDownloaded(300);
        EXPECT_EQ(ReadAll(dir / "second.rec0"), ExpectedFile(LoggerBlock(300), Ramp(300)))
            << c.what;
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        EXPECT_TRUE(Closed()) << c.what;
    }
}

TEST_F(DownloadDlgTest, FahrenheitIsConvertedOnceForTheFileAndOnceForTheDocument) {
    LoggerConfig block = LoggerBlock(5);
    // A tempUnit of 1 puts the block in Fahrenheit, and the five raw samples must come out as the
    // converted values checked below.
    block.tempUnit = 1;
    Logger(block, {1, -1, -178, -179, 370});
    Open();
    saves.answers = {Q(dir / "f.rec0")};
    dialog->OnDownload();
    const Bytes file = ReadAll(dir / "f.rec0");
    // 67 bytes come before the samples, and five samples take 10 bytes.
    ASSERT_EQ(file.size(), 67U + 10U);
    // The file holds the converted values, converted once.
    EXPECT_EQ(Bytes(file.begin() + 67, file.end()), SampleBytes({321, 318, 0, -2, 986}));
    dialog->OnView();
    // The document gets the same values the file holds, so View does not convert them a second
    // time, and the unit stays 1.
    EXPECT_EQ(doc.Samples(), (std::vector<std::int16_t>{321, 318, 0, -2, 986}));
    EXPECT_EQ(doc.m_config.tempUnit, 1);
}

TEST_F(DownloadDlgTest, StampThatIsNoDateIsKeptAndToldOnce) {
    LoggerConfig block = LoggerBlock(300);
    // April has 30 days, so this stamp names no date.
    block.month = 4;
    block.day = 31;
    Logger(block, Ramp(300));
    Open();
    saves.answers = {QString()};
    dialog->OnDownload();
    // The warning comes once, at download time.
    ASSERT_EQ(boxes.shown.size(), 1U);
    EXPECT_EQ(boxes.shown[0].text, "Внимание: логгер передал некорректное время 31-04-2019 "
                                   "23:59:30; время начала записи сохранено без изменений.");
    EXPECT_EQ(boxes.shown[0].icon, MessageIcon::Warning);
    ASSERT_NE(dialog->Run(), nullptr);
    // The config is kept exactly as sent; the stamp is not moved by the start delay.
    EXPECT_EQ(dialog->Run()->config, block);
    boxes.answers = {MessageAnswer::Yes};
    saves.answers = {Q(dir / "odd.rec0")};
    dialog->OnView();
    // The second box is the save question; View says nothing more about the stamp.
    EXPECT_EQ(boxes.shown.size(), 2U); // the save question, nothing more about the stamp
    // The file holds the unchanged block with the samples as read.
    EXPECT_EQ(ReadAll(dir / "odd.rec0"), EncodeRecording({block, Ramp(300)}));
    EXPECT_EQ(doc.m_config, block);
}

TEST_F(DownloadDlgTest, SaveAddsTheExtensionAndAsksBeforeReplacingWhatOnlyThatReaches) {
    Open();
    // An existing run.rec0 with three known bytes, so the tests can tell whether it was replaced
    // or kept.
    WriteAll(dir / "run.rec0", std::string("old"));
    struct Case {
        QString typed;
        std::deque<MessageAnswer> answers;
        std::string written; // file that holds the run afterwards; empty: none
        std::vector<std::string> messages;
    };
    const std::string replace = "Файл run.rec0 уже существует.\nЗаменить его?";
    // The cases run in order against the one downloaded run. The name run reaches run.rec0 and
    // asks; No leaves the old bytes. run.rec0.bak is used as typed and asks nothing. run.REC0 gets
    // .rec0 appended and reaches a new file. The last case answers Yes and replaces run.rec0.
    const Case cases[] = {
        {Q(dir / "run"), {MessageAnswer::No}, "", {replace}},
        {Q(dir / "run.rec0.bak"), {}, "run.rec0.bak", {}},
        {Q(dir / "run.REC0"), {}, "run.REC0.rec0", {}},
        {Q(dir / "run"), {MessageAnswer::Yes}, "run.rec0", {replace}},
    };
    // An empty answer to the download's own save dialog leaves the run unsaved for the
    // SaveRecording calls.
    saves.answers = {QString()};
    dialog->OnDownload();
    for (const Case& c : cases) {
        boxes.shown.clear();
        boxes.answers = c.answers;
        saves.answers = {c.typed};
        // Set before each call, so every case starts unsaved.
        dialog->m_bUnsaved = true;
        // SaveRecording returns true only when it writes a file, and only then clears m_bUnsaved.
        EXPECT_EQ(dialog->SaveRecording(), !c.written.empty()) << c.typed.toStdString();
        EXPECT_EQ(boxes.Texts(), c.messages) << c.typed.toStdString();
        EXPECT_EQ(dialog->m_bUnsaved, c.written.empty());
        if (!c.written.empty()) {
            EXPECT_EQ(dialog->m_strSavedName, c.written);
            EXPECT_EQ(ReadAll(dir / c.written), ExpectedFile(LoggerBlock(300), Ramp(300)));
        } else {
            EXPECT_EQ(ReadAll(dir / "run.rec0"), Bytes({'o', 'l', 'd'}));
        }
    }

    // A file that cannot be made: its error, and the run stays unsaved.
    boxes.shown.clear();
    // The folder missing does not exist, so x.rec0 cannot be created. The error box names the full
    // path with the extension added.
    saves.answers = {Q(dir / "missing" / "x")};
    dialog->m_bUnsaved = true;
    EXPECT_FALSE(dialog->SaveRecording());
    ASSERT_EQ(boxes.shown.size(), 1U);
    EXPECT_NE(boxes.shown[0].text.find((dir / "missing" / "x.rec0").string()), std::string::npos);
    EXPECT_TRUE(dialog->m_bUnsaved);
}

TEST_F(DownloadDlgTest, WhileBusyTheButtonsEscCloseAndTimerDoNothing) {
    Open();
    saves.answers = {QString()};
    int checks = 0;
    // 300 samples fit in one page, so this runs once, in the middle of the download.
    pause.onSleep = [&] {
        ++checks;
        EXPECT_TRUE(dialog->IsBusy());
        EXPECT_FALSE(DownloadButton()->isEnabled());
        EXPECT_FALSE(ViewButton()->isEnabled());
        EXPECT_FALSE(CancelButton()->isEnabled());
        // Esc, close, reject and the three handlers are all tried while busy. None of them closes
        // the dialog, starts another download or changes the caption.
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        EXPECT_FALSE(dialog->close());
        dialog->reject();
        dialog->OnDownload();
        dialog->OnView();
        dialog->OnTimer();
        EXPECT_TRUE(dialog->isVisible());
        // The caption is still the one from opening, because the OnTimer call inside the pause had
        // no effect.
        EXPECT_EQ(dialog->windowTitle(), "Подключение...");
    };
    dialog->OnDownload();
    EXPECT_EQ(checks, 1);
    // One save dialog: the nested OnDownload did not start a second download.
    EXPECT_EQ(saves.asked, 1);
    ExpectDownloaded(300);
    // Cancel is usable again once the download ends.
    EXPECT_TRUE(CancelButton()->isEnabled());
    // A second download would have opened the logger a third time.
    EXPECT_EQ(logger->CallsOf(SimulatedLogger::Op::Open).size(), 2U); // the probe and one read
}

} // namespace
