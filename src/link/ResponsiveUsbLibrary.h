// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/UsbLibrary.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Hears on the calling thread when an exchange with the logger (a device's open to its close)
// starts and when it has ended.
class ExchangeObserver {
public:
    virtual ~ExchangeObserver() = default;
    // Before the Open that starts an exchange.
    virtual void ExchangeStarted() = 0;
    // After the Close of the last open device has returned, or after an Open that failed.
    virtual void ExchangeEnded() = 0;
};

// Keeps the program's windows alive while it talks to a logger. Every call of the wrapped
// library runs on one worker thread of this object, and the calling (GUI) thread meanwhile
// turns a local Qt event loop that leaves user input alone: windows repaint, timers fire and
// the desktop sees the program answer, while clicks and keys wait until the call is over, as
// behind a blocking call. To the caller each call stays synchronous, in order, with its result.
//
// Event handlers that run during a call must not start an exchange of their own: IsBusy()
// tells them, and the observer hears when an exchange starts and ends. When the application
// quits during a call its loop ends early: the transfer under way is aborted, every later
// transfer fails at once, and Close still runs on the worker, so the device is released.
// Without a Qt application the calls simply run on the calling thread.
class ResponsiveUsbLibrary final : public UsbLibrary {
public:
    explicit ResponsiveUsbLibrary(std::unique_ptr<UsbLibrary> library,
                                  ExchangeObserver* observer = nullptr);
    ~ResponsiveUsbLibrary() override;
    ResponsiveUsbLibrary(const ResponsiveUsbLibrary&) = delete;
    ResponsiveUsbLibrary& operator=(const ResponsiveUsbLibrary&) = delete;

    int Open(std::uint32_t index, UsbHandle* handle) override;
    int Close(UsbHandle handle) override;
    int Read(UsbHandle handle, std::uint8_t* buf, std::uint32_t len, std::uint32_t* got,
             void* overlapped) override;
    int Write(UsbHandle handle, const std::uint8_t* buf, std::uint32_t len, std::uint32_t* done,
              void* overlapped) override;
    int SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) override;
    int GetTimeouts(std::uint32_t* readMs, std::uint32_t* writeMs) override;
    std::string LastError() const override;

    // A call is under way and the calling thread is turning its event loop.
    bool IsBusy() const { return m_callsUnderWay > 0; }
    // The application quit during a call: transfers fail from then on.
    bool IsCancelled() const { return m_cancelled; }

private:
    int Run(const std::function<int()>& call);
    void Work();

    std::unique_ptr<UsbLibrary> m_library;
    ExchangeObserver* m_observer;
    // Touched by the calling thread only.
    int m_callsUnderWay = 0;
    int m_openDevices = 0;
    bool m_cancelled = false;

    std::mutex m_mutex;
    std::condition_variable m_jobAdded;
    std::condition_variable m_jobDone;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_worker; // last: started when everything it uses exists
};
