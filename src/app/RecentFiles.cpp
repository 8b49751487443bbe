// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RecentFiles.h"

namespace {
const QString kSection = QStringLiteral("Recent File List");

// Keys count from 1: index 0 is "Recent File List/File1".
QString Key(int index) {
    return kSection + QStringLiteral("/File%1").arg(index + 1);
}
} // namespace

RecentFileList::RecentFileList(std::unique_ptr<QSettings> settings, int capacity)
    : m_settings(std::move(settings)), m_capacity(capacity) {
    // Empty and repeated entries are skipped while loading, so the list can be shorter than
    // capacity.
    for (int i = 0; i < m_capacity; ++i) {
        const QString path = m_settings->value(Key(i)).toString();
        if (!path.isEmpty() && !m_files.contains(path))
            m_files.append(path);
    }
}

// A path already in the list moves to the front instead of appearing twice, and the oldest beyond
// capacity drop off. E.g. capacity 4 and [a,b,c,d]: Add(e) gives [e,a,b,c], and Add(c) gives
// [c,a,b,d].
void RecentFileList::Add(const QString& path) {
    m_files.removeAll(path);
    m_files.prepend(path);
    while (m_files.size() > m_capacity)
        m_files.removeLast();
    Save();
}

void RecentFileList::Remove(int index) {
    if (index < 0 || index >= m_files.size())
        return;
    m_files.removeAt(index);
    Save();
}

// Slots past the list's end are removed, so a shorter list leaves no stale keys behind. sync
// writes to storage at once.
void RecentFileList::Save() {
    for (int i = 0; i < m_capacity; ++i) {
        if (i < m_files.size())
            m_settings->setValue(Key(i), m_files[i]);
        else
            m_settings->remove(Key(i));
    }
    m_settings->sync();
}
