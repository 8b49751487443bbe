// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

// SIGTERM (as the session sends at logout), SIGINT and SIGHUP reach the program as a call from
// its event loop instead of ending it on the spot, so that it can leave an exchange with the
// logger cleanly and release the device. One object at a time; the previous handlers come back
// when it goes.
class TerminationSignals final : public QObject {
public:
    explicit TerminationSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the handlers could not be installed (the default actions then stay).
    bool Installed() const { return m_notifier != nullptr; }
    bool Received() const { return m_received; }

private:
    void OnReadable();

    std::function<void()> m_onSignal;
    int m_fds[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_received = false;
};
