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

} // namespace Trade
