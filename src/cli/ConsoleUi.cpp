// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ConsoleUi.h"

#include "platform/TerminalText.h"

namespace {

enum class LineBreaks { Keep, Fold };

// Line breaks and the blanks around them as one space: a database's text spread over several
// lines reads as one.
std::string Folded(std::string_view text) {
    // Blanks before a break are removed, and blanks and further breaks after it are skipped. So "a
    // \r\n  b" becomes "a b", and "a\n" becomes "a ".
    std::string out;
    bool pendingBreak = false;
    for (const char c : text) {
        if (c == '\n' || c == '\r') {
            while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) {
                out.pop_back();
            }
            pendingBreak = true;
            continue;
        }
        if (pendingBreak && (c == ' ' || c == '\t')) {
            continue;
        }
        if (pendingBreak) {
            out += ' ';
        }
        pendingBreak = false;
        out += c;
    }
    // A break at the end leaves one space, so text cut just before a path stays separated from it.
    // MessageLine trims the outer spaces later.
    return pendingBreak ? out + ' ' : out;
}

std::string Escaped(std::string_view text, LineBreaks breaks) {
    // Keep passes true to TerminalText. Fold folds the breaks before escaping.
    return breaks == LineBreaks::Keep ? TerminalText(text, true) : TerminalText(Folded(text));
}

// The text escaped for a terminal, its line breaks kept or folded except inside the paths.
std::string MessageText(const std::string& text, const std::vector<std::string>& paths,
                        LineBreaks breaks) {
    // Each pass takes the earliest non-empty path found from done onward. When two match at the
    // same place, the longer one wins: with "/a" and "/a/b.rec0", the whole file path is escaped
    // as one piece, unfolded.
    std::string out;
    std::size_t done = 0;
    while (done < text.size()) {
        std::size_t at = std::string::npos;
        const std::string* found = nullptr;
        for (const std::string& path : paths) {
            const std::size_t p = path.empty() ? std::string::npos : text.find(path, done);
            // A path that is not found gives npos, which never beats the current position, so such
            // paths are skipped.
            if (p < at || (p == at && found != nullptr && path.size() > found->size())) {
                at = p;
                found = &path;
            }
        }
        if (found == nullptr) {
            break;
        }
        out += Escaped(std::string_view(text).substr(done, at - done), breaks);
        out += TerminalText(*found);
        done = at + found->size();
    }
    return out + Escaped(std::string_view(text).substr(done), breaks);
}

} // namespace

std::string MessageLine(const std::string& text, const std::vector<std::string>& paths) {
    std::string line = MessageText(text, paths, LineBreaks::Fold);
    // An all-blank result becomes empty. Otherwise the spaces left at either end by folding are
    // cut off.
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    line.erase(line.find_last_not_of(' ') + 1);
    return line.substr(first);
}

MessageAnswer ConsoleMessageBoxes::Show(const std::string& text, MessageIcon /*icon*/,
                                        MessageButtons buttons) {
    // Messages carry paths and names, which may hold anything.
    m_err << MessageText(text, m_paths, LineBreaks::Keep) << '\n' << std::flush;
    // The text is stored as given, without escaping.
    m_last = text;
    // An Ok-only box answers Ok. Any other buttons are answered No, so no console question is ever
    // agreed to.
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
    // Nothing is printed unless Create showed the line. That covers calls made while disabled.
    if (!m_shown) {
        return;
    }
    const int span = m_hi - m_lo;
    // With a range of 0..200 and a position of 50, this prints 25%. An empty or reversed range
    // prints 0%.
    const int percent = span > 0 ? (pos - m_lo) * 100 / span : 0;
    m_err << "\rЗагрузка данных: " << percent << "%   " << std::flush;
}

void ConsoleProgressWindow::Destroy() {
    // The line is ended only if it was shown, so a second Destroy prints nothing.
    if (m_shown) {
        m_err << '\n' << std::flush;
        m_shown = false;
    }
}
