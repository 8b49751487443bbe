// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

class QWidget;

enum class HeldRunAnswer { DownloadFirst, Erase, Cancel };

// Asked when a setup would erase recorded values: download them first, erase them, or cancel.
// Tests answer without a window.
class HeldRunQuestion {
public:
    virtual ~HeldRunQuestion() = default;
    virtual HeldRunAnswer Ask(QWidget* parent, std::uint32_t values) = 0;
};

// A message box whose default and Esc answer is "Отмена": nothing is erased by a hasty Enter.
class QtHeldRunQuestion final : public HeldRunQuestion {
public:
    HeldRunAnswer Ask(QWidget* parent, std::uint32_t values) override;
};
