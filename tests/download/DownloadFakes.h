#pragma once

#include "download/SaveFileDialog.h"
#include "link/UsbLibrary.h"

#include <QString>
#include <deque>
#include <functional>

// Forwards every call to a library the test keeps, so that the simulated logger and its record
// outlive the library the code under test is given and destroys.
class ForwardingUsbLibrary final : public UsbLibrary {
public:
    explicit ForwardingUsbLibrary(UsbLibrary& target) : m_target(target) {}
    int Open(std::uint32_t index, UsbHandle* handle) override {
        return m_target.Open(index, handle);
    }
    int Close(UsbHandle handle) override { return m_target.Close(handle); }
    int Read(UsbHandle handle, std::uint8_t* buf, std::uint32_t len, std::uint32_t* got,
             void* overlapped) override {
        return m_target.Read(handle, buf, len, got, overlapped);
    }
    int Write(UsbHandle handle, const std::uint8_t* buf, std::uint32_t len, std::uint32_t* done,
              void* overlapped) override {
        return m_target.Write(handle, buf, len, done, overlapped);
    }
    int SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) override {
        return m_target.SetTimeouts(readMs, writeMs);
    }
    int GetTimeouts(std::uint32_t* readMs, std::uint32_t* writeMs) override {
        return m_target.GetTimeouts(readMs, writeMs);
    }
    std::string LastError() const override { return m_target.LastError(); }

private:
    UsbLibrary& m_target;
};

// Answers the save dialog from a queue; an empty answer (or none left) is a cancel.
class FakeSaveDialog final : public SaveFileDialog {
public:
    QString AskSavePath(QWidget*) override {
        ++asked;
        if (answers.empty())
            return {};
        QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::deque<QString> answers;
    int asked = 0;
};
