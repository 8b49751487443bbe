// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppFixture.h"
#include "app/MainFrame.h"
#include "app/StatisticsWindow.h"
#include "chart/DataLoggerView.h"
#include "document/DataLoggerDoc.h"
#include "platform/CommandIds.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>

namespace {

using StatisticsCommandTest = AppFixture;

// Turns a UTF-8 literal into a QString, because the expected texts are not Latin-1.
QString U(const char* s) {
    return QString::fromUtf8(s);
}

} // namespace

// The window shows the samples the chart shows: after a zoom, only those.
TEST_F(StatisticsCommandTest, FollowsTheZoomAndCopiesItsText) {
    // A file of 40 samples is opened from the command line, so the statistics command has a
    // recording to work on.
    const std::string path = WriteRecording(dir / "run.rec0", 40);
    ASSERT_TRUE(Start({QStringLiteral("termix"), QString::fromStdString(path)}));
    ASSERT_TRUE(app->MainFrame()->RunCommand(ID_VIEW_STATISTICS));
    StatisticsWindow* window = app->Statistics();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // The window is not modal, so the test can change the zoom while it stays open.
    EXPECT_FALSE(window->isModal());
    EXPECT_TRUE(window->Text().startsWith(U("Значений: 40 (с 1 по 40)\n")))
        << window->Text().toStdString();

    // Zooming to samples 11 to 20 leaves 20 − 11 + 1 = 10 samples in view; the window updates only
    // later, so the test waits for its text.
    app->Document().PushZoom(11, 20, 400, 0);
    app->View()->InvalidateChart();
    ASSERT_TRUE(
        WaitUntil([&] { return window->Text().startsWith(U("Значений: 10 (с 11 по 20)\n")); }));

    QApplication::clipboard()->clear();
    // The Copy button is found by its accessible name.
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->accessibleName() == U("Копировать"))
            button->click();
    }
    EXPECT_EQ(QApplication::clipboard()->text(), window->Text());
}

// With no recording the command is disabled, and running it anyway opens no window.
TEST_F(StatisticsCommandTest, DisabledWithoutARecording) {
    ASSERT_TRUE(Start());
    app->MainFrame()->UpdateCommandStates();
    EXPECT_FALSE(app->MainFrame()->CommandAction(ID_VIEW_STATISTICS)->isEnabled());
    app->MainFrame()->RunCommand(ID_VIEW_STATISTICS);
    EXPECT_EQ(app->Statistics(), nullptr);
}
