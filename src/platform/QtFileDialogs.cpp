// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/QtFileDialogs.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

namespace {

// The columns of QFileSystemModel: name, size, type, date modified.
enum Column { kName = 0, kSize = 1, kType = 2, kModified = 3 };

// Rewrites only the display text of the size, type and modified columns; other roles and the name
// column come from the source model unchanged.
class RussianFileColumns final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // A source that is not a QFileSystemModel is passed through as it is.
        if (role != Qt::DisplayRole || files == nullptr || index.column() == kName)
            return QIdentityProxyModel::data(index, role);
        const QFileInfo info = files->fileInfo(mapToSource(index));
        const QLocale russian(QLocale::Russian, QLocale::Russia);
        switch (index.column()) {
        case kSize:
            // As the desktop of old counted: whole kilobytes, rounded up.
            return info.isDir()
                       ? QString()
                       : russian.toString((info.size() + 1023) / 1024) + QStringLiteral(" КБ");
        case kType:
            if (info.isDir())
                return QStringLiteral("Папка");
            return info.suffix().isEmpty() ? QStringLiteral("Файл")
                                           : QStringLiteral("Файл ") + info.suffix().toUpper();
        case kModified:
            return russian.toString(info.lastModified(), QStringLiteral("dd.MM.yyyy HH:mm"));
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }
};

} // namespace

void PrepareFileDialog(QFileDialog& dialog) {
    // Qt's own dialog has a tree view with this object name; without one nothing is changed.
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (tree == nullptr)
        return; // the desktop's own dialog
    // The dialog is the proxy's parent and deletes it along with itself.
    dialog.setProxyModel(new RussianFileColumns(&dialog));
    QHeaderView* header = tree->header();
    for (int column : {kSize, kType, kModified})
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // The name keeps what the other columns leave.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(kName, QHeaderView::Stretch);
    // expandedTo only grows: 1000×400 becomes 1000×480, and a larger dialog keeps its size.
    dialog.resize(dialog.size().expandedTo(QSize(800, 480)));
}
