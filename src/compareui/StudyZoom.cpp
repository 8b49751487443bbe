// SPDX-License-Identifier: GPL-3.0-or-later
#include "compareui/StudyZoom.h"

// The bottom level is never popped, so Current() and Whole() always have an entry to return.
bool StudyZoom::Back() {
    if (m_levels.size() < 2)
        return false;
    m_levels.pop_back();
    return true;
}

bool StudyZoom::ViewAll() {
    if (m_levels.size() < 2)
        return false;
    m_levels.resize(1);
    return true;
}
