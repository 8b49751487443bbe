// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/RecordingMessageBoxes.h"

MessageAnswer RecordingMessageBoxes::Show(const std::string& text, MessageIcon icon,
                                          MessageButtons buttons) {
    // Every call is recorded first, plain Ok messages included, so Texts lists them all in order.
    shown.push_back({text, icon, buttons});
    // An Ok-only box answers Ok without touching the queue; each question takes the next queued
    // answer, and No once the queue is empty.
    if (buttons == MessageButtons::Ok) {
        return MessageAnswer::Ok;
    }
    if (answers.empty()) {
        return MessageAnswer::No;
    }
    const MessageAnswer a = answers.front();
    answers.pop_front();
    return a;
}

std::vector<std::string> RecordingMessageBoxes::Texts() const {
    std::vector<std::string> texts;
    for (const auto& s : shown) {
        texts.push_back(s.text);
    }
    return texts;
}
