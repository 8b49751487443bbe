// SPDX-License-Identifier: GPL-3.0-or-later
#include "archiveui/BackgroundWork.h"

#include "archive/ServerLimits.h"

BackgroundWork::BackgroundWork(QObject* parent) : QObject(parent) {}

BackgroundWork::~BackgroundWork() {
    // A job waiting for a server that says nothing would hold up quitting until its time-out:
    // its waits end now, and whatever it still asks of a server fails at once.
    for (auto& [id, thread] : m_threads)
        InterruptArchiveWaits(thread.get_id());
    for (auto& [id, thread] : m_threads) {
        const std::thread::id threadId = thread.get_id();
        thread.join();
        ForgetArchiveInterrupt(threadId);
    }
    // Results that are ready die here undelivered, and so does the event that calls for them.
}

void BackgroundWork::Start(std::function<std::function<void()>()> job) {
    const int id = m_nextId++;
    // The result is handed back only after this has returned to the event loop, so the thread
    // is in the map by the time DeliverReady looks for it.
    m_threads.emplace(id, std::thread([this, id, job = std::move(job)] {
                          std::function<void()> deliver = job();
                          {
                              const std::lock_guard lock(m_mutex);
                              m_ready.emplace(id, std::move(deliver));
                          }
                          QMetaObject::invokeMethod(this, "DeliverReady", Qt::QueuedConnection);
                      }));
}

void BackgroundWork::DeliverReady() {
    std::map<int, std::function<void()>> ready;
    {
        const std::lock_guard lock(m_mutex);
        ready.swap(m_ready);
    }
    for (auto& [id, deliver] : ready) {
        const auto it = m_threads.find(id);
        if (it != m_threads.end()) {
            // It has nothing left to do but return.
            it->second.join();
            m_threads.erase(it);
        }
        deliver();
    }
}
