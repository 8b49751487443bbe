// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/ResponsiveUsbLibrary.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

namespace {
// How a call's loop ends when the call has returned.
constexpr int kCallDone = 1;
} // namespace

ResponsiveUsbLibrary::ResponsiveUsbLibrary(std::unique_ptr<UsbLibrary> library,
                                           ExchangeObserver* observer)
    : m_library(std::move(library)), m_observer(observer), m_worker([this] { Work(); }) {}

ResponsiveUsbLibrary::~ResponsiveUsbLibrary() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_jobAdded.notify_one();
    m_worker.join();
    // A device left open is released by the wrapped library as it goes; the exchange ends here.
    if (m_openDevices > 0 && m_observer != nullptr) {
        m_observer->ExchangeEnded();
    }
}

void ResponsiveUsbLibrary::Work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_jobAdded.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty()) {
            return;
        }
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}

int ResponsiveUsbLibrary::Run(const std::function<int()>& call) {
    if (QCoreApplication::instance() == nullptr) {
        return call();
    }
    struct Outcome {
        int status = kUsbInvalidParameter;
        bool done = false;
        QEventLoop* loop = nullptr;
    };
    QEventLoop loop;
    Outcome outcome;
    outcome.loop = &loop;
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back([this, &call, &outcome] {
            const int status = call();
            std::lock_guard done(m_mutex);
            outcome.status = status;
            outcome.done = true;
            // Posted under the lock, so the loop cannot be gone yet.
            if (outcome.loop != nullptr) {
                QMetaObject::invokeMethod(outcome.loop, "exit", Qt::QueuedConnection,
                                          Q_ARG(int, kCallDone));
            }
            m_jobDone.notify_all();
        });
    }
    m_jobAdded.notify_one();

    ++m_callsUnderWay;
    const bool quitting = loop.exec(QEventLoop::ExcludeUserInputEvents) != kCallDone;
    --m_callsUnderWay;

    // Any other end of the loop means the application quits (once it does, every loop ends at
    // once): a transfer under way is aborted and later ones fail, so the quit is not held up by
    // a page's time-out. The call owns the caller's buffers until it returns, so it is waited
    // for even then.
    std::unique_lock lock(m_mutex);
    outcome.loop = nullptr;
    if (quitting && !m_cancelled) {
        m_cancelled = true;
        lock.unlock();
        m_library->AbortTransfers();
        lock.lock();
    }
    m_jobDone.wait(lock, [&outcome] { return outcome.done; });
    return outcome.status;
}

int ResponsiveUsbLibrary::Open(std::uint32_t index, UsbHandle* handle) {
    if (m_cancelled) {
        *handle = kNoHandle;
        return kUsbDeviceNotFound;
    }
    if (m_openDevices == 0 && m_observer != nullptr) {
        m_observer->ExchangeStarted();
    }
    const int status = Run([&] { return m_library->Open(index, handle); });
    if (status == kUsbSuccess && *handle != kNoHandle) {
        ++m_openDevices;
    } else if (m_openDevices == 0 && m_observer != nullptr) {
        m_observer->ExchangeEnded();
    }
    return status;
}

// Also after a quit, so that the device is released by the thread that made its calls.
int ResponsiveUsbLibrary::Close(UsbHandle handle) {
    const int status = Run([&] { return m_library->Close(handle); });
    // A handle that failed to close is no longer open either.
    if (m_openDevices > 0 && --m_openDevices == 0 && m_observer != nullptr) {
        m_observer->ExchangeEnded();
    }
    return status;
}

int ResponsiveUsbLibrary::Read(UsbHandle handle, std::uint8_t* buf, std::uint32_t len,
                               std::uint32_t* got, void* overlapped) {
    if (m_cancelled) {
        *got = 0;
        return kUsbReadError;
    }
    return Run([&] { return m_library->Read(handle, buf, len, got, overlapped); });
}

int ResponsiveUsbLibrary::Write(UsbHandle handle, const std::uint8_t* buf, std::uint32_t len,
                                std::uint32_t* done, void* overlapped) {
    if (m_cancelled) {
        *done = 0;
        return kUsbWriteError;
    }
    return Run([&] { return m_library->Write(handle, buf, len, done, overlapped); });
}

int ResponsiveUsbLibrary::SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) {
    return Run([&] { return m_library->SetTimeouts(readMs, writeMs); });
}

int ResponsiveUsbLibrary::GetTimeouts(std::uint32_t* readMs, std::uint32_t* writeMs) {
    return Run([&] { return m_library->GetTimeouts(readMs, writeMs); });
}

// Only ever asked after the Open it explains has returned, which orders it after the worker's
// writes.
std::string ResponsiveUsbLibrary::LastError() const {
    return m_library->LastError();
}
