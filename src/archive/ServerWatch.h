// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class QSqlDatabase;
struct ServerWatchState;

// Watches one open PostgreSQL connection from a thread of its own: a statement that has had no
// answer for `answer`, or any statement once the opening thread's waits are interrupted, has
// its socket shut, so libpq returns at once instead of waiting for a server that says nothing.
class ServerWatch {
public:
    // Nothing when db is no open PostgreSQL connection.
    static std::unique_ptr<ServerWatch> Start(const QSqlDatabase& db,
                                              std::chrono::milliseconds answer);
    ~ServerWatch();
    ServerWatch(const ServerWatch&) = delete;
    ServerWatch& operator=(const ServerWatch&) = delete;

    // Why the connection can no longer be used, in the program's language; nothing while it
    // can. Called on the thread that uses the connection.
    std::optional<std::string> LostCause() const;

    // Shuts the connection's socket; `interrupted` says why.
    void Cut(bool interrupted);

    explicit ServerWatch(std::shared_ptr<ServerWatchState> state);

private:
    void Watch();

    std::shared_ptr<ServerWatchState> m_state;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};
