// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/ChartWindow.h"

#include <vector>

// The comparison chart's zoom: the whole study at the bottom, each band's window on top.
// Zoom out goes back one level; view all back to the bottom.
class StudyZoom {
public:
    explicit StudyZoom(const ChartWindow& whole) : m_levels{whole} {}

    const ChartWindow& Current() const { return m_levels.back(); }
    const ChartWindow& Whole() const { return m_levels.front(); }
    // Levels above the whole study.
    int Depth() const { return static_cast<int>(m_levels.size()) - 1; }

    void Push(const ChartWindow& window) { m_levels.push_back(window); }
    // False when already at the whole study.
    bool Back();
    // False when already at the whole study.
    bool ViewAll();
    // A new study: its whole window, nothing above.
    void Reset(const ChartWindow& whole) { m_levels.assign(1, whole); }

private:
    std::vector<ChartWindow> m_levels;
};
