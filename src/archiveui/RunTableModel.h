// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "archive/Archive.h"
#include "archiveui/RunTable.h"

#include <QAbstractTableModel>
#include <cstdint>
#include <functional>
#include <vector>

// The archive's runs as a table: one vector of runs, and the rows the filter lets through in
// the order of the last sort. Only the place can be edited; the edit goes to the handler, and
// the cell keeps its old text when the handler refuses it.
class RunTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    // The new place of the run; false when it could not be stored.
    using PlaceHandler = std::function<bool(const ArchivedRun& run, const std::string& place)>;

    explicit RunTableModel(QObject* parent = nullptr);

    // Replaces every run; the filter and the sort stay as they were.
    void SetRuns(std::vector<ArchivedRun> runs);
    void SetFilter(RunViewFilter filter);
    void SetPlaceHandler(PlaceHandler handler) { m_placeHandler = std::move(handler); }

    // The run shown in a row; nullptr outside the table.
    const ArchivedRun* RunAt(int row) const;
    int RunCount() const { return static_cast<int>(m_runs.size()); }
    int SortColumn() const { return m_sortColumn; }
    Qt::SortOrder SortOrder() const { return m_sortOrder; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void Refilter();
    void SortRows();

    std::vector<ArchivedRun> m_runs;
    std::vector<int> m_rows; // indices into m_runs, as shown
    RunViewFilter m_filter;
    int m_sortColumn = -1; // none: the archive's order
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    PlaceHandler m_placeHandler;
};
