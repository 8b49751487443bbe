// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/UsbLibrary.h"

#include <functional>

// A library the program may own and destroy, passing every call on to one the test keeps. The
// hook runs before each call is passed on, as a library that waits for its calls on another
// thread would run this thread's events.
class ForwardingUsbLibrary final : public UsbLibrary {
public:
    enum class Call { Open, Close, Read, Write, SetTimeouts, GetTimeouts };

    explicit ForwardingUsbLibrary(UsbLibrary& target, std::function<void(Call)> hook = {})
        : m_target(target), m_hook(std::move(hook)) {}

    int Open(std::uint32_t index, UsbHandle* handle) override {
        Hook(Call::Open);
        return m_target.Open(index, handle);
    }
    int Close(UsbHandle handle) override {
        Hook(Call::Close);
        return m_target.Close(handle);
    }
    int Read(UsbHandle handle, std::uint8_t* buf, std::uint32_t len, std::uint32_t* got,
             void* overlapped) override {
        Hook(Call::Read);
        return m_target.Read(handle, buf, len, got, overlapped);
    }
    int Write(UsbHandle handle, const std::uint8_t* buf, std::uint32_t len, std::uint32_t* done,
              void* overlapped) override {
        Hook(Call::Write);
        return m_target.Write(handle, buf, len, done, overlapped);
    }
    int SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) override {
        Hook(Call::SetTimeouts);
        return m_target.SetTimeouts(readMs, writeMs);
    }
    int GetTimeouts(std::uint32_t* readMs, std::uint32_t* writeMs) override {
        Hook(Call::GetTimeouts);
        return m_target.GetTimeouts(readMs, writeMs);
    }
    std::string LastError() const override { return m_target.LastError(); }

private:
    void Hook(Call call) {
        if (m_hook) {
            m_hook(call);
        }
    }

    UsbLibrary& m_target;
    std::function<void(Call)> m_hook;
};
