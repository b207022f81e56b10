#pragma once

// The work of the goods windows, without widgets: the unit ladder checks,
// price propagation between units, saving a goods with its units in one
// transaction, delete and the "in use" test, the picker's and the price
// lists' queries, and the writes of the reference and agreement prices.
// The windows gather input, call these and show the outcome; the tests
// call them directly.

#include "DataSet.h"
#include "MasterOps.h"

#include <QByteArray>
#include <array>

// The goods as a master-data family (list query, deactivate, categories).
const MasterKind& GoodsKind();

// The eight reference prices of a unit row, in the order of the dialog's
// grid and of the price boxes.
constexpr int GoodsPriceCount = 8;
const QStringList& GoodsPriceCols();
// Their captions in the unit grid.
const QStringList& GoodsPriceTitles();

// The costing methods the cost walks support, by Hstypenum.
const QStringList& GoodsCostMethods();      // "移动加权平均法", "分批计价法"
QString GoodsCostMethodName(int hstypenum); // also "先进先出法" for 2

// One slot of the unit grid: 0 the base unit, 1 to 3 auxiliary units.
struct GoodsUnit
{
    QString units;   // empty: the slot is not used
    double fzsf = 0; // 0 when not typed
    QString bar;
    std::array<double, GoodsPriceCount> prices{};
};
using GoodsUnitSlots = std::array<GoodsUnit, 4>;

QString UnitsTypeName(int typenum); // "基本单位", "辅助单位1", ...

// The unit rows of a goods, in Unitstypenum order, in their slots.
GoodsUnitSlots ReadGoodsUnits(const QString& goodsnum);

// The checks of the unit grid at save, in the dialog's order; empty when
// the ladder is sound, else the refusal (and the slot it concerns).
QString CheckGoodsUnits(const GoodsUnitSlots& u, int* slot = nullptr);

// Whether a unit of another goods carries the bar code; an empty bar code
// is never taken.
bool BarTakenByOtherGoods(const QString& bar, const QString& goodsnum);
// Whether any other unit row (not `unitAutoid`) carries the bar code; an
// empty bar code is never taken.
bool BarTakenByOtherUnit(const QString& bar, qint64 unitAutoid);

// Price propagation from the base unit: a unit's price is the base price
// times its factor, exactly. A base price typed in column `col` goes to
// every auxiliary slot with a unit and a factor; a factor typed in slot
// `slot` takes every column whose remembered base price is not 0.
void PropagateBasePrice(GoodsUnitSlots& u, int col, double basePrice);
void PropagateFactor(GoodsUnitSlots& u, int slot,
                     const std::array<double, GoodsPriceCount>& basePrices);

// Whether ledger, stock or opening-stock rows, or any bill line (unapproved
// included), name the goods.
bool GoodsInUse(const QString& goodsnum);

struct GoodsSaveRequest
{
    bool adding = true;
    qint64 autoid = 0;     // edit: the row
    QVariantMap loaded;    // edit: the row as the dialog loaded it (lower-case keys)
    bool autoCode = false; // add: take the next automatic code
    QString code;
    QString name;
    QString sortnum; // "" or "00": uncategorised
    QString sortname;
    int hstypenum = 0;
    bool isLocknumRun = false;
    bool isAutoPihao = false;
    bool isBzqRun = false;
    // spec, Minstock, Maxstock, Pinpai, candi, hw, Mrgysnum, Mrgys, Mrcknum,
    // Mrckname, Bzq, Bxq, xsStopDay, py, rem, custum1..3
    QVariantMap values;
    QByteArray photo, photo2; // empty: none
    GoodsUnitSlots units;
    bool unitsChanged = true; // edit: rewrite the unit rows
    bool sameNameAccepted = false;
};

struct GoodsSaveOutcome
{
    enum Kind { Saved, Refused, SameName, Failed };
    Kind kind = Saved;
    QString message;
    QString focus; // object name of the control the refusal concerns
    qint64 autoid = 0;
    QString code;
};

// Saves the goods row, its unit rows and the unit text in one transaction
// with its log row. Unit rows are matched by unit name and updated in place,
// so their price memory and points stay; removed units lose their row, and
// the rest are numbered 0, 1, 2 ... in slot order. A goods in use keeps its
// code, costing method, serial flag and the names and factors of its units.
// SameName is a question: ask it and save again with sameNameAccepted.
GoodsSaveOutcome SaveGoods(const GoodsSaveRequest& r);

// Deletes the goods row and its unit rows together, with the log row;
// refused while the goods is in use or when it is gone.
ActionOutcome DeleteGoods(qint64 autoid);

// The picker's list: the active goods of a category with their stock in one
// warehouse (all when `cknum` is empty) and the stock in auxiliary units,
// filtered by the find type's columns (0 code/name/initials, 1 spec,
// 2 bar code, 3 origin, 4 location).
const QStringList& GoodsFindTypes();
// Read page by page (the stock is summed only for the rows shown).
PagedQuery GoodsPickSql(const QString& cknum, const QString& sortnum, int findType,
                        const QString& find);

// The reference price list: every unit of the active goods of a category,
// filtered by code, name or initials.
SqlWithBinds GoodsPriceListSql(const QString& sortnum, const QString& find);

struct UnitPriceEdit
{
    qint64 unitAutoid = 0;
    QString bar;
    std::array<double, GoodsPriceCount> prices{};
    // Base unit only: also set the auxiliary units' prices from it.
    bool propagate = false;
};
// Writes a unit's bar code and eight prices (and, when asked, the prices of
// the goods' auxiliary units from the base prices that are not 0) in one
// transaction. Refused when another unit carries the non-empty bar code or
// the row is gone.
ActionOutcome SaveUnitPrices(const UnitPriceEdit& e);
// Whether the unit row is a base unit of a goods that has auxiliary units.
bool IsBaseWithAuxUnits(qint64 unitAutoid);

// Customer agreement prices (the customer's side of the price memory).
SqlWithBinds AgreementPriceSql(const QString& khnum, const QString& sortnum, const QString& find);
// Adds a zero price for every unit of the goods that the customer has no
// row for; returns how many were added.
int AddAgreementGoods(const QString& khnum, const QStringList& goodsnums);
// Sets the agreed price of one unit (rebate 100); with `propagate` also the
// customer's existing rows of the goods' auxiliary units (price times
// factor). Checks the right to edit agreement prices.
void SetAgreementPrice(const QString& khnum, const QString& goodsnum, const QString& units,
                       double price, bool propagate);
ActionOutcome DeleteAgreementPrice(const QString& khnum, const QString& goodsnum,
                                   const QString& units);
