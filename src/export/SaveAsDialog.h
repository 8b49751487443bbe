// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/SavePath.h"

#include <QString>
#include <optional>

class QWidget;

struct SaveAsChoice {
    QString path; // full path as chosen, before completion
    SaveFileType type = SaveFileType::Text;
};

// Asks where to save and as which type; tests answer without a window.
class SaveAsDialog {
public:
    virtual ~SaveAsDialog() = default;
    // Opens on start's name and type; empty when the user cancelled.
    virtual std::optional<SaveAsChoice> AskSavePath(QWidget* parent, const SaveAsChoice& start) = 0;
};

// The real one: "Сохранить как" with the seven types in order. It asks nothing about existing
// files: the save-as command asks about the completed name itself.
class QtSaveAsDialog final : public SaveAsDialog {
public:
    std::optional<SaveAsChoice> AskSavePath(QWidget* parent, const SaveAsChoice& start) override;
};
