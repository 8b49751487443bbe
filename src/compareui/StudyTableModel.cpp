// SPDX-License-Identifier: GPL-3.0-or-later
#include "compareui/StudyTableModel.h"

#include "compare/OverlayChart.h"
#include "compareui/StudyTableText.h"

#include <QBrush>
#include <QFont>

StudyTableModel::StudyTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void StudyTableModel::SetTable(const Study* study, StudyTable table, std::vector<bool> hidden) {
    // Same study, same row count and a study present means only the figures changed. For example,
    // a zoom of a 3-run study keeps 3 rows, so dataChanged covers rows 0 to 2 across all columns.
    const bool sameShape =
        study == m_study && table.rows.size() == m_table.rows.size() && study != nullptr;
    m_study = study;
    m_table = std::move(table);
    m_hidden = std::move(hidden);
    // With zero rows, index(rowCount() - 1, …) would be invalid, so an empty table takes the reset
    // path.
    if (sameShape && rowCount() > 0) {
        // A zoom changes the figures, not the rows: the current cell and selection stay.
        emit dataChanged(index(0, 0), index(rowCount() - 1, kStudyColumnCount - 1));
        return;
    }
    // The members are already replaced, so nothing sits between begin and end. Views re-read the
    // counts and drop selection afterwards.
    beginResetModel();
    endResetModel();
}

bool StudyTableModel::IsHidden(int run) const {
    // Runs beyond the hidden vector count as shown.
    return run >= 0 && run < static_cast<int>(m_hidden.size()) &&
           m_hidden[static_cast<std::size_t>(run)];
}

int StudyTableModel::rowCount(const QModelIndex& parent) const {
    // Without a study, the table reports no rows even if m_table still holds some.
    return parent.isValid() || m_study == nullptr ? 0 : static_cast<int>(m_table.rows.size());
}

int StudyTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kStudyColumnCount;
}

QVariant StudyTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || m_study == nullptr || index.row() >= rowCount())
        return {};
    const auto column = static_cast<StudyColumn>(index.column());
    // Hidden flags, pens and marks are keyed by the run number stored in the row, not by the row's
    // position.
    const int run = m_table.rows[static_cast<std::size_t>(index.row())].run;
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(StudyCellText(*m_study, m_table, index.row(), column));
    case Qt::CheckStateRole:
        if (column == StudyColumn::Shown)
            return IsHidden(run) ? Qt::Unchecked : Qt::Checked;
        return {};
    case Qt::AccessibleTextRole:
        if (column == StudyColumn::Shown)
            return QStringLiteral("Запись %1: %2")
                .arg(run + 1)
                .arg(IsHidden(run) ? QStringLiteral("скрыта") : QStringLiteral("показана"));
        return QString::fromStdString(StudyCellText(*m_study, m_table, index.row(), column));
    case Qt::DecorationRole:
        if (column == StudyColumn::Shown)
            return RunPenOf(run).colour;
        return {};
    case Qt::FontRole:
        // The marks cell is bold only when the run has marks text.
        if (column == StudyColumn::Marks && !StudyMarksText(m_table, run).empty()) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::TextAlignmentRole:
        switch (column) {
        case StudyColumn::Logger:
        case StudyColumn::Place:
        case StudyColumn::Marks:
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        }
    default:
        return {};
    }
}

QVariant StudyTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kStudyColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return QString::fromStdString(StudyColumnTitle(static_cast<StudyColumn>(section)));
    if (role == Qt::ToolTipRole && static_cast<StudyColumn>(section) == StudyColumn::Shown)
        return QStringLiteral("Показать или скрыть запись на графике");
    return {};
}

Qt::ItemFlags StudyTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (static_cast<StudyColumn>(index.column()) == StudyColumn::Shown)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool StudyTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::CheckStateRole ||
        static_cast<StudyColumn>(index.column()) != StudyColumn::Shown || index.row() >= rowCount())
        return false;
    const int run = m_table.rows[static_cast<std::size_t>(index.row())].run;
    // m_hidden is left unchanged; the box changes only after the handler's owner calls SetTable
    // with new flags. True is returned even with no handler set.
    const bool shown = value.value<Qt::CheckState>() == Qt::Checked;
    if (m_shownHandler)
        m_shownHandler(run, shown);
    return true;
}
