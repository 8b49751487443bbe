// SPDX-License-Identifier: GPL-3.0-or-later
#include "archiveui/RunTableModel.h"

#include <algorithm>

namespace {

// Numeric columns are right-aligned in data().
bool IsNumber(RunColumn column) {
    switch (column) {
    case RunColumn::Samples:
    case RunColumn::Min:
    case RunColumn::Max:
    case RunColumn::Mkt:
    case RunColumn::Excursions:
    case RunColumn::Id:
        return true;
    default:
        return false;
    }
}

} // namespace

RunTableModel::RunTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// The reset wraps both the filtering and the sorting, so views see one change. The sort column and
// order chosen earlier are applied to the new runs.
void RunTableModel::SetRuns(std::vector<ArchivedRun> runs) {
    beginResetModel();
    m_runs = std::move(runs);
    Refilter();
    SortRows();
    endResetModel();
}

void RunTableModel::SetFilter(RunViewFilter filter) {
    beginResetModel();
    m_filter = std::move(filter);
    Refilter();
    SortRows();
    endResetModel();
}

// m_rows holds indexes into m_runs of the runs that pass the filter, in m_runs order until
// SortRows reorders them.
void RunTableModel::Refilter() {
    m_rows.clear();
    m_rows.reserve(m_runs.size());
    for (std::size_t i = 0; i < m_runs.size(); ++i) {
        if (RunMatches(m_runs[i], m_filter))
            m_rows.push_back(static_cast<int>(i));
    }
}

void RunTableModel::SortRows() {
    // With no valid sort column, rows keep the order of m_runs.
    if (m_sortColumn < 0 || m_sortColumn >= kRunColumnCount)
        return;
    const auto column = static_cast<RunColumn>(m_sortColumn);
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    if (column == RunColumn::Logger || column == RunColumn::Place) {
        // Texts are folded once, not at every comparison.
        std::vector<QString> keys(m_runs.size());
        for (int i : m_rows)
            keys[i] = RunCellText(m_runs[i], column).toCaseFolded();
        // Folded keys are compared with QString's plain ordering, not CompareText. Descending
        // swaps the arguments instead of reversing the result, so equal keys keep their earlier
        // relative order either way.
        std::stable_sort(m_rows.begin(), m_rows.end(), [&](int a, int b) {
            return descending ? keys[b] < keys[a] : keys[a] < keys[b];
        });
        return;
    }
    // The other columns use RunLess, with the same argument swap for descending order.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](int a, int b) {
        return descending ? RunLess(m_runs[b], m_runs[a], column)
                          : RunLess(m_runs[a], m_runs[b], column);
    });
}

void RunTableModel::sort(int column, Qt::SortOrder order) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The selection follows its runs to their new rows.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> runsBefore;
    runsBefore.reserve(before.size());
    for (const QModelIndex& index : before)
        runsBefore.push_back(m_rows[index.row()]);

    m_sortColumn = column;
    m_sortOrder = order;
    SortRows();

    // Runs hidden by the filter stay -1. A persistent index always points at a visible row, so
    // every lookup below finds a real row.
    std::vector<int> rowOfRun(m_runs.size(), -1);
    for (std::size_t row = 0; row < m_rows.size(); ++row)
        rowOfRun[m_rows[row]] = static_cast<int>(row);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.push_back(index(rowOfRun[runsBefore[i]], before[i].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Maps a view row to its run, giving nullptr outside the visible rows. The pointer is into m_runs,
// so SetRuns invalidates it.
const ArchivedRun* RunTableModel::RunAt(int row) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return nullptr;
    return &m_runs[m_rows[row]];
}

int RunTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int RunTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kRunColumnCount;
}

QVariant RunTableModel::data(const QModelIndex& index, int role) const {
    const ArchivedRun* run = RunAt(index.row());
    if (run == nullptr || index.column() < 0 || index.column() >= kRunColumnCount)
        return {};
    const auto column = static_cast<RunColumn>(index.column());
    switch (role) {
    case Qt::DisplayRole:
    // EditRole gives the displayed text, so the editor opens on the current place.
    case Qt::EditRole:
    case Qt::AccessibleTextRole:
        return RunCellText(*run, column);
    case Qt::TextAlignmentRole:
        return IsNumber(column) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
        return {};
    }
}

QVariant RunTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and unknown sections fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= kRunColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return RunColumnTitle(static_cast<RunColumn>(section));
    return {};
}

Qt::ItemFlags RunTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Only the Place column is editable.
    if (index.isValid() && index.column() == static_cast<int>(RunColumn::Place))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool RunTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || index.column() != static_cast<int>(RunColumn::Place) ||
        RunAt(index.row()) == nullptr)
        return false;
    ArchivedRun& run = m_runs[m_rows[index.row()]];
    // Surrounding spaces are dropped, so "  A " is stored as "A". A value equal to the current
    // place returns false without calling the handler.
    const std::string place = value.toString().trimmed().toStdString();
    if (place == run.place)
        return false;
    // The handler must accept the new place before the model changes. A missing handler or a
    // refusal leaves the run as it was.
    if (!m_placeHandler || !m_placeHandler(run, place))
        return false;
    run.place = place;
    // Only this cell is reported changed. The rows are not re-sorted, so an edited row stays where
    // it is even when sorted by place.
    emit dataChanged(index, index);
    return true;
}
