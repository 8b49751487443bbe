// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/MessageBoxes.h"

class QWidget;

// Real message boxes, captioned with the application's title. A Yes/No box is answered by its
// buttons only: Esc and the window's close do nothing there.
class QtMessageBoxes final : public MessageBoxes {
public:
    explicit QtMessageBoxes(QWidget* parent = nullptr) : m_parent(parent) {}
    MessageAnswer Show(const std::string& text, MessageIcon icon, MessageButtons buttons) override;

private:
    QWidget* m_parent;
};
