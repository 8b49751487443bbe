// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ExchangeGate.h"

#include <QTimer>

void ExchangeGate::ExchangeStarted() {
    ++m_exchanges;
}

void ExchangeGate::ExchangeEnded() {
    if (m_exchanges > 0)
        --m_exchanges;
    // Not from here: this is still inside the caller's exchange code, between its Close and
    // whatever it does next.
    ScheduleRun();
}

void ExchangeGate::ScheduleRun() {
    if (ExchangeRunning() || m_waiting.empty() || m_runScheduled)
        return;
    m_runScheduled = true;
    QTimer::singleShot(0, this, [this] { RunWaiting(); });
}

void ExchangeGate::RunOutsideExchange(std::function<void()> action) {
    if (!ExchangeRunning() && m_waiting.empty()) {
        action();
        return;
    }
    m_waiting.push_back(std::move(action));
    ScheduleRun();
}

void ExchangeGate::RunWaiting() {
    m_runScheduled = false;
    // An action may start the next exchange (a logger command); the rest wait for its end.
    while (!ExchangeRunning() && !m_waiting.empty()) {
        std::function<void()> action = std::move(m_waiting.front());
        m_waiting.pop_front();
        action();
    }
}
