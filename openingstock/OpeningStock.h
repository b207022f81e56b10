#pragma once

// The work of the opening-stock windows, without widgets: the rows of the
// list and of the picker, the batches or receipt layers of a goods, and the
// writes of the entries. Each write is one transaction that first reads the
// account set's state with the options row held, so nothing is written once
// the set is started. The windows gather input, call these and show the
// outcome; the tests and the fixture tool call them directly.

#include "DataSet.h"
#include "Dm.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// Texts the opening-stock writes answer with.
namespace QcText {
inline const QString Started = QStringLiteral("帐套已启用，期初数据不能修改！");
inline const QString Gone = QStringLiteral("该条数据已被其他用户修改或删除，请重新刷新后再试！");
inline const QString NoQuantity = QStringLiteral("期初数量不能为0或空！");
inline const QString NoPrice = QStringLiteral("成本价不能为0或空！");
inline const QString NoBatch = QStringLiteral("批号不能为空！");
inline const QString NeedsMakeDate = QStringLiteral("该商品具有保质期，必须选择生产日期！");
inline const QString BatchTaken = QStringLiteral("商品批号已存在，请重新录入！");
} // namespace QcText

// What a number field of the opening windows takes while it is typed:
// digits and one decimal point, not first, with at most four decimals.
inline const QString QcNumberPattern = QStringLiteral("^(\\d+(\\.\\d{0,4})?)?$");
// The value of a number field: an empty text is 0; a text the pattern does
// not allow has no value (and is refused, never stored as 0).
std::optional<double> QcNumber(const QString& text);
// The amount of a quantity at a price (4 decimals) and the price of an
// amount (8 decimals; 0 without a quantity).
double QcAmount(double quantity, double price);
double QcPriceOf(double amount, double quantity);

// ---- reading ----

// The opening list (one row per goods and warehouse with opening stock,
// in goods and warehouse order): quantity, average price and amount, the
// goods' facts, the warehouse's name and type, the quantity in the goods'
// unit ladder (FirFzquan) and the ladder (Fzunits). `cknum` empty: every
// warehouse. The quick find matches the code, the name or the pinyin
// initials.
PagedQuery QcGoodsListSql(const QString& cknum, const QString& find);
// The fields of a list row for a goods just added (nothing written yet).
QVariantMap QcGoodsNewRow(const QSqlDatabase& db, const QString& goods, const QString& cknum,
                          const QString& ckname);

// The picker: goods in use that have no opening stock in the warehouse, of
// a category ("00" or empty: all), found by one of QcPickFindTypes.
const QStringList& QcPickFindTypes();
PagedQuery QcPickSql(const QString& cknum, const QString& sortnum, int findType,
                     const QString& find);

// The batches (method 1) or receipt layers (method 2) of a goods in a
// warehouse: Autoid, Batchnum, MakeDate or InStockDate, FirQuantity,
// FirPrice, FirSum, Units, firfzQuan and fzUnits.
SqlWithBinds QcBatchesSql(int method, const QString& goods, const QString& cknum);

struct QcSerial
{
    QString locknum, rem;
};
// The stored serial numbers of a goods in a warehouse, in their order.
QList<QcSerial> ReadQcSerials(const QSqlDatabase& db, const QString& goods, const QString& cknum);
// Trims the numbers and checks them in order: empty when every row has a
// number and none repeats, else the refusal of the first row at fault.
QString CheckQcSerials(QList<QcSerial>& rows, int* badRow = nullptr);

// The quantity written in the goods' unit ladder.
QString QcFzQuan(const QSqlDatabase& db, const QString& goods, double quantity);

// ---- writing ----

struct QcOutcome
{
    bool done = false;
    QString message; // the refusal when not done
    QString focus;   // the field it concerns: "quantity", "price", "amount", "batch", "makedate"
    qint64 autoid = 0;
    double quantity = 0, price = 0, amount = 0; // what was written
    QString fzQuan;
};

// The entry of a moving-average goods: its row in the warehouse is
// replaced (the last writer wins), with its serial numbers when the serial
// dialog was confirmed during the entry (`serials` set); otherwise the
// stored numbers stay.
struct QcAvgInput
{
    QString goods, cknum;
    QString quantity, price, amount; // as typed; an empty amount follows quantity × price
    std::optional<QList<QcSerial>> serials;
};
QcOutcome SaveQcGoodsAvg(const QSqlDatabase& db, const QcAvgInput& in);

// One batch or receipt layer, as the goods' costing method says: added when `autoid` is
// 0, else the row with that Autoid is changed. A layer's save brings the
// goods' total row in line with its layers, the first layer creating it.
struct QcBatchInput
{
    QString goods, cknum;
    qint64 autoid = 0;
    QString oldBatch; // the batch number the edited row had
    QString batch;
    QDate makeDate; // none: NULL on a new batch; an edit keeps the stored date
    QDate inDate;   // a layer's receipt date
    QString quantity, price, amount;
};
QcOutcome SaveQcGoodsBatch(const QSqlDatabase& db, const QcBatchInput& in);
// Deletes one batch or layer (a layer's total row follows; it goes with the
// last layer).
QcOutcome DeleteQcGoodsBatch(const QSqlDatabase& db, int method, const QString& goods,
                             const QString& cknum, qint64 autoid);
// Deletes the opening stock of a goods in a warehouse: every batch, layer
// and serial number.
QcOutcome DeleteQcGoods(const QSqlDatabase& db, const QString& goods, const QString& cknum);

// The totals of a goods in a warehouse as the batch list shows them when it
// closes: quantity, price (4 decimals) and amount.
QcOutcome QcGoodsTotals(const QSqlDatabase& db, const QString& goods, const QString& cknum);
