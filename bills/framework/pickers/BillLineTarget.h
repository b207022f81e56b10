#pragma once

#include <QString>

class DataSet;

// The lines of a goods bill as the dialogs that add lines see them: the
// bill window's line data set and the bill's own rules for a new line. The
// goods-bill base implements it; the bar-code entry and the source-line
// copy append and change lines only through it.
class BillLineTarget
{
public:
    virtual ~BillLineTarget() = default;

    // The bill's line data set (the grid's rows).
    virtual DataSet& Lines() = 0;
    // Appends a line with the values every new line of this bill starts
    // with; returns its row.
    virtual int NewLine() = 0;
    // Puts goods into a line as choosing them in the grid does (goods,
    // unit, warehouse, default price and the line's recomputation).
    virtual void SetLineGoods(int row, const QString& goodsnum) = 0;
    // Recomputes the line from its quantity and price with the bill's
    // rebate and tax switches, then the bill's totals.
    virtual void RecalcLine(int row) = 0;
    virtual bool RebateOn() const = 0;
    virtual bool TaxOn() const = 0;
};
