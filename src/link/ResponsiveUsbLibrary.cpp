#include "link/ResponsiveUsbLibrary.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

ResponsiveUsbLibrary::ResponsiveUsbLibrary(std::unique_ptr<UsbLibrary> library)
    : m_library(std::move(library)), m_worker([this] { Work(); }) {}

ResponsiveUsbLibrary::~ResponsiveUsbLibrary() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_jobAdded.notify_one();
    m_worker.join();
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
                QMetaObject::invokeMethod(outcome.loop, &QEventLoop::quit, Qt::QueuedConnection);
            }
            m_jobDone.notify_all();
        });
    }
    m_jobAdded.notify_one();

    ++m_callsUnderWay;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    --m_callsUnderWay;

    // The loop ends early only when the application quits. The call owns the caller's buffers
    // until it returns, so it is waited for even then.
    std::unique_lock lock(m_mutex);
    outcome.loop = nullptr;
    m_jobDone.wait(lock, [&outcome] { return outcome.done; });
    return outcome.status;
}

int ResponsiveUsbLibrary::Open(std::uint32_t index, UsbHandle* handle) {
    return Run([&] { return m_library->Open(index, handle); });
}

int ResponsiveUsbLibrary::Close(UsbHandle handle) {
    return Run([&] { return m_library->Close(handle); });
}

int ResponsiveUsbLibrary::Read(UsbHandle handle, std::uint8_t* buf, std::uint32_t len,
                               std::uint32_t* got, void* overlapped) {
    return Run([&] { return m_library->Read(handle, buf, len, got, overlapped); });
}

int ResponsiveUsbLibrary::Write(UsbHandle handle, const std::uint8_t* buf, std::uint32_t len,
                                std::uint32_t* done, void* overlapped) {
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
