// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StreamMessageBoxes.h"

#include "platform/TerminalText.h"

// The icon is ignored. TerminalText makes the text fit for a terminal, and the flush lets it
// appear before the program exits. An Ok-only box is answered Ok; any other buttons are answered
// No.
MessageAnswer StreamMessageBoxes::Show(const std::string& text, MessageIcon,
                                       MessageButtons buttons) {
    const std::string line = TerminalText(text, true) + '\n';
    std::fputs(line.c_str(), m_stream);
    std::fflush(m_stream);
    return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
}
