#pragma once

// The trade family's pieces that its windows and tests share.
#include "DataSet.h"
#include "ReportEngine.h"

#include <QSqlDatabase>

namespace Trade {

// A text of this family's definitions, written in UTF-8.
QString S(const char* s);

// The money recorded against one sales or purchase bill (type code XSCK,
// XSTH, CGRK or CGTH), one row per settling line: receipt or payment lines,
// the stored-value payments of member cards (sales bills) and write-off
// lines (deliveries and receipts). Fields billnum, billtype, billtypenum,
// Getsum (sales) or paysum (purchases), dates and Rem. Any other type gets
// an empty list.
void BillPayments(const QSqlDatabase& db, const QString& code, const QString& billnum,
                  DataSet& out);

// The field of a sales ranking row that labels it in the chart, by grouping.
QString RankLabelField(int grouping);

// What the ranking's chart draws, made from the result's rows without
// reading again: by grouping (the label field) and by "划分依据" (0 销售数量,
// 1 销售金额, 2 利润金额). A pie has no negative slice: it takes only the
// rows whose value is above 0, with each slice's share of their total in
// percent and the largest slice pulled out (`pulled`, -1 when none); a bar
// series takes every row.
struct RankChartData
{
    QStringList labels;
    QList<double> values;
    QList<double> percents; // pie only
    int pulled = -1;        // pie only
};
RankChartData RankChart(const DataSet& rows, int grouping, int valueIndex, bool pie);
QString RankValueField(int valueIndex);

} // namespace Trade
