// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/ServerWatch.h"

#include "archive/ServerLimits.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <libpq-events.h>
#include <libpq-fe.h>
#include <map>
#include <set>
#include <sys/socket.h>

struct ServerWatchState {
    // Until libpq drops the connection, which the driver does itself when it finds it lost.
    std::mutex mutex;
    // CountAnswers sets this to null, under mutex, when libpq destroys the connection; Cut, Watch
    // and LostCause check it under the same mutex before they use it.
    PGconn* connection = nullptr;
    // Taken once at Start, so Cut can shut the socket without calling into libpq.
    int socket = -1;
    std::chrono::milliseconds answer{0};
    std::thread::id owner;
    // Statements answered so far, counted by libpq's event as each result is made.
    std::atomic<std::uint64_t> answered{0};
    enum Cut { None, Expired, Interrupted };
    // Holds a Cut value; compare_exchange in Cut only replaces None, so the first reason set is
    // kept.
    std::atomic<int> cut{None};
};

namespace {

std::mutex g_registry;
// A thread may have several archives open, so one thread id can key several watches.
std::multimap<std::thread::id, ServerWatch*> g_watches;
// Kept apart from the watches, so a watch started later on an interrupted thread is cut at once.
std::set<std::thread::id> g_interrupted;

// Runs inside libpq with the heap copy that Start registered. Each result made bumps the count the
// watcher compares. On the connection's destruction, the pointer is cleared before the copy is
// freed, and that copy may be the last owner of the state. Returning 1 reports success to libpq.
int CountAnswers(PGEventId event, void* /*info*/, void* passThrough) {
    auto* state = static_cast<std::shared_ptr<ServerWatchState>*>(passThrough);
    if (event == PGEVT_RESULTCREATE) {
        ++(*state)->answered;
    } else if (event == PGEVT_CONNDESTROY) {
        {
            const std::lock_guard lock((*state)->mutex);
            (*state)->connection = nullptr;
        }
        delete state;
    }
    return 1;
}

// Reaches libpq's PGconn through the Qt driver's handle; a handle of any other type fails the
// type-name check and gives null.
PGconn* ConnectionOf(const QSqlDatabase& db) {
    const QVariant handle = db.driver() != nullptr ? db.driver()->handle() : QVariant();
    // Qt names the type by libpq's struct, pg_conn.
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "PGconn*") != 0 &&
                              qstrcmp(handle.typeName(), "pg_conn*") != 0)) {
        return nullptr;
    }
    return *static_cast<PGconn* const*>(handle.data());
}

} // namespace

void InterruptArchiveWaits(std::thread::id thread) {
    const std::lock_guard lock(g_registry);
    g_interrupted.insert(thread);
    // Cut is called with g_registry held, so no watch can be destroyed mid-call; locks are taken
    // as the registry first, then the state's mutex.
    const auto [first, last] = g_watches.equal_range(thread);
    for (auto it = first; it != last; ++it) {
        it->second->Cut(true);
    }
}

void ForgetArchiveInterrupt(std::thread::id thread) {
    const std::lock_guard lock(g_registry);
    g_interrupted.erase(thread);
}

bool ArchiveWaitsInterrupted(std::thread::id thread) {
    const std::lock_guard lock(g_registry);
    return g_interrupted.contains(thread);
}

std::unique_ptr<ServerWatch> ServerWatch::Start(const QSqlDatabase& db,
                                                std::chrono::milliseconds answer) {
    PGconn* connection = ConnectionOf(db);
    // A connection that is not in the OK state gets no watch.
    if (connection == nullptr || PQstatus(connection) != CONNECTION_OK) {
        return nullptr;
    }
    auto state = std::make_shared<ServerWatchState>();
    state->connection = connection;
    state->socket = PQsocket(connection);
    state->answer = answer;
    state->owner = std::this_thread::get_id();
    // libpq owns this copy and drops it with the connection, which may outlive the watch.
    auto* passThrough = new std::shared_ptr<ServerWatchState>(state);
    // If libpq refuses the procedure, it will never free the copy, so the copy is freed here.
    if (PQregisterEventProc(connection, CountAnswers, "termix-server-watch", passThrough) == 0) {
        delete passThrough;
    }
    auto watch = std::make_unique<ServerWatch>(state);
    // Registering and checking g_interrupted under one lock means an interrupt either finds this
    // watch or is seen here; it cannot fall between the two.
    const std::lock_guard lock(g_registry);
    g_watches.emplace(state->owner, watch.get());
    if (g_interrupted.contains(state->owner)) {
        watch->Cut(true);
    }
    return watch;
}

ServerWatch::ServerWatch(std::shared_ptr<ServerWatchState> state)
    : m_state(std::move(state)), m_thread([this] { Watch(); }) {}

ServerWatch::~ServerWatch() {
    {
        // Unregistering first means InterruptArchiveWaits can no longer reach this watch; then the
        // watcher thread is stopped and joined.
        const std::lock_guard lock(g_registry);
        const auto [first, last] = g_watches.equal_range(m_state->owner);
        for (auto it = first; it != last; ++it) {
            if (it->second == this) {
                g_watches.erase(it);
                break;
            }
        }
    }
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void ServerWatch::Cut(bool interrupted) {
    int none = ServerWatchState::None;
    m_state->cut.compare_exchange_strong(none, interrupted ? ServerWatchState::Interrupted
                                                           : ServerWatchState::Expired);
    // Once libpq has dropped the connection its socket's number may belong to another file.
    const std::lock_guard lock(m_state->mutex);
    // Shutting the socket down, without closing it, leaves the descriptor to libpq, and its
    // blocked read or write then fails at once.
    if (m_state->connection != nullptr) {
        ::shutdown(m_state->socket, SHUT_RDWR);
    }
}

void ServerWatch::Watch() {
    using Clock = std::chrono::steady_clock;
    // Polls about ten times per answer period, clamped to 5–200 ms: 40000 ms gives 200 ms steps
    // and 20 ms gives 5 ms.
    const auto step = std::clamp(m_state->answer / 10, std::chrono::milliseconds(5),
                                 std::chrono::milliseconds(200));
    std::uint64_t seen = m_state->answered;
    Clock::time_point since = Clock::now();
    std::unique_lock lock(m_mutex);
    // wait_for returns true only once the destructor sets m_stop, which ends the loop.
    while (!m_wake.wait_for(lock, step, [this] { return m_stop; })) {
        bool waiting = false;
        {
            // Only two fields libpq keeps for the connection are read here; the connection is
            // never used from this thread.
            const std::lock_guard connectionLock(m_state->mutex);
            if (m_state->connection == nullptr) {
                return;
            }
            waiting = PQtransactionStatus(m_state->connection) == PQTRANS_ACTIVE;
        }
        const std::uint64_t answered = m_state->answered;
        const Clock::time_point now = Clock::now();
        // The clock restarts whenever no statement is in progress or a new result has arrived, so
        // only a statement that stays silent for the whole answer period is cut, as expired, after
        // which the watcher ends.
        if (!waiting || answered != seen) {
            seen = answered;
            since = now;
        } else if (now - since >= m_state->answer) {
            Cut(false);
            return;
        }
    }
}

std::optional<std::string> ServerWatch::LostCause() const {
    // A recorded cut is reported first; otherwise a connection that libpq dropped or marked not OK
    // counts as lost.
    switch (m_state->cut.load()) {
    case ServerWatchState::Expired:
        // The seconds are rounded up, so 40500 ms reads as 41.
        return "сервер не ответил за " +
               std::to_string(std::chrono::ceil<std::chrono::seconds>(m_state->answer).count()) +
               " с, соединение разорвано";
    case ServerWatchState::Interrupted:
        return "работа с сервером прервана: программа завершается";
    default:
        break;
    }
    const std::lock_guard lock(m_state->mutex);
    if (m_state->connection == nullptr || PQstatus(m_state->connection) != CONNECTION_OK) {
        return "связь с сервером потеряна";
    }
    return std::nullopt;
}
