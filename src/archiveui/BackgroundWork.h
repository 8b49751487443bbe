// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

// Work that must not hold up the windows (an archive on a slow or absent server): each job
// runs on a thread of its own and hands its result back on the thread that owns this object,
// through its event loop. Whoever owns this owns the threads: its destruction ends the waits of
// the jobs still running on archive servers, waits for the jobs and drops their results.
class BackgroundWork final : public QObject {
    Q_OBJECT
public:
    explicit BackgroundWork(QObject* parent = nullptr);
    ~BackgroundWork() override;

    // work runs off this thread; done gets its result here, later.
    template <typename T> void Run(std::function<T()> work, std::function<void(T)> done) {
        Start([work = std::move(work), done = std::move(done)]() -> std::function<void()> {
            auto result = std::make_shared<T>(work());
            return [done, result] { done(std::move(*result)); };
        });
    }

    // Jobs whose result has not been handed back yet.
    int Pending() const { return static_cast<int>(m_threads.size()); }

private:
    void Start(std::function<std::function<void()>()> job);
    // Hands back every result that is ready.
    Q_INVOKABLE void DeliverReady();

    std::map<int, std::thread> m_threads;
    int m_nextId = 0;
    // Results pass from the threads through this lock, which ThreadSanitizer sees, rather than
    // through Qt's event queue alone, whose futex it does not.
    std::mutex m_mutex;
    std::map<int, std::function<void()>> m_ready;
};
