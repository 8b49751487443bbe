// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "download/SaveFileDialog.h"
#include "link/UsbLibrary.h"
#include "support/ForwardingUsbLibrary.h"

#include <QString>
#include <deque>
#include <functional>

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
