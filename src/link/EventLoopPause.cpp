// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/EventLoopPause.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <thread>

void EventLoopPause::Sleep(int ms) {
    if (ms <= 0) {
        return;
    }
    if (QCoreApplication::instance() == nullptr) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms);
    // An application that quits meanwhile ends the pause early; the read then goes on at once.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}
