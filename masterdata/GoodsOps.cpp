/*
 * Saves, checks, deletes and lists goods master data and the unit ladder kept in Z_GoodsUnits, and
 * keeps each customer's agreed prices in Oth_IOPrice. SaveGoods runs the typed checks in
 * checkGoodsInput first, outside any transaction, and fills a GoodsSavePlan. Inside one
 * transaction it then rechecks the stored row, takes the code, checks bar codes, writes the goods
 * row and rewrites its units. Refusals raised inside the transaction are thrown as GoodsRefusal,
 * which rolls it back, and are caught again as outcomes. The list builders return SQL with binds
 * in placeholder order for callers to run and page.
 */
#include "GoodsOps.h"

#include "BillTypes.h"
#include "PubState.h"
#include "SqlDialect.h"
#include "SysPub.h"
#include "Syspy.h"

#include <QHash>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// " AND <col> LIKE ?" for the category and its descendants.
void addSortFilter(SqlWithBinds& q, const QString& col, const QString& sortnum)
{
    // The root category adds no condition, so every category's goods pass.
    if (IsRootCategory(sortnum))
        return;
    // The backslash is declared as the LIKE escape character, so the pattern built from the
    // category number is matched as a prefix of the column.
    q.sql += QStringLiteral(" AND %1 %2 ? ESCAPE '\\'").arg(col, LikeOperator());
    q.binds << LikeStartsWith(sortnum.trimmed());
}

// " AND (a LIKE ? OR b LIKE ? ...)" with the text anywhere.
void addFindFilter(SqlWithBinds& q, const QStringList& cols, const QString& find)
{
    // Blank or all-space search text adds no condition at all.
    const QString text = find.trimmed();
    if (text.isEmpty())
        return;
    QStringList ors;
    // Each column gets its own placeholder and its own copy of the pattern, so the binds grow by
    // one per column in the same order as the ORs.
    for (const QString& c : cols) {
        // COALESCE makes a NULL column compare as an empty string, so the row is simply not
        // matched instead of the whole OR turning NULL.
        ors << QStringLiteral("COALESCE(%1,'') %2 ? ESCAPE '\\'").arg(c, LikeOperator());
        q.binds << LikeAnywhere(text);
    }
    q.sql += QStringLiteral(" AND (") + ors.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

// Shown when the stored row vanished or changed under the edit; it is also the goods kind's stale
// message.
const QString kSaveFailed =
    QStringLiteral("保存失败！ 该商品可能被其他用户修改或删除，请点击刷新按钮重试！");
// Shown when a goods that is in use would lose its code, costing method, serial flag or a unit's
// name or factor.
const QString kInUseLocked = QStringLiteral(
    "该商品已被使用，不能修改商品编码、计价方式、序列号管理及已有计量单位的名称和换算率！");
const QString kPriceRowGone =
    QStringLiteral("所选商品价格资料被其他用户删除，无法修改，请重新选择！");

// Raised inside a transaction to roll it back with a refusal.
struct GoodsRefusal
{
    // Which outcome the caller reports, either Refused or Failed as raised in this file.
    GoodsSaveOutcome::Kind kind;
    QString message;
    // Field name the dialog should focus; left empty when no field is to blame.
    QString focus;
};

bool same(double a, double b)
{
    // Absolute tolerance of 1e-9, so unit factors such as 1 and 1.0000000001 count as equal.
    return std::abs(a - b) < 1e-9;
}

QVariant photoValue(const QByteArray& bytes)
{
    // An empty photo binds a typed null QByteArray, so the column gets NULL rather than an empty
    // blob.
    return bytes.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(bytes);
}

// Rewrites the unit rows of a goods from the slots: rows are matched by unit
// name and updated in place (their price memory and points stay), new units
// are inserted, and units no longer in the slots are deleted. The ladder is
// numbered 0, 1, 2 ... in slot order, empty slots closing up.
void writeUnits(qint64 goodsId, const QString& code, const GoodsUnitSlots& ladder)
{
    // Every number becomes negative this way (0 becomes -1, 2 becomes -3), so no old row can
    // collide with a new number 0..3 while rows are renumbered.
    const QSqlDatabase db = MainDb();
    // Park the old numbers out of the way of the unique (goods, number) key.
    MustExec(
        db, QStringLiteral("UPDATE Z_GoodsUnits SET Unitstypenum=-1-Unitstypenum WHERE Goodsnum=?"),
        {code});
    // Existing rows are keyed by their trimmed, lower-cased unit name, so a match ignores letter
    // case and spaces. The current Autoid is kept for each.
    QHash<QString, qint64> existing;
    {
        QSqlQuery q = RunQuery(
            db, QStringLiteral("SELECT Autoid, Units FROM Z_GoodsUnits WHERE Goodsnum=?"), {code});
        while (q.next())
            existing.insert(q.value(1).toString().trimmed().toLower(), q.value(0).toLongLong());
    }
    // The order of these columns is the order of the binds built below; the price columns follow
    // in GoodsPriceCols order.
    QStringList cols{QStringLiteral("GoodsId"),      QStringLiteral("Goodsnum"),
                     QStringLiteral("Unitstypenum"), QStringLiteral("Unitstype"),
                     QStringLiteral("Units"),        QStringLiteral("Fzsf"),
                     QStringLiteral("Bar")};
    cols << GoodsPriceCols();
    QStringList sets, marks;
    for (const QString& c : cols) {
        sets << c + QStringLiteral("=?");
        marks << QStringLiteral("?");
    }
    // The update reuses the insert's column list and appends Autoid as the last bind for the
    // WHERE.
    const QString update = QStringLiteral("UPDATE Z_GoodsUnits SET %1 WHERE Autoid=?")
                               .arg(sets.join(QLatin1Char(',')));
    const QString insert = QStringLiteral("INSERT INTO Z_GoodsUnits (%1) VALUES (%2)")
                               .arg(cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    // n is the ladder number. It counts only filled slots, so slots {"pcs", "", "box"} store pcs
    // as 0 and box as 1.
    int n = 0;
    for (const GoodsUnit& u : ladder) {
        const QString units = u.units.trimmed();
        if (units.isEmpty())
            continue;
        // The base unit always gets factor 1.0 whatever its slot holds.
        Binds b{goodsId, code, n, UnitsTypeName(n), units, n == 0 ? 1.0 : u.fzsf, u.bar.trimmed()};
        for (double p : u.prices)
            b << p;
        // The slot's unit is trimmed but not lower-cased yet, so it is lower-cased here to hit the
        // key built above.
        const auto it = existing.find(units.toLower());
        if (it != existing.end()) {
            b << it.value();
            MustExec(db, update, b);
            // A matched row is removed from the map, so two slots with the same name match the row
            // only once and the second is inserted.
            existing.erase(it);
        } else {
            MustExec(db, insert, b);
        }
        ++n;
    }
    // Rows still parked at a negative number were neither matched nor renumbered, which means
    // their unit left the slots.
    MustExec(db, QStringLiteral("DELETE FROM Z_GoodsUnits WHERE Goodsnum=? AND Unitstypenum<0"),
             {code});
}

} // namespace

const MasterKind& GoodsKind()
{
    // Built once on first call and shared by every caller afterwards.
    static const MasterKind k = [] {
        MasterKind m;
        m.table = QStringLiteral("Z_Goods");
        m.codeCol = QStringLiteral("Goodsnum");
        m.nameCol = QStringLiteral("Goodsname");
        m.sortCol = QStringLiteral("GoodsSortnum");
        m.sortNameCol = QStringLiteral("Goodssortname");
        // The same two letters are the sort module and the automatic code prefix, which
        // recheckStoredGoods and takeGoodsCode use.
        m.sortMod = QStringLiteral("GS");
        m.prefix = QStringLiteral("GS");
        m.modName = QStringLiteral("商品资料");
        m.noun = QStringLiteral("商品");
        m.msgNoCode = QStringLiteral("必须录入商品编码！");
        m.msgNoName = QStringLiteral("必须录入商品名称！");
        m.msgCodeTaken = QStringLiteral("商品编号与其他商品重复，请重新输入！");
        m.msgSameName = QStringLiteral("资料中已存在同名的商品名称，是否继续保存？");
        m.msgStale = kSaveFailed;
        // The %1 placeholder is left for the caller to fill with the goods' name.
        m.msgGone = QStringLiteral("所选商品：“%1”已被其他用户删除或修改！\r\r"
                                   "请点击：“刷新”按钮后重新选择！");
        m.msgInUse = QStringLiteral("该商品数据已被使用，无法删除！可通过禁用方式，使其不再显示！");
        // A stale stop or enable reuses the deleted-or-changed message.
        m.msgStopStale = m.msgGone;
        m.msgCatChildren =
            QStringLiteral("该类别中包含有下级类别，必须删除所有下级类别后才能删除该类别！");
        m.msgCatRecords =
            QStringLiteral("该类别中包含商品信息，必须删除所有包含的商品信息后才能删除！");
        return m;
    }();
    return k;
}

const QStringList& GoodsPriceCols()
{
    // The order here is the order of each unit's prices array and of the titles below, and every
    // price column list in this file uses it.
    static const QStringList c{"JhPrice", "xsPrice",  "PfPrice",  "VipPrice",
                               "WtPrice", "OnePrice", "TwoPrice", "TrePrice"};
    return c;
}

const QStringList& GoodsPriceTitles()
{
    static const QStringList t{"进货参考价", "销售参考价", "批发参考价", "会员客户价",
                               "委托销售价", "一级客户价", "二级客户价", "三级客户价"};
    return t;
}

const QStringList& GoodsCostMethods()
{
    // Index 0 and index 1 are the two costing methods that checkGoodsInput accepts for a new or
    // changed method.
    static const QStringList m{"移动加权平均法", "分批计价法"};
    return m;
}

QString GoodsCostMethodName(int hstypenum)
{
    // Method 2 has a name but is not in the offered list, so only a goods already stored with it
    // keeps it.
    if (hstypenum == 2)
        return QStringLiteral("先进先出法");
    // QStringList::value returns an empty string for any other number, negative ones included.
    return GoodsCostMethods().value(hstypenum);
}

QString UnitsTypeName(int typenum)
{
    // Slot 0 gets the base-unit name; n of 1 or more gets the auxiliary name with n appended, as
    // in "辅助单位2".
    return typenum == 0 ? QStringLiteral("基本单位") : QStringLiteral("辅助单位%1").arg(typenum);
}

GoodsUnitSlots ReadGoodsUnits(const QString& goodsnum)
{
    GoodsUnitSlots ladder;
    QStringList cols{QStringLiteral("Unitstypenum"), QStringLiteral("Units"),
                     QStringLiteral("Fzsf"), QStringLiteral("Bar")};
    cols << GoodsPriceCols();
    QSqlQuery q = RunQuery(MainDb(),
                           QStringLiteral("SELECT %1 FROM Z_GoodsUnits WHERE Goodsnum=? "
                                          "ORDER BY Unitstypenum")
                               .arg(cols.join(QLatin1Char(','))),
                           {goodsnum.trimmed()});
    // Rows fill the slot matching their ladder number, so a goods with no unit row leaves every
    // slot empty.
    while (q.next()) {
        const int n = q.value(0).toInt();
        // Numbers outside 0..3, such as rows still parked at a negative number, are ignored.
        if (n < 0 || n > 3)
            continue;
        GoodsUnit& u = ladder[size_t(n)];
        u.units = q.value(1).toString().trimmed();
        u.fzsf = q.value(2).toDouble();
        u.bar = q.value(3).toString().trimmed();
        // The price columns follow the four fixed columns, so price i is at result column 4 + i.
        for (int i = 0; i < GoodsPriceCount; ++i)
            u.prices[size_t(i)] = q.value(4 + i).toDouble();
    }
    return ladder;
}

QString CheckGoodsUnits(const GoodsUnitSlots& u, int* slot)
{
    // Every refusal goes through here so the offending slot is reported whenever the caller passed
    // a pointer.
    auto fail = [slot](int n, const QString& text) {
        if (slot)
            *slot = n;
        return text;
    };
    // An empty string return means the ladder is acceptable; a base unit is always required.
    const QString base = u[0].units.trimmed();
    if (base.isEmpty())
        return fail(0, QStringLiteral("必须选择一个基本计量单位！"));
    for (int n = 1; n < 4; ++n) {
        const GoodsUnit& a = u[size_t(n)];
        const QString units = a.units.trimmed();
        const QString head = QStringLiteral("辅助单位%1").arg(n);
        // Empty auxiliary slots are skipped, so gaps between filled slots are allowed.
        if (units.isEmpty())
            continue;
        if (units.compare(base, Qt::CaseInsensitive) == 0)
            return fail(n, head + QStringLiteral("的计量单位不能与基本单位相同！"));
        // Only earlier slots are compared, so the later slot of a duplicate pair is the one
        // reported.
        for (int m = 1; m < n; ++m)
            if (units.compare(u[size_t(m)].units.trimmed(), Qt::CaseInsensitive) == 0)
                return fail(n, QStringLiteral("所选计量单位已存在！"));
        // A factor equal to 1 is refused before the sign check, so a factor of 1 gets the "same as
        // base" message and never the "not positive" one.
        if (same(a.fzsf, 1))
            return fail(n, head + QStringLiteral("的换算率不能与基本单位换算率相同！"));
        if (a.fzsf <= 0)
            return fail(n, head + QStringLiteral("的换算率不能小于等于0同时不能为空！"));
        const QString bar = a.bar.trimmed();
        if (bar.isEmpty())
            continue;
        // The bar code is compared with the base and with the earlier filled slots; slots with an
        // empty unit name are ignored even if they carry a bar code.
        for (int m = 0; m < n; ++m) {
            const GoodsUnit& b = u[size_t(m)];
            if (b.units.trimmed().isEmpty() || b.bar.trimmed() != bar)
                continue;
            return fail(n, m == 0 ? head + QStringLiteral("的条形码与基本单位重复，条形码禁止重复，"
                                                          "请重新录入！")
                                  : head + QStringLiteral("的条形码与辅助单位%1的条码重复，"
                                                          "条形码禁止重复，请重新录入！")
                                               .arg(m));
        }
    }
    return {};
}

bool BarTakenByOtherGoods(const QString& bar, const QString& goodsnum)
{
    const QString b = bar.trimmed();
    // An empty bar code never counts as taken, so many units may go without one.
    if (b.isEmpty())
        return false;
    // Units of the named goods itself are excluded, so a bar already used by one of its own units
    // passes this check.
    return ScalarOn(
               MainDb(),
               QStringLiteral("SELECT 1 FROM Z_GoodsUnits WHERE Bar=? AND Goodsnum<>? LIMIT 1"),
               {b, goodsnum.trimmed()})
        .isValid();
}

bool BarTakenByOtherUnit(const QString& bar, qint64 unitAutoid)
{
    const QString b = bar.trimmed();
    if (b.isEmpty())
        return false;
    // Only the unit row itself is excluded, so another unit of the same goods with this bar code
    // also counts.
    return ScalarOn(MainDb(),
                    QStringLiteral("SELECT 1 FROM Z_GoodsUnits WHERE Bar=? AND Autoid<>? LIMIT 1"),
                    {b, unitAutoid})
        .isValid();
}

void PropagateBasePrice(GoodsUnitSlots& u, int col, double basePrice)
{
    // An out-of-range column is ignored with no change.
    if (col < 0 || col >= GoodsPriceCount)
        return;
    u[0].prices[size_t(col)] = basePrice;
    // Example: with factor 12 and base price 2.5 the auxiliary price becomes 30. Empty slots and
    // slots with a zero factor keep their price.
    for (size_t n = 1; n < u.size(); ++n)
        if (!u[n].units.trimmed().isEmpty() && u[n].fzsf != 0)
            u[n].prices[size_t(col)] = u[n].fzsf * basePrice;
}

void PropagateFactor(GoodsUnitSlots& u, int slot,
                     const std::array<double, GoodsPriceCount>& basePrices)
{
    // Only auxiliary slots 1..3 are recomputed; the base slot and other numbers are ignored.
    if (slot < 1 || slot > 3)
        return;
    GoodsUnit& a = u[size_t(slot)];
    // A zero base price leaves that auxiliary price as it was, instead of zeroing it.
    for (size_t c = 0; c < basePrices.size(); ++c)
        if (basePrices[c] != 0)
            a.prices[c] = a.fzsf * basePrices[c];
}

bool GoodsInUse(const QString& goodsnum)
{
    const QString code = goodsnum.trimmed();
    // An empty code is never in use.
    if (code.isEmpty())
        return false;
    // The stock and list views, the opening stock tables and every bill line table are probed; the
    // first row found for the code ends the search.
    QStringList tables{QStringLiteral("V_Stock"), QStringLiteral("V_GoodsAllList"),
                       QStringLiteral("Oth_FirStock"), QStringLiteral("Oth_FirStockFz")};
    for (const QString& t : Engine::GoodsLineTables())
        tables << t;
    for (const QString& t : tables)
        if (ScalarOn(MainDb(), QStringLiteral("SELECT 1 FROM %1 WHERE Goodsnum=? LIMIT 1").arg(t),
                     {code})
                .isValid())
            return true;
    return false;
}

namespace {

// What the checks before the transaction settled, for the steps inside it.
struct GoodsSavePlan
{
    // Both are trimmed copies of what was typed.
    QString code, name;       // as typed, trimmed
    QString oldCode, oldName; // edit: as the dialog loaded them
    // True only when adding with automatic coding requested; an edit never takes a new automatic
    // code.
    bool autoCode = false;
    // The comparison ignores letter case, so a change in case alone does not count as a change.
    bool codeChanged = false;
    bool serial = false; // serial numbers (IsLocknumRun) under the costing method that has them
    bool bzqRun = false; // shelf life under the batch method
    // Read from the typed values; checkGoodsInput refuses a minimum above the maximum.
    double minStock = 0, maxStock = 0;
    // -1 when adding, so the uniqueness checks then compare against every row.
    qint64 self = -1; // the row itself, left out of the uniqueness checks
};

GoodsSaveOutcome goodsRefused(GoodsSaveOutcome::Kind kind, const QString& text,
                              const QString& focus)
{
    GoodsSaveOutcome o;
    o.kind = kind;
    o.message = text;
    o.focus = focus;
    return o;
}

bool goodsCodeTaken(const QString& code, qint64 self)
{
    // Any other row with this code counts; self is excluded so an edit does not find itself.
    return ScalarOn(MainDb(),
                    QStringLiteral("SELECT Autoid FROM Z_Goods WHERE Goodsnum=? AND Autoid<>?"),
                    {code, self})
        .isValid();
}

// The checks of the typed dialog, before any transaction: a refusal (or the
// same-name question), or nothing when the save may go on.
std::optional<GoodsSaveOutcome> checkGoodsInput(const GoodsSaveRequest& r, GoodsSavePlan& p)
{
    auto refuse = [](const QString& text, const char* focus) {
        return goodsRefused(GoodsSaveOutcome::Refused, text, QLatin1String(focus));
    };
    // The steps run in order and the first failure wins: code and name, code uniqueness, same
    // name, stock limits, units, costing method, serial rule.
    const MasterKind& k = GoodsKind();
    p.code = r.code.trimmed();
    p.name = r.name.trimmed();
    p.autoCode = r.adding && r.autoCode;
    if (!p.autoCode && p.code.isEmpty())
        return refuse(k.msgNoCode, "Goodsnum");
    if (p.name.isEmpty())
        return refuse(k.msgNoName, "Goodsname");
    if (!r.adding) {
        // On edit the old code and name come from the row as loaded into the dialog, not from the
        // database now; recheckStoredGoods compares them with the stored row later.
        p.oldCode = r.loaded.value(QStringLiteral("goodsnum")).toString().trimmed();
        p.oldName = r.loaded.value(QStringLiteral("goodsname")).toString().trimmed();
    }
    // Because case is ignored, a code typed only in another case is not written back, since
    // updateGoods sets Goodsnum only when it changed.
    p.codeChanged = !r.adding && p.code.compare(p.oldCode, Qt::CaseInsensitive) != 0;
    p.self = r.adding ? -1 : r.autoid;
    // Uniqueness is probed only for a typed new code or a changed one; takeGoodsCode probes again
    // inside the transaction.
    if (((r.adding && !p.autoCode) || p.codeChanged) && goodsCodeTaken(p.code, p.self))
        return refuse(k.msgCodeTaken, "Goodsnum");
    // Returned as a SameName outcome rather than a refusal; the caller can ask the user and send
    // the request again with sameNameAccepted set to skip this probe.
    if ((r.adding || p.name != p.oldName) && !r.sameNameAccepted &&
        ScalarOn(MainDb(),
                 QStringLiteral("SELECT Autoid FROM Z_Goods WHERE Goodsname=? AND Autoid<>?"),
                 {p.name, p.self})
            .isValid())
        return goodsRefused(GoodsSaveOutcome::SameName, k.msgSameName, QStringLiteral("Goodsname"));
    p.minStock = r.values.value(QStringLiteral("Minstock")).toDouble();
    p.maxStock = r.values.value(QStringLiteral("Maxstock")).toDouble();
    // Equal limits are allowed, and both read as 0 when absent.
    if (p.minStock > p.maxStock)
        return refuse(QStringLiteral("最高库存数量不能低于最低库存数量"), "Maxstock");
    if (const QString m = CheckGoodsUnits(r.units); !m.isEmpty())
        return refuse(m, "DBGridEh1");

    // The costing method: the two the cost walks support, or a stored
    // method kept as it is.
    const int storedMethod = r.loaded.value(QStringLiteral("hstypenum")).toInt();
    // A new goods, or an edit that changes the method, must use method 0 or 1. Anything else
    // throws invalid_argument, which is not a GoodsRefusal and so leaves SaveGoods uncaught.
    if (r.hstypenum != 0 && r.hstypenum != 1 && (r.adding || r.hstypenum != storedMethod))
        throw std::invalid_argument("SaveGoods: costing method not offered");
    // The serial flag is kept only under method 0; under any other method it is stored as off.
    p.serial = r.isLocknumRun && r.hstypenum == 0;
    // Slot 0 is skipped, so only filled auxiliary slots count.
    const bool hasAux = std::any_of(r.units.begin() + 1, r.units.end(), [](const GoodsUnit& u) {
        return !u.units.trimmed().isEmpty();
    });
    if (p.serial && hasAux)
        return refuse(QStringLiteral("商品按照序列号管理时不能使用辅助单位！"), "DBGridEh1");
    // Shelf life is kept only under method 1; goodsColumns then also zeroes Bzq when this is off.
    p.bzqRun = r.isBzqRun && r.hstypenum == 1;
    return std::nullopt;
}

// Inside the transaction: the goods as stored now may still be changed as
// asked. Another user may have changed or deleted it, and a goods in use
// keeps its code, costing method, serial flag and its units.
void recheckStoredGoods(const GoodsSaveRequest& r, const GoodsSavePlan& p)
{
    // Read inside the transaction, so this sees the row as stored now and not as the dialog loaded
    // it.
    const QVariantMap now = ReadMasterRow(GoodsKind(), r.autoid);
    if (now.isEmpty())
        throw GoodsRefusal{GoodsSaveOutcome::Failed, kSaveFailed, {}};
    const QString nowCode = now.value(QStringLiteral("goodsnum")).toString().trimmed();
    // A stored code that differs from the loaded one means another user renamed the goods, so the
    // save fails as stale.
    if (nowCode.compare(p.oldCode, Qt::CaseInsensitive) != 0)
        throw GoodsRefusal{GoodsSaveOutcome::Failed, kSaveFailed, {}};
    if (GoodsInUse(p.oldCode)) {
        // A changed code, costing method or serial flag locks the save on its own; the unit checks
        // below can only add to it.
        bool locked = p.codeChanged ||
                      r.hstypenum != now.value(QStringLiteral("hstypenum")).toInt() ||
                      p.serial != now.value(QStringLiteral("islocknumrun")).toBool();
        // Its units keep their names and factors.
        const GoodsUnitSlots stored = ReadGoodsUnits(p.oldCode);
        // ReadGoodsUnits already trimmed the stored names, so only the request's names are trimmed
        // in the compare.
        for (const GoodsUnit& s : stored) {
            if (s.units.isEmpty())
                continue;
            // A stored unit is kept when any slot carries its name with the same factor. The match
            // may be in another slot, and for slot 0 the factor is not compared.
            const bool kept = std::any_of(r.units.begin(), r.units.end(), [&](const GoodsUnit& u) {
                return u.units.trimmed().compare(s.units, Qt::CaseInsensitive) == 0 &&
                       (same(u.fzsf, s.fzsf) || (&u == &r.units[0]));
            });
            locked = locked || !kept;
        }
        // The base unit stays the base unit.
        if (stored[0].units.compare(r.units[0].units.trimmed(), Qt::CaseInsensitive) != 0)
            locked = true;
        if (locked)
            throw GoodsRefusal{GoodsSaveOutcome::Refused, kInUseLocked, QStringLiteral("Goodsnum")};
    }
    // A code that starts with the automatic prefix may not be changed, whether or not the goods is
    // in use.
    if (p.codeChanged && p.oldCode.startsWith(QLatin1String("GS"), Qt::CaseInsensitive))
        throw GoodsRefusal{GoodsSaveOutcome::Refused, kInUseLocked, QStringLiteral("Goodsnum")};
}

// The code the goods gets: the next automatic one, or the typed one while
// no other goods has taken it meanwhile.
QString takeGoodsCode(const GoodsSaveRequest& r, const GoodsSavePlan& p)
{
    // The automatic code is taken inside the transaction, so the typed code and the earlier probe
    // play no part.
    if (p.autoCode)
        return NewZlCode(QStringLiteral("Z_Goods"), QStringLiteral("Goodsnum"),
                         QStringLiteral("GS"));
    // The typed code is probed again here because another user may have taken it since
    // checkGoodsInput.
    if ((r.adding || p.codeChanged) && goodsCodeTaken(p.code, p.self))
        throw GoodsRefusal{GoodsSaveOutcome::Refused, GoodsKind().msgCodeTaken,
                           QStringLiteral("Goodsnum")};
    return p.code;
}

// A bar code that a unit of another goods carries.
void checkUnitBars(const GoodsUnitSlots& units, const QString& owner)
{
    // The slot index n, not the renumbered ladder number, names the unit in the message.
    for (size_t n = 0; n < units.size(); ++n) {
        const GoodsUnit& u = units[n];
        // On edit the owner is the old code, since the unit rows still carry it until updateGoods
        // renames them.
        if (!u.units.trimmed().isEmpty() && BarTakenByOtherGoods(u.bar, owner))
            throw GoodsRefusal{GoodsSaveOutcome::Refused,
                               UnitsTypeName(int(n)) + QStringLiteral("条形码与其他商品条码重复！"),
                               QStringLiteral("DBGridEh1")};
    }
}

struct ColumnValues
{
    QStringList cols;
    Binds binds;
};

// The goods row's columns and values that an add and an edit both write.
ColumnValues goodsColumns(const GoodsSaveRequest& r, const GoodsSavePlan& p)
{
    // The root category is stored as "00" under a fixed unfiled name, and so is a category sent
    // with no name.
    const QString sortnum = IsRootCategory(r.sortnum) ? QStringLiteral("00") : r.sortnum.trimmed();
    const QString sortname = IsRootCategory(r.sortnum) || r.sortname.trimmed().isEmpty()
                                 ? QStringLiteral("未分类")
                                 : r.sortname.trimmed();
    auto v = [&r](const char* c) { return r.values.value(QLatin1String(c)); };
    auto text = [&v](const char* c) { return v(c).toString(); };
    auto whole = [&v](const char* c) { return v(c).toInt(); };
    ColumnValues cv;
    // The 27 columns here pair one by one with the 27 binds below; an entry added to one list must
    // go to the other at the same place.
    cv.cols = QStringList{"Goodsname",   "spec",     "GoodsSortnum", "Goodssortname", "Units",
                          "Bar",         "Minstock", "Maxstock",     "Pinpai",        "candi",
                          "hw",          "Mrgysnum", "Mrgys",        "Mrcknum",       "Mrckname",
                          "IsAutoPihao", "IsBzqRun", "Bzq",          "Bxq",           "xsStopDay",
                          "Py",          "rem",      "custum1",      "custum2",       "custum3",
                          "Photo",       "Photo2"};
    // A "py" value in the request wins, cut to 255 characters. Without one, the code is computed
    // from the trimmed name.
    const QString py = v("py").isValid() ? text("py").left(255) : RecordPy(PyName::Thing, p.name);
    cv.binds = Binds{p.name,
                     text("spec").trimmed(),
                     sortnum,
                     sortname,
                     r.units[0].units.trimmed(),
                     r.units[0].bar.trimmed(),
                     p.minStock,
                     p.maxStock,
                     text("Pinpai").trimmed(),
                     text("candi").trimmed(),
                     text("hw").trimmed(),
                     text("Mrgysnum").trimmed(),
                     text("Mrgys").trimmed(),
                     text("Mrcknum").trimmed(),
                     text("Mrckname").trimmed(),
                     r.isAutoPihao && r.hstypenum == 1 ? 1 : 0,
                     p.bzqRun ? 1 : 0,
                     p.bzqRun ? whole("Bzq") : 0,
                     whole("Bxq"),
                     whole("xsStopDay"),
                     py,
                     text("rem"),
                     text("custum1"),
                     text("custum2"),
                     text("custum3"),
                     photoValue(r.photo),
                     photoValue(r.photo2)};
    // The costing columns go last, and the serial flag is stored only as p.serial allows.
    cv.cols << QStringLiteral("Hstypenum") << QStringLiteral("Hstype")
            << QStringLiteral("IsLocknumRun");
    cv.binds << r.hstypenum << GoodsCostMethodName(r.hstypenum) << (p.serial ? 1 : 0);
    return cv;
}

// A new goods row; its Autoid.
qint64 insertGoods(ColumnValues cv, const QString& code)
{
    // cv is taken by value, so these appended columns do not touch the caller's copy.
    cv.cols << QStringLiteral("Goodsnum") << QStringLiteral("Createdate")
            << QStringLiteral("Username") << QStringLiteral("Isstop") << QStringLiteral("Sel")
            << QStringLiteral("fzunits");
    // fzunits starts empty; storeGoodsUnits fills it once the unit rows exist.
    cv.binds << code << GetServerTimeOn(MainDb()) << PubState.Username << 0 << 0 << QString();
    QStringList marks;
    for (int i = 0; i < cv.cols.size(); ++i)
        marks << QStringLiteral("?");
    MustExec(MainDb(),
             QStringLiteral("INSERT INTO Z_Goods (%1) VALUES (%2)")
                 .arg(cv.cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
             cv.binds);
    // The Autoid is found by code, which takeGoodsCode made sure no other goods holds.
    return ScalarOn(MainDb(), QStringLiteral("SELECT Autoid FROM Z_Goods WHERE Goodsnum=?"), {code})
        .toLongLong();
}

// The goods row as edited; a changed code is carried to the goods' own rows.
void updateGoods(ColumnValues cv, qint64 autoid, const GoodsSavePlan& p, const QString& code)
{
    // Goodsnum is set only when the code changed.
    if (p.codeChanged) {
        cv.cols << QStringLiteral("Goodsnum");
        cv.binds << code;
    }
    QStringList sets;
    for (const QString& c : cv.cols)
        sets << c + QStringLiteral("=?");
    // Autoid is bound last, for the WHERE.
    cv.binds << autoid;
    // Any count other than one row means the row vanished meanwhile, and the save fails as stale.
    if (MustExec(
            MainDb(),
            QStringLiteral("UPDATE Z_Goods SET %1 WHERE Autoid=?").arg(sets.join(QLatin1Char(','))),
            cv.binds) != 1)
        throw GoodsRefusal{GoodsSaveOutcome::Failed, kSaveFailed, {}};
    // The goods' unit rows and price rows follow the renamed code, so they are not left under the
    // old one.
    if (p.codeChanged) {
        MustExec(MainDb(), QStringLiteral("UPDATE Z_GoodsUnits SET Goodsnum=? WHERE Goodsnum=?"),
                 {code, p.oldCode});
        MustExec(MainDb(), QStringLiteral("UPDATE Oth_IOPrice SET Goodsnum=? WHERE Goodsnum=?"),
                 {code, p.oldCode});
    }
}

// The unit rows (rewritten when they changed, else tied to the row) and
// the goods' text of its other units.
void storeGoodsUnits(const GoodsSaveRequest& r, qint64 autoid, const QString& code)
{
    // Unchanged units on edit are not rewritten; their rows only get GoodsId set, which keeps
    // their Autoids and price memory.
    if (r.adding || r.unitsChanged)
        writeUnits(autoid, code, r.units);
    else
        MustExec(MainDb(), QStringLiteral("UPDATE Z_GoodsUnits SET GoodsId=? WHERE Goodsnum=?"),
                 {autoid, code});
    // The text is produced by the database function from the code and stored on the goods row.
    const QVariant fz = ScalarOn(MainDb(), QStringLiteral("SELECT Fn_GetFzUnits(?)"), {code});
    MustExec(MainDb(), QStringLiteral("UPDATE Z_Goods SET fzunits=? WHERE Autoid=?"),
             {fz.toString(), autoid});
}

} // namespace

GoodsSaveOutcome SaveGoods(const GoodsSaveRequest& r)
{
    GoodsSavePlan plan;
    // The typed checks run before any transaction, so a refusal or the same-name question touches
    // no row.
    if (std::optional<GoodsSaveOutcome> refused = checkGoodsInput(r, plan))
        return *refused;
    const QString& modName = GoodsKind().modName;
    GoodsSaveOutcome out;
    try {
        RunInTransaction(MainDb(), [&] {
            // The outcome starts empty each time the body runs.
            out = GoodsSaveOutcome{};
            if (!r.adding)
                recheckStoredGoods(r, plan);
            const QString code = takeGoodsCode(r, plan);
            // The bar check comes before any write, so a clash leaves the goods and unit rows as
            // they were.
            checkUnitBars(r.units, r.adding ? code : plan.oldCode);
            const ColumnValues cv = goodsColumns(r, plan);
            qint64 autoid = r.autoid;
            if (r.adding)
                autoid = insertGoods(cv, code);
            else
                updateGoods(cv, r.autoid, plan, code);
            storeGoodsUnits(r, autoid, code);
            if (r.adding)
                WriteLog(1, modName, QStringLiteral("新增"),
                         QStringLiteral("新增商品：") + plan.name);
            else
                WriteLog(1, modName, QStringLiteral("编辑"), QStringLiteral("商品：") + plan.name);
            out.autoid = autoid;
            out.code = code;
        });
    } catch (const GoodsRefusal& f) {
        return goodsRefused(f.kind, f.message, f.focus);
    }
    return out;
}

ActionOutcome DeleteGoods(qint64 autoid)
{
    ActionOutcome out;
    const MasterKind& k = GoodsKind();
    try {
        RunInTransaction(MainDb(), [&] {
            // The row is locked for the transaction, so the in-use probe and the deletes see it
            // unchanged.
            const QVariantMap row = LockMasterRow(k, autoid);
            if (row.isEmpty())
                throw GoodsRefusal{GoodsSaveOutcome::Failed,
                                   QStringLiteral("该商品数据之前已被其他用户修改或删除！\r\r"
                                                  "请点击：“刷新”按钮后重新选择！"),
                                   {}};
            const QString code = row.value(QStringLiteral("goodsnum")).toString().trimmed();
            const QString name = row.value(QStringLiteral("goodsname")).toString().trimmed();
            // A goods found in any stock view, opening stock table or bill line table is refused
            // and must be stopped instead.
            if (GoodsInUse(code))
                throw GoodsRefusal{GoodsSaveOutcome::Refused, k.msgInUse, {}};
            // The unit rows go first, then the goods row, both by code taken from the locked row.
            MustExec(MainDb(), QStringLiteral("DELETE FROM Z_GoodsUnits WHERE Goodsnum=?"), {code});
            MustExec(MainDb(), QStringLiteral("DELETE FROM Z_Goods WHERE Autoid=?"), {autoid});
            WriteLog(1, k.modName, QStringLiteral("删除"), QStringLiteral("删除商品：") + name);
        });
        // Reached only after the transaction ended without a refusal.
        out.done = true;
    } catch (const GoodsRefusal& f) {
        // Only the message of the refusal is reported; its kind and focus are dropped.
        out.message = f.message;
    }
    return out;
}

const QStringList& GoodsFindTypes()
{
    // The index of each entry selects the matching column group in GoodsPickSql's findCols.
    static const QStringList t{"按编码/名称/助记码", "按规格型号", "按条形码", "按产地", "按货位"};
    return t;
}

PagedQuery GoodsPickSql(const QString& cknum, const QString& sortnum, int findType,
                        const QString& find)
{
    // Each group is searched with ORs over its columns, in the same order as GoodsFindTypes.
    static const std::vector<QStringList> findCols{
        {"g.Goodsnum", "g.Py", "g.Goodsname"}, {"g.spec"}, {"g.Bar"}, {"g.candi"}, {"g.hw"}};
    // Stopped goods are never listed.
    SqlWithBinds where{QStringLiteral(" FROM Z_Goods g WHERE g.Isstop=0"), {}};
    addSortFilter(where, QStringLiteral("g.GoodsSortnum"), sortnum);
    // Out-of-range search types are clamped, so -1 searches group 0 and 9 searches the last one.
    addFindFilter(where, findCols.at(size_t(qBound(0, findType, int(findCols.size()) - 1))), find);

    // The goods are cut into pages first, in code order through the code's
    // index; the stock and the auxiliary quantity are then computed for the
    // rows of the page alone, so the list opens at once however many goods
    // and stock rows there are.
    QString stock = QStringLiteral("(SELECT SUM(s.Quantity) FROM V_Stock s WHERE "
                                   "s.Goodsnum=g.Goodsnum");
    Binds stockBinds;
    // A blank store number sums the stock of every store.
    if (!cknum.trimmed().isEmpty()) {
        stock += QStringLiteral(" AND s.Cknum=?");
        stockBinds << cknum.trimmed();
    }
    stock += QLatin1Char(')');
    PagedQuery q;
    // Photos stay out: a picker never shows them.
    q.sql = QStringLiteral(
                "SELECT g.*, ROUND(COALESCE(%1, 0), ?) AS Quantity,"
                " Fn_GetFzQuan(g.Goodsnum, COALESCE(%1, 0)) AS FzQuan FROM ("
                "SELECT g.Autoid, g.Sel, g.Goodsnum, g.Goodsname, g.spec, g.GoodsSortnum,"
                " g.Goodssortname AS GoodsSortname, g.Units, g.Bar, g.fzunits AS Fzunits,"
                " g.Hstypenum, g.Hstype, g.Pinpai, g.candi, g.hw, g.rem, g.Minstock, g.Maxstock,"
                " g.Mrgysnum, g.Mrgys, g.Mrcknum, g.Mrckname, g.IsLocknumRun, g.IsAutoPihao,"
                " g.IsBzqRun, g.Bzq, g.Bxq, g.xsStopDay, g.Py, g.custum1, g.custum2, g.custum3,"
                " g.Createdate, g.Username, g.Isstop%2 ORDER BY g.Goodsnum LIMIT ? OFFSET ?) g"
                " ORDER BY g.Goodsnum")
                .arg(stock, where.sql);
    // Binds follow placeholder order: stock, rounding digits, stock again, then the filters; the
    // LIMIT and OFFSET placeholders come after these.
    q.before << stockBinds << PubState.QuanDian << stockBinds << where.binds;
    // The count reuses only the FROM and WHERE part and its binds, with no stock subquery or
    // paging.
    q.countSql = QStringLiteral("SELECT COUNT(*)") + where.sql;
    q.countBinds = where.binds;
    return q;
}

SqlWithBinds GoodsPriceListSql(const QString& sortnum, const QString& find)
{
    SqlWithBinds q;
    // One row for each unit of each goods not stopped, joined to the goods by code.
    q.sql = QStringLiteral(
        "SELECT u.Autoid, u.Goodsnum, u.Units, u.Unitstypenum, u.Unitstype, u.Fzsf, u.Bar,"
        " u.JhPrice, u.xsPrice, u.PfPrice, u.VipPrice, u.WtPrice, u.OnePrice, u.TwoPrice,"
        " u.TrePrice, g.Goodsname, g.GoodsSortnum, g.Goodssortname AS GoodsSortname, g.spec AS"
        " Spec, g.Hstypenum AS HsTypenum, g.Hstype AS HsType, g.Pinpai AS PinPai, g.candi AS"
        " Candi, g.hw AS Hw, g.xsStopDay AS xsStopday, g.Bzq, g.Bxq, g.rem AS Rem, g.Py"
        " FROM Z_GoodsUnits u JOIN Z_Goods g ON g.Goodsnum=u.Goodsnum WHERE g.Isstop=0");
    addSortFilter(q, QStringLiteral("g.GoodsSortnum"), sortnum);
    addFindFilter(
        q, {QStringLiteral("g.Goodsnum"), QStringLiteral("g.Goodsname"), QStringLiteral("g.Py")},
        find);
    // Units of one goods stay together, base unit first.
    q.sql += QStringLiteral(" ORDER BY u.Goodsnum, u.Unitstypenum");
    return q;
}

bool IsBaseWithAuxUnits(qint64 unitAutoid)
{
    // True only when this row is a base unit (number 0) and the same goods has a unit numbered
    // above 0.
    return ScalarOn(MainDb(),
                    QStringLiteral("SELECT 1 FROM Z_GoodsUnits b JOIN Z_GoodsUnits a ON"
                                   " a.Goodsnum=b.Goodsnum AND a.Unitstypenum>0"
                                   " WHERE b.Autoid=? AND b.Unitstypenum=0 LIMIT 1"),
                    {unitAutoid})
        .isValid();
}

ActionOutcome SaveUnitPrices(const UnitPriceEdit& e)
{
    ActionOutcome out;
    try {
        RunInTransaction(MainDb(), [&] {
            QSqlQuery q = RunQuery(MainDb(),
                                   QStringLiteral("SELECT Goodsnum, Unitstypenum, Bar FROM"
                                                  " Z_GoodsUnits WHERE Autoid=?"),
                                   {e.unitAutoid});
            // A unit row deleted meanwhile fails the save.
            if (!q.next())
                throw GoodsRefusal{GoodsSaveOutcome::Failed, kPriceRowGone, {}};
            const QString goods = q.value(0).toString().trimmed();
            const int typenum = q.value(1).toInt();
            const QString bar = e.bar.trimmed();
            // The bar is probed only when it changed, and then against every other unit row,
            // including this goods' own auxiliary units.
            if (bar != q.value(2).toString().trimmed() && BarTakenByOtherUnit(bar, e.unitAutoid))
                throw GoodsRefusal{GoodsSaveOutcome::Refused,
                                   QStringLiteral("条形码与其他商品条码重复，请重新录入！"),
                                   QStringLiteral("bar")};
            // The bar and all eight prices are written together on this unit's row.
            QStringList sets{QStringLiteral("Bar=?")};
            Binds b{bar};
            for (int i = 0; i < GoodsPriceCount; ++i) {
                sets << GoodsPriceCols().at(i) + QStringLiteral("=?");
                b << e.prices[size_t(i)];
            }
            b << e.unitAutoid;
            MustExec(MainDb(),
                     QStringLiteral("UPDATE Z_GoodsUnits SET %1 WHERE Autoid=?")
                         .arg(sets.join(QLatin1Char(','))),
                     b);
            // Only the base unit goes further; an auxiliary row's save ends here.
            if (typenum != 0)
                return;
            // The goods row carries the base unit's bar code.
            MustExec(MainDb(), QStringLiteral("UPDATE Z_Goods SET Bar=? WHERE Goodsnum=?"),
                     {bar, goods});
            // Without propagate, the auxiliary units keep their own prices.
            if (!e.propagate)
                return;
            QSqlQuery aux = RunQuery(MainDb(),
                                     QStringLiteral("SELECT Autoid, Fzsf FROM Z_GoodsUnits WHERE"
                                                    " Goodsnum=? AND Unitstypenum>0 ORDER BY"
                                                    " Unitstypenum"),
                                     {goods});
            // The auxiliary rows are read fully before any of them is updated.
            std::vector<std::pair<qint64, double>> rows;
            while (aux.next())
                rows.emplace_back(aux.value(0).toLongLong(), aux.value(1).toDouble());
            // Example: a base selling price of 3 with factor 10 gives 30. A zero base price leaves
            // that auxiliary price unchanged.
            for (const auto& [id, fzsf] : rows)
                for (int i = 0; i < GoodsPriceCount; ++i)
                    if (e.prices[size_t(i)] != 0)
                        MustExec(MainDb(),
                                 QStringLiteral("UPDATE Z_GoodsUnits SET %1=? WHERE Autoid=?")
                                     .arg(GoodsPriceCols().at(i)),
                                 {fzsf * e.prices[size_t(i)], id});
        });
        out.done = true;
    } catch (const GoodsRefusal& f) {
        out.message = f.message;
    }
    return out;
}

SqlWithBinds AgreementPriceSql(const QString& khnum, const QString& sortnum, const QString& find)
{
    SqlWithBinds q;
    // Rows with an empty Gysnum are the customer's agreed prices; each joins its unit row by the
    // unit name.
    q.sql = QStringLiteral(
        "SELECT p.Autoid, p.Goodsnum, p.Khnum, p.Units, p.LastOutPrice, g.Goodsname,"
        " g.GoodsSortnum, g.Goodssortname AS GoodsSortname, u.Unitstypenum, u.Unitstype, u.Fzsf,"
        " g.Py, g.spec, g.Hstype, u.Bar FROM Oth_IOPrice p"
        " JOIN Z_Goods g ON g.Goodsnum=p.Goodsnum"
        " JOIN Z_GoodsUnits u ON u.Goodsnum=p.Goodsnum AND u.Units=p.Units"
        " WHERE p.Khnum=? AND p.Gysnum=''");
    // The customer bind comes first, ahead of the category and search binds added below.
    q.binds << khnum.trimmed();
    addSortFilter(q, QStringLiteral("g.GoodsSortnum"), sortnum);
    addFindFilter(
        q, {QStringLiteral("g.Goodsnum"), QStringLiteral("g.Goodsname"), QStringLiteral("g.Py")},
        find);
    q.sql += QStringLiteral(" ORDER BY p.Goodsnum, u.Unitstypenum");
    return q;
}

int AddAgreementGoods(const QString& khnum, const QStringList& goodsnums)
{
    int added = 0;
    RunInTransaction(MainDb(), [&] {
        // The count restarts at zero each time the body runs.
        added = 0;
        for (const QString& g : goodsnums) {
            // Only units with no agreed price for this customer yet are returned, so a goods
            // listed twice is added once.
            QSqlQuery q = RunQuery(
                MainDb(),
                QStringLiteral("SELECT u.Units FROM Z_GoodsUnits u WHERE u.Goodsnum=? AND NOT "
                               "EXISTS (SELECT 1 FROM Oth_IOPrice p WHERE p.Khnum=? AND "
                               "p.Gysnum='' AND p.Goodsnum=u.Goodsnum AND p.Units=u.Units) "
                               "ORDER BY u.Unitstypenum"),
                {g.trimmed(), khnum.trimmed()});
            QStringList units;
            while (q.next())
                units << q.value(0).toString().trimmed();
            // Each new row starts at price 0.
            for (const QString& u : units) {
                // An agreed price is paid in full: its rebate is 100.
                MustExec(MainDb(),
                         QStringLiteral("INSERT INTO Oth_IOPrice (Gysnum, Khnum, Goodsnum, Units,"
                                        " LastOutPrice, LastOutRebate) VALUES ('',?,?,?,0,100)"),
                         {khnum.trimmed(), g.trimmed(), u});
                // The return counts the unit rows added, not the goods.
                ++added;
            }
        }
    });
    return added;
}

void SetAgreementPrice(const QString& khnum, const QString& goodsnum, const QString& units,
                       double price, bool propagate)
{
    // The right is checked before the transaction opens.
    CheckRight(QStringLiteral("goodspricexy"), Right::IsEdit);
    const QString set = QStringLiteral("UPDATE Oth_IOPrice SET LastOutPrice=?, LastOutRebate=100"
                                       " WHERE Khnum=? AND Gysnum='' AND Goodsnum=? AND Units=?");
    RunInTransaction(MainDb(), [&] {
        MustExec(MainDb(), set, {price, khnum.trimmed(), goodsnum.trimmed(), units.trimmed()});
        // Without propagate, only the named unit's row changes.
        if (!propagate)
            return;
        QSqlQuery q =
            RunQuery(MainDb(),
                     QStringLiteral("SELECT Units, Fzsf FROM Z_GoodsUnits WHERE "
                                    "Goodsnum=? AND Unitstypenum>0 ORDER BY Unitstypenum"),
                     {goodsnum.trimmed()});
        std::vector<std::pair<QString, double>> aux;
        while (q.next())
            aux.emplace_back(q.value(0).toString().trimmed(), q.value(1).toDouble());
        // Each auxiliary unit of the customer's goods gets price multiplied by its factor. A unit
        // with no agreed-price row matches nothing and stays absent.
        for (const auto& [u, fzsf] : aux)
            MustExec(MainDb(), set, {price * fzsf, khnum.trimmed(), goodsnum.trimmed(), u});
    });
}

ActionOutcome DeleteAgreementPrice(const QString& khnum, const QString& goodsnum,
                                   const QString& units)
{
    ActionOutcome out;
    RunInTransaction(MainDb(), [&] {
        // The delete counts as done when it removed at least one row.
        out.done = MustExec(MainDb(),
                            QStringLiteral("DELETE FROM Oth_IOPrice WHERE Khnum=? AND Gysnum=''"
                                           " AND Goodsnum=? AND Units=?"),
                            {khnum.trimmed(), goodsnum.trimmed(), units.trimmed()}) > 0;
    });
    // Nothing deleted is reported with a message.
    if (!out.done)
        out.message = QStringLiteral("无商品数据！");
    return out;
}
