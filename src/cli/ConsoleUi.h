// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/ProgressWindow.h"
#include "platform/MessageBoxes.h"

#include <ostream>
#include <string>
#include <vector>

// A message as one line of a terminal: the paths named are shown wholly escaped where they stand,
// a line feed in them included; any other line break, with the blanks around it, is one space
// (a database's text may run over several lines); every other control is escaped.
std::string MessageLine(const std::string& text, const std::vector<std::string>& paths);

// Message boxes of a program without windows: each text goes to the error stream on its own
// line. Nobody is there to answer a question, so it is answered No. A message keeps its own
// line breaks; the paths named when it is made are shown wholly escaped where they stand in a
// text, a line feed in them included.
class ConsoleMessageBoxes final : public MessageBoxes {
public:
    explicit ConsoleMessageBoxes(std::ostream& err, std::vector<std::string> paths = {})
        : m_err(err), m_paths(std::move(paths)) {}

    MessageAnswer Show(const std::string& text, MessageIcon icon, MessageButtons buttons) override;

    // The last text shown, so a caller need not repeat it.
    const std::string& LastText() const { return m_last; }

private:
    std::ostream& m_err;
    std::vector<std::string> m_paths;
    std::string m_last;
};

// A progress bar drawn as a percentage on one line of the error stream; silent unless that
// stream is a terminal, so redirected output stays clean.
class ConsoleProgressWindow final : public ProgressWindow {
public:
    ConsoleProgressWindow(std::ostream& err, bool enabled) : m_err(err), m_enabled(enabled) {}

    void Create() override;
    void SetRange(int lo, int hi) override;
    void SetPos(int pos) override;
    void Destroy() override;

private:
    std::ostream& m_err;
    bool m_enabled;
    bool m_shown = false;
    int m_lo = 0;
    int m_hi = 100;
};
