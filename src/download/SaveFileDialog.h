// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

// Asks the user where to save a downloaded recording; tests answer without a window.
class SaveFileDialog {
public:
    virtual ~SaveFileDialog() = default;
    // The chosen full path as typed (no extension added); empty when the user cancelled.
    virtual QString AskSavePath(QWidget* parent) = 0;
};

class QtSaveFileDialog final : public SaveFileDialog {
public:
    QString AskSavePath(QWidget* parent) override;
};
