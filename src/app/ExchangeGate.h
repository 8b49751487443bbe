// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/ResponsiveUsbLibrary.h"

#include <QObject>
#include <deque>
#include <functional>

// Holds back what must not run inside an exchange with the logger: a file handed over, dropped
// or picked from the menus replaces the document, and a logger command starts an exchange of
// its own. Outside an exchange such an action runs at once; during one it waits, and once the
// exchange has ended it runs from the event loop, in the order the actions came.
class ExchangeGate final : public QObject, public ExchangeObserver {
public:
    using QObject::QObject;

    void ExchangeStarted() override;
    void ExchangeEnded() override;
    bool ExchangeRunning() const { return m_exchanges > 0; }

    void RunOutsideExchange(std::function<void()> action);
    // Actions waiting for the exchange to end.
    std::size_t Waiting() const { return m_waiting.size(); }

private:
    void ScheduleRun();
    void RunWaiting();

    int m_exchanges = 0;
    bool m_runScheduled = false;
    std::deque<std::function<void()>> m_waiting;
};
