// SPDX-License-Identifier: GPL-3.0-or-later
#include "archiveui/BackgroundWork.h"

BackgroundWork::BackgroundWork(QObject* parent) : QObject(parent) {}

BackgroundWork::~BackgroundWork() {
    for (auto& [id, thread] : m_threads)
        thread.join();
    // Results posted meanwhile die with this object, undelivered.
}

void BackgroundWork::Start(std::function<std::function<void()>()> job) {
    const int id = m_nextId++;
    // The result is posted only after this has returned to the event loop, so the thread is
    // in the map by the time Finish looks for it.
    m_threads.emplace(id, std::thread([this, id, job = std::move(job)] {
                          std::function<void()> deliver = job();
                          QMetaObject::invokeMethod(
                              this,
                              [this, id, deliver = std::move(deliver)] {
                                  Finish(id);
                                  deliver();
                              },
                              Qt::QueuedConnection);
                      }));
}

void BackgroundWork::Finish(int id) {
    const auto it = m_threads.find(id);
    if (it == m_threads.end())
        return;
    // It has nothing left to do but return.
    it->second.join();
    m_threads.erase(it);
}
