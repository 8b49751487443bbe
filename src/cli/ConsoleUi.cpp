// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ConsoleUi.h"

#include "platform/TerminalText.h"

namespace {

// The text escaped for a terminal, its line breaks kept except inside the paths.
std::string MessageText(const std::string& text, const std::vector<std::string>& paths) {
    std::string out;
    std::size_t done = 0;
    while (done < text.size()) {
        std::size_t at = std::string::npos;
        const std::string* found = nullptr;
        for (const std::string& path : paths) {
            const std::size_t p = path.empty() ? std::string::npos : text.find(path, done);
            if (p < at || (p == at && found != nullptr && path.size() > found->size())) {
                at = p;
                found = &path;
            }
        }
        if (found == nullptr) {
            break;
        }
        out += TerminalText(std::string_view(text).substr(done, at - done), true);
        out += TerminalText(*found);
        done = at + found->size();
    }
    return out + TerminalText(std::string_view(text).substr(done), true);
}

} // namespace

MessageAnswer ConsoleMessageBoxes::Show(const std::string& text, MessageIcon /*icon*/,
                                        MessageButtons buttons) {
    // Messages carry paths and names, which may hold anything.
    m_err << MessageText(text, m_paths) << '\n' << std::flush;
    m_last = text;
    return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
}

void ConsoleProgressWindow::Create() {
    if (m_enabled) {
        m_err << "\rЗагрузка данных...   " << std::flush;
        m_shown = true;
    }
}

void ConsoleProgressWindow::SetRange(int lo, int hi) {
    m_lo = lo;
    m_hi = hi;
}

void ConsoleProgressWindow::SetPos(int pos) {
    if (!m_shown) {
        return;
    }
    const int span = m_hi - m_lo;
    const int percent = span > 0 ? (pos - m_lo) * 100 / span : 0;
    m_err << "\rЗагрузка данных: " << percent << "%   " << std::flush;
}

void ConsoleProgressWindow::Destroy() {
    if (m_shown) {
        m_err << '\n' << std::flush;
        m_shown = false;
    }
}
