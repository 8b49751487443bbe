// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/MessageBoxes.h"

#include <cstdio>

// Messages of a run with no one to answer them (the print switches): each goes to a stream,
// made safe for a terminal, instead of a window that would wait for ever. A question is
// answered No, which leaves everything as it is.
class StreamMessageBoxes final : public MessageBoxes {
public:
    explicit StreamMessageBoxes(std::FILE* stream = stderr) : m_stream(stream) {}
    MessageAnswer Show(const std::string& text, MessageIcon icon, MessageButtons buttons) override;

private:
    std::FILE* m_stream;
};
