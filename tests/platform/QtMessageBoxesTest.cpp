// SPDX-License-Identifier: GPL-3.0-or-later
// Real message boxes on the offscreen platform.
#include "platform/QtMessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Tests QtMessageBoxes on real QMessageBox dialogs. Each test queues a zero-delay QTimer callback
// and then calls Show, which blocks in the modal box's event loop. There the callback finds the
// box as the active modal widget and presses keys or buttons. WhileShown carries what the callback
// saw back to the test, which checks it once Show returns.
struct WhileShown {
    bool shownAfterEsc = false;
    bool answered = false;
};

// Presses Esc on the box once it is up, notes whether it is still open, then presses the
// button with this text if it still is.
void EscThenPress(const QString& buttonText, WhileShown& seen) {
    // The button text is copied into the callback, which runs later, from the event loop inside
    // Show.
    QTimer::singleShot(0, [&seen, buttonText] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        QTest::keyClick(box, Qt::Key_Escape);
        // Esc closes an Ok box but leaves a Yes/No box open, and a button is clicked only in the
        // second case.
        seen.shownAfterEsc = box->isVisible();
        if (!seen.shownAfterEsc) {
            return;
        }
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == buttonText) {
                button->click();
                seen.answered = true;
            }
        }
    });
}

} // namespace

TEST(QtMessageBoxes, EscAnswersNothingOnAYesNoBoxAndClosesAnOkBox) {
    struct Case {
        MessageButtons buttons;
        QString press;
        bool shownAfterEsc;
        MessageAnswer answer;
    };
    const Case cases[] = {
        {MessageButtons::YesNo, QStringLiteral("Да"), true, MessageAnswer::Yes},
        {MessageButtons::YesNo, QStringLiteral("Нет"), true, MessageAnswer::No},
        {MessageButtons::Ok, QStringLiteral("OK"), false, MessageAnswer::Ok},
    };
    for (const Case& c : cases) {
        QtMessageBoxes boxes;
        WhileShown seen;
        EscThenPress(c.press, seen);
        EXPECT_EQ(boxes.Show("Сохранить данные?", MessageIcon::Question, c.buttons), c.answer);
        EXPECT_EQ(seen.shownAfterEsc, c.shownAfterEsc) << c.press.toStdString();
        // A button is pressed exactly when the box stayed open, and Show returns that button's
        // answer.
        EXPECT_EQ(seen.answered, c.shownAfterEsc) << c.press.toStdString();
    }
}

TEST(QtMessageBoxes, AQuestionWithASafeDefaultAnswersNoToEnterAndEsc) {
    // With YesNoDefaultNo, both Enter and Esc answer No.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        QtMessageBoxes boxes;
        bool up = false;
        QTimer::singleShot(0, [&up, key] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            up = true;
            QTest::keyClick(box, key);
        });
        EXPECT_EQ(
            boxes.Show("Создать архив?", MessageIcon::Question, MessageButtons::YesNoDefaultNo),
            MessageAnswer::No);
        // up confirms the callback found the box, so the No came from the key press.
        EXPECT_TRUE(up);
    }
    QtMessageBoxes boxes;
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // Yes is still reachable by clicking it.
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(boxes.Show("Создать архив?", MessageIcon::Question, MessageButtons::YesNoDefaultNo),
              MessageAnswer::Yes);
}
