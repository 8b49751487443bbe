// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <sys/types.h>
#include <thread>

// A process held with SIGSTOP, as a server that stops answering is: it goes on at the end of the
// scope whatever happens, and on its own after `rescue` so that a test that waits for it forever
// ends anyway (Rescued() then tells that the test had to be rescued).
class StoppedProcess {
public:
    explicit StoppedProcess(pid_t pid, std::chrono::seconds rescue = std::chrono::seconds(30))
        : m_pid(pid) {
        m_stopped = ::kill(m_pid, SIGSTOP) == 0;
        m_rescuer = std::thread([this, rescue] {
            std::unique_lock lock(m_mutex);
            if (!m_wake.wait_for(lock, rescue, [this] { return m_resumed; })) {
                m_rescued = true;
                m_resumed = true;
                ::kill(m_pid, SIGCONT);
            }
        });
    }
    ~StoppedProcess() { Resume(); }
    StoppedProcess(const StoppedProcess&) = delete;
    StoppedProcess& operator=(const StoppedProcess&) = delete;

    bool Stopped() const { return m_stopped; }

    void Resume() {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_resumed) {
                m_resumed = true;
                ::kill(m_pid, SIGCONT);
            }
        }
        m_wake.notify_all();
        if (m_rescuer.joinable()) {
            m_rescuer.join();
        }
    }

    // The process had to be let go on its own: whoever waited for it did not stop waiting.
    bool Rescued() {
        const std::lock_guard lock(m_mutex);
        return m_rescued;
    }

private:
    pid_t m_pid;
    bool m_stopped = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_resumed = false;
    bool m_rescued = false;
    std::thread m_rescuer;
};
