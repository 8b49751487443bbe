// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "compare/StudyTable.h"

#include <QAbstractTableModel>
#include <functional>
#include <vector>

// The comparison table: one row per run, in the study's order. The first column's check box
// shows or hides the run on the chart; the change goes to the handler, which owns the state.
// No signals of its own, so no Q_OBJECT: moc cannot parse the standard headers this needs.
class StudyTableModel final : public QAbstractTableModel {
public:
    using ShownHandler = std::function<void(int run, bool shown)>;

    explicit StudyTableModel(QObject* parent = nullptr);

    // The study must outlive the model or the next SetTable.
    void SetTable(const Study* study, StudyTable table, std::vector<bool> hidden);
    void SetShownHandler(ShownHandler handler) { m_shownHandler = std::move(handler); }
    const StudyTable& Table() const { return m_table; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    bool IsHidden(int run) const;

    const Study* m_study = nullptr;
    StudyTable m_table;
    std::vector<bool> m_hidden;
    ShownHandler m_shownHandler;
};
