#pragma once

#include <QString>

class BillLineTarget;

// The dialogs a bill window opens to find bills and to pick into its lines.
// Each is modal, created for one call and freed when it closes.

// The bill finder "单据查询": the bills of one type in a date range,
// narrowed by one condition. Returns the chosen bill number, empty when
// nothing was chosen.
QString ShowBillFind(const QString& billName, const QString& modKey, const QString& headStem);

// The reference-price picker "参考价格查询" of one goods unit; side is the
// bill's "IN" or "OUT". Returns the chosen price, 0 when nothing was chosen.
double SelectGoodsPrice(const QString& callerName, const QString& goodsnum, const QString& partner,
                        const QString& side, const QString& units);

// Bar-code entry "条码录入": every code read adds a line to the bill or one
// to the quantity of the line that holds it, until Esc.
void ShowBarIn(const QString& callerName, const QString& cknum, const QString& ckname,
               bool rebateOn, bool taxOn, BillLineTarget& lines);

// The batch picker: mode "sel" picks a batch of the goods in stock (in the
// warehouse, or in all when cknum is empty), any other mode only shows them.
// Returns the trimmed batch number, empty when nothing was chosen; the
// warehouse of the chosen batch goes to *cknumOut and *cknameOut.
QString SelectBatchnum(const QString& mode, const QString& goodsnum, const QString& cknum,
                       QString* cknumOut = nullptr, QString* cknameOut = nullptr);

// The source-bill line picker: the open lines of approved bills of type
// `sourceCode` (for the partner) are ticked and copied into the bill's
// lines. True when lines were copied.
bool SelectOldbillLines(const QString& callerCode, const QString& gysnum, const QString& khnum,
                        BillLineTarget& lines, const QString& ckname, const QString& cknum,
                        const QString& sourceCode);
