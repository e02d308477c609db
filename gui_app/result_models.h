#pragma once
// Table models that adapt a ReconcileResult to the four result views.
//
// Each model shares the (immutable) result and formats a cell only when the
// view asks for it, so showing a result costs the same for ten rows as for a
// million: the view only ever asks for the rows on screen.

#include <QAbstractTableModel>
#include <QString>
#include <memory>
#include <vector>

#include "reconcile_result.h"

namespace palvenor::gui {

struct ResultColumn {
    const char* id;  // the column identifier
    QString heading;
    int width;  // initial width in pixels
    Qt::Alignment alignment;
};

class ResultTableModel : public QAbstractTableModel {
public:
    ResultTableModel(std::vector<ResultColumn> columns, QObject* parent);

    const std::vector<ResultColumn>& columns() const { return columns_; }

    // Replaces every row with those of `result` (none when it is null).
    void show_result(std::shared_ptr<const ReconcileResult> result);
    void clear() { show_result(nullptr); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The text shown in a cell.
    QString cell_text(int row, int column) const;

protected:
    // Rows of the current result; called only while a result is held.
    virtual int rows_of(const ReconcileResult& result) const = 0;
    virtual QString text_of(const ReconcileResult& result, int row, int column) const = 0;

private:
    std::vector<ResultColumn> columns_;
    std::shared_ptr<const ReconcileResult> result_;
    int rows_ = 0;
};

// One row per entry of `discrepancies`.
class DiscrepancyTableModel : public ResultTableModel {
public:
    explicit DiscrepancyTableModel(QObject* parent = nullptr);

protected:
    int rows_of(const ReconcileResult& result) const override;
    QString text_of(const ReconcileResult& result, int row, int column) const override;
};

// One row per entry of `channel_stats`.
class ChannelTableModel : public ResultTableModel {
public:
    explicit ChannelTableModel(QObject* parent = nullptr);

protected:
    int rows_of(const ReconcileResult& result) const override;
    QString text_of(const ReconcileResult& result, int row, int column) const override;
};

// The first ALL_ORDERS_LIMIT entries of `reconciled_orders`.
class AllOrdersTableModel : public ResultTableModel {
public:
    static constexpr int ALL_ORDERS_LIMIT = 200;
    explicit AllOrdersTableModel(QObject* parent = nullptr);

protected:
    int rows_of(const ReconcileResult& result) const override;
    QString text_of(const ReconcileResult& result, int row, int column) const override;
};

// One row per entry of `orphan_statements`.
class OrphanTableModel : public ResultTableModel {
public:
    explicit OrphanTableModel(QObject* parent = nullptr);

protected:
    int rows_of(const ReconcileResult& result) const override;
    QString text_of(const ReconcileResult& result, int row, int column) const override;
};

}  // namespace palvenor::gui
