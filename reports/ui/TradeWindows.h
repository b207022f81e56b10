#pragma once

#include <QString>

class DataSet;

// The sales ranking's chart dialog "图形分布" over the rows of the result
// window (nothing is read again), shown modally.
void ShowRankChart(const DataSet& rows, int grouping);

// The modal list "收付款明细数据" of the money recorded against one sales
// or purchase bill: kind "get" (receipts) or "pay" (payments), the bill's
// type code and name and its number.
void ShowBillPayments(const QString& kind, const QString& code, const QString& typeName,
                      const QString& billnum);

// The buttons of the trade reports' windows (图形, 收款明细, 付款明细).
void RegisterTradeReportWindows();
