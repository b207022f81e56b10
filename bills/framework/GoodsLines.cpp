// Line entry of the goods bills: what happens to a line when the operator
// leaves one of its cells, picks goods into it or changes the whole-bill
// rebate. The arithmetic is the engine's; this decides which part of it
// runs with which values.
#include "GoodsLines.h"
#include "MasterLookup.h"

#include "DataSet.h"
#include "Dialogs.h"
#include "Dm.h"
#include "Engine.h"
#include "SysPub.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The names are lower case because AcceptKey compares them against a lower-cased field name.
const char* const kNumberFields[] = {"quantity",  "price",       "unitsum",      "rebate",
                                     "rebatesum", "tax",         "taxsum",       "pdquan",
                                     "pdprice",   "pdbasicquan", "pdbasicprice", "inprice",
                                     "newprice",  "basicquan",   "basicprice"};

// The comparison is exact and case-sensitive, so callers must pass the name in lower case.
bool isNumberField(const QString& f)
{
    for (const char* n : kNumberFields)
        if (f == QLatin1String(n))
            return true;
    return false;
}

// These are the columns that EngineLines stores as trimmed text, never null; they are matched
// case-insensitively.
const QStringList kTextFields = {
    QStringLiteral("Goodsnum"),   QStringLiteral("Cknum"),    QStringLiteral("Units"),
    QStringLiteral("BasicUnits"), QStringLiteral("Batchnum"), QStringLiteral("OldbillNum"),
    QStringLiteral("Rem"),        QStringLiteral("Bar"),      QStringLiteral("Custum1"),
    QStringLiteral("Custum2"),    QStringLiteral("Custum3"),  QStringLiteral("Custum4")};

} // namespace

// The base column set of a goods line grid, with `extra` appended at the end; duplicates are not
// removed.
QStringList GoodsLineFields(const QStringList& extra)
{
    return QStringList{QStringLiteral("Goodsnum"),   QStringLiteral("Goodsname"),
                       QStringLiteral("Spec"),       QStringLiteral("Goodssortname"),
                       QStringLiteral("Units"),      QStringLiteral("BasicUnits"),
                       QStringLiteral("Fzsf"),       QStringLiteral("Bar"),
                       QStringLiteral("Hstypenum"),  QStringLiteral("Hstype"),
                       QStringLiteral("Cknum"),      QStringLiteral("Ckname"),
                       QStringLiteral("Batchnum"),   QStringLiteral("Makedate"),
                       QStringLiteral("Quantity"),   QStringLiteral("Price"),
                       QStringLiteral("Rebate"),     QStringLiteral("Rebatesum"),
                       QStringLiteral("Tax"),        QStringLiteral("Taxsum"),
                       QStringLiteral("UnitPrice"),  QStringLiteral("Unitsum"),
                       QStringLiteral("BasicQuan"),  QStringLiteral("BasicPrice"),
                       QStringLiteral("CbPrice"),    QStringLiteral("CbSum"),
                       QStringLiteral("OldbillNum"), QStringLiteral("OldbillRow"),
                       QStringLiteral("Rem"),        QStringLiteral("Custum1"),
                       QStringLiteral("Custum2"),    QStringLiteral("Custum3"),
                       QStringLiteral("Custum4"),    QStringLiteral("Candi"),
                       QStringLiteral("PinPai"),     QStringLiteral("Hw"),
                       QStringLiteral("Bzq"),        QStringLiteral("Bxq"),
                       QStringLiteral("IsBzqRun"),   QStringLiteral("IsLocknumRun")} +
           extra;
}

GoodsLineCalc::GoodsLineCalc(DataSet& lines, GoodsLineRules rules)
    : m_lines(lines), m_rules(std::move(rules))
{
}

double GoodsLineCalc::num(int row, const char* field) const
{
    // A null or non-numeric value reads as 0.
    return m_lines.Value(row, QLatin1String(field)).toDouble();
}

QString GoodsLineCalc::text(int row, const char* field) const
{
    return m_lines.Value(row, QLatin1String(field)).toString().trimmed();
}

void GoodsLineCalc::setNum(int row, const char* field, double v)
{
    m_lines.SetValue(row, QLatin1String(field), v);
}

Engine::LineNums GoodsLineCalc::lineNums(int row) const
{
    Engine::LineNums n;
    n.Quantity = num(row, "Quantity");
    n.Price = num(row, "Price");
    // With rebates off the engine sees 100, meaning no discount, whatever the column holds.
    n.Rebate = m_rules.rebateOn ? num(row, "Rebate") : 100;
    n.Rebatesum = num(row, "Rebatesum");
    n.Tax = num(row, "Tax");
    n.Taxsum = num(row, "Taxsum");
    n.Unitsum = num(row, "Unitsum");
    n.UnitPrice = num(row, "UnitPrice");
    n.BasicQuan = num(row, "BasicQuan");
    n.BasicPrice = num(row, "BasicPrice");
    return n;
}

bool GoodsLineCalc::hasGoods(int row) const
{
    return row >= 0 && row < m_lines.RecordCount() && !text(row, "Goodsnum").isEmpty();
}

int GoodsLineCalc::AppendLine()
{
    const int row = m_lines.AppendRow();
    // A new line starts with a unit factor of 1 and zero amounts instead of nulls, plus a rebate
    // of 100 when rebates are in use.
    setNum(row, "Fzsf", 1);
    setNum(row, "Quantity", 0);
    setNum(row, "Price", 0);
    setNum(row, "Unitsum", 0);
    if (m_rules.rebateOn)
        setNum(row, "Rebate", 100);
    return row;
}

void GoodsLineCalc::CalcByQuan(int row)
{
    if (!hasGoods(row))
        return;
    Engine::LineNums n;
    // A zero factor counts as 1; with rebate or tax off, 100 and 0 are passed so they have no
    // effect.
    const double fzsf = num(row, "Fzsf") != 0 ? num(row, "Fzsf") : 1;
    const double rebate = m_rules.rebateOn ? num(row, "Rebate") : 100;
    const double tax = m_rules.taxOn ? num(row, "Tax") : 0;
    Engine::CalcLineByQuan(n, m_rules.rebateOn, num(row, "Quantity"), num(row, "Price"), rebate,
                           tax, fzsf, m_rules.taxOn);
    // The engine fills a fresh LineNums, and storeNums writes it back.
    storeNums(row, n);
}

void GoodsLineCalc::storeNums(int row, const Engine::LineNums& n)
{
    setNum(row, "Quantity", n.Quantity);
    setNum(row, "Price", n.Price);
    // Rebate and tax columns are written only when their rule is on, so columns of a bill without
    // them are left untouched.
    if (m_rules.rebateOn) {
        setNum(row, "Rebate", n.Rebate);
        setNum(row, "Rebatesum", n.Rebatesum);
    }
    if (m_rules.taxOn) {
        setNum(row, "Tax", n.Tax);
        setNum(row, "Taxsum", n.Taxsum);
    }
    setNum(row, "Unitsum", n.Unitsum);
    setNum(row, "UnitPrice", n.UnitPrice);
    setNum(row, "BasicQuan", n.BasicQuan);
    setNum(row, "BasicPrice", n.BasicPrice);
}

void GoodsLineCalc::PriceLine(int row)
{
    if (!hasGoods(row))
        return;
    const QString goods = text(row, "Goodsnum");
    const double fzsf = num(row, "Fzsf") != 0 ? num(row, "Fzsf") : 1;
    // The rebate of the partner's last price, only when this look-up
    // found one: a rebate remembered for another partner or goods never
    // reaches this line.
    Engine::LastPriceRebate = 100;
    // A trade bill takes the partner's default price. A stock-cost bill takes the stock price of
    // the line's own warehouse times the unit factor, or 0 when the line has no warehouse.
    if (m_rules.group == PriceGroup::Trade) {
        setNum(row, "Price",
               Engine::GetDefaultPrice(m_db, m_rules.inOut, partner, goods, text(row, "Units"),
                                       priceOption));
    } else if (m_rules.group == PriceGroup::StockCost) {
        const int method = int(num(row, "Hstypenum"));
        const QString ck = text(row, "Cknum");
        setNum(row, "Price",
               ck.isEmpty()
                   ? 0.0
                   : Engine::GetStockPrice(m_db, goods, ck, text(row, "Batchnum"), method) * fzsf);
        // The quantity comes from the header's warehouse, not the line's, converted to the line's
        // unit and rounded to 4 places: 10 basic units at factor 4 gives 2.5.
        if (m_rules.stockQuantity)
            setNum(row, "Quantity",
                   RoundDian(
                       Engine::GetStockQuan(m_db, goods, headerCk, text(row, "Batchnum"), method) /
                           fzsf,
                       4));
    }
    // A shown, non-empty whole-bill rebate other than "100" wins. Otherwise the line gets
    // LastPriceRebate, which stays 100 unless the price look-up above set it.
    if (m_rules.rebateOn) {
        const QString all = allRebate.trimmed();
        setNum(row, "Rebate",
               allRebateVisible && !all.isEmpty() && all != QLatin1String("100")
                   ? all.toDouble()
                   : Engine::LastPriceRebate);
    }
    CalcByQuan(row);
    // Copies run after CalcByQuan so they read the computed values; an empty source name writes 0.
    for (const auto& [to, from] : m_rules.copiesAfterPricing)
        m_lines.SetValue(row, to, from.isEmpty() ? 0.0 : m_lines.Value(row, from).toDouble());
}

void GoodsLineCalc::FillGoods(int row, const QString& goodsnum, const QString& cknum,
                              const QString& ckname)
{
    const QVariantMap filled = Engine::FillLineGoods(m_db, goodsnum, cknum, m_rules.rebateOn,
                                                     m_rules.taxOn, goodsDefaultTax, taxRate);
    // Only keys that exist as fields of the data set are written; the rest are dropped.
    for (auto it = filled.begin(); it != filled.end(); ++it)
        if (m_lines.FieldIndex(it.key()) >= 0)
            m_lines.SetValue(row, it.key(), it.value());
    // Ckname is written only when a warehouse was given; otherwise what FillLineGoods set stays.
    if (!cknum.trimmed().isEmpty())
        m_lines.SetValue(row, QStringLiteral("Ckname"), ckname.trimmed());
    PriceLine(row);
}

bool GoodsLineCalc::FindTypedGoods(const QString& typed, TypedGoods& found) const
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return false;
    // Code, name, pinyin code or the goods' own bar code; the first row
    // wins. Deactivated goods never reach a bill.
    QSqlQuery q = RunQuery(m_db,
                           QStringLiteral("SELECT Goodsnum, Units, Bar FROM Z_Goods WHERE "
                                          "(Goodsnum = ? OR Goodsname = ? OR Py = ? OR Bar = ?) "
                                          "AND COALESCE(Isstop, 0) = 0 ORDER BY Autoid"),
                           {t, t, t, t});
    if (q.next()) {
        // A match on the goods row itself gives its base unit, factor 1 and its own bar code.
        found = {q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), 1,
                 q.value(2).toString().trimmed()};
        return true;
    }
    // The bar code of another unit: that unit with its factor.
    QSqlQuery u = RunQuery(m_db,
                           QStringLiteral("SELECT u.Goodsnum, u.Units, u.Fzsf FROM Z_GoodsUnits u "
                                          "JOIN Z_Goods g ON g.Goodsnum = u.Goodsnum WHERE "
                                          "u.Bar = ? AND COALESCE(g.Isstop, 0) = 0 "
                                          "ORDER BY g.Autoid, u.Unitstypenum"),
                           {t});
    if (u.next()) {
        found = {u.value(0).toString().trimmed(), u.value(1).toString().trimmed(),
                 u.value(2).toDouble() != 0 ? u.value(2).toDouble() : 1, t};
        return true;
    }
    return false;
}

bool GoodsLineCalc::EnterTypedGoods(int row, const QString& typed)
{
    // Clearing the code empties the goods' descriptive fields but keeps quantity, price and
    // amount.
    if (typed.trimmed().isEmpty()) {
        for (const char* f : {"Goodsnum", "Goodsname", "Spec", "Units", "Hstype", "Goodssortname",
                              "PinPai", "Candi", "Hw"})
            m_lines.SetValue(row, QLatin1String(f), QString());
        return false;
    }
    TypedGoods g;
    if (!FindTypedGoods(typed, g)) {
        // An unknown code is emptied, so the line counts as having no goods and its number cells
        // refuse keys.
        m_lines.SetValue(row, QStringLiteral("Goodsnum"), QString());
        return false;
    }
    // The line's warehouse comes from the bill header, not from the line.
    const QVariantMap filled = Engine::FillLineGoods(m_db, g.goodsnum, headerCk, m_rules.rebateOn,
                                                     m_rules.taxOn, goodsDefaultTax, taxRate);
    for (auto it = filled.begin(); it != filled.end(); ++it)
        if (m_lines.FieldIndex(it.key()) >= 0)
            m_lines.SetValue(row, it.key(), it.value());
    if (!headerCk.isEmpty())
        m_lines.SetValue(row, QStringLiteral("Ckname"), headerCkname.trimmed());
    // The unit is switched only when the match was another unit or differs from the filled one.
    // Typing the bar code of a 12-piece box sets that unit, Fzsf 12 and that bar code, and
    // PriceLine then multiplies the stock price by 12.
    if (g.fzsf != 1 || g.units != text(row, "Units")) {
        m_lines.SetValue(row, QStringLiteral("Units"), g.units);
        setNum(row, "Fzsf", g.fzsf);
        m_lines.SetValue(row, QStringLiteral("Bar"), g.bar);
    }
    PriceLine(row);
    return true;
}

void GoodsLineCalc::RecalcLine(int row, const QString& fieldName, bool changed)
{
    if (row < 0 || row >= m_lines.RecordCount())
        return;
    const QString field = fieldName.toLower();
    // Range checks of the cell left; the replaced value is then used.
    if (field == QLatin1String("rebate") && m_rules.rebateOn && hasGoods(row) &&
        (num(row, "Rebate") > 100 || num(row, "Rebate") <= 0)) {
        ShowInfo(QStringLiteral("折扣率必需在 100% 至  0%之间！"));
        setNum(row, "Rebate", 100);
        changed = true;
    } else if (field == QLatin1String("tax") && m_rules.taxOn && num(row, "Tax") < 0) {
        ShowInfo(QStringLiteral("税率不能小于0%！"));
        setNum(row, "Tax", 0);
        changed = true;
    } else if (field == QLatin1String("quantity") && num(row, "Quantity") < 0) {
        ShowInfo(QStringLiteral("数量不能小于0！"));
        // A negative quantity is replaced by 1, not 0.
        setNum(row, "Quantity", 1);
        changed = true;
    } else if (field == QLatin1String("price") && num(row, "Price") < 0) {
        ShowInfo(QStringLiteral("单价不能小于0！"));
        setNum(row, "Price", 0);
        changed = true;
    } else if (field == QLatin1String("unitsum") && num(row, "Unitsum") < 0) {
        ShowInfo(QStringLiteral("金额不能小于0！"));
        setNum(row, "Unitsum", 0);
        changed = true;
    }
    if (!changed)
        return;
    commonRecalc(row, field);
    // The bill's own arithmetic runs after the common one, so it sees and may override those
    // results.
    if (m_rules.ownArithmetic && hasGoods(row))
        m_rules.ownArithmetic(m_lines, row, field);
}

void GoodsLineCalc::commonRecalc(int row, const QString& field)
{
    if (field == QLatin1String("goodsnum")) {
        // Only a code the operator typed fills the line; the flag is reset every time, so one
        // typing fills it once.
        if (goodsTyped)
            EnterTypedGoods(row, text(row, "Goodsnum"));
        goodsTyped = false;
    } else if (field == QLatin1String("ckname")) {
        const QString t = text(row, "Ckname");
        // The typed warehouse text is resolved and the code and name it returns are written back.
        // For a stock-cost line with goods, the price drops to 0 when nothing was found.
        const MasterLookup::Found ck = MasterLookup::FindTyped(m_db, MasterLookup::Kind::Ck, t,
                                                               MasterLookup::Deactivated::Skip,
                                                               MasterLookup::Initials::Ignore);
        const bool found = ck.ok;
        m_lines.SetValue(row, QStringLiteral("Cknum"), ck.code);
        m_lines.SetValue(row, QStringLiteral("Ckname"), ck.name);
        if (m_rules.group == PriceGroup::StockCost && hasGoods(row)) {
            const int method = int(num(row, "Hstypenum"));
            const double fzsf = num(row, "Fzsf") != 0 ? num(row, "Fzsf") : 1;
            setNum(row, "Price",
                   found ? Engine::GetStockPrice(m_db, text(row, "Goodsnum"), text(row, "Cknum"),
                                                 text(row, "Batchnum"), method) *
                               fzsf
                         : 0.0);
            CalcByQuan(row);
        }
    } else if (field == QLatin1String("quantity") || field == QLatin1String("price") ||
               field == QLatin1String("rebate") || field == QLatin1String("tax")) {
        CalcByQuan(row);
        // A return line whose price, rebate or tax changed no longer
        // counts as taken from its receipt line.
        if (m_rules.code == QLatin1String("CGTH") && field != QLatin1String("quantity"))
            m_lines.SetValue(row, QStringLiteral("OldbillNum"), QString());
    } else if (field == QLatin1String("basicquan") || field == QLatin1String("basicprice")) {
        // Starting from the line's current numbers, the engine works back from the basic quantity
        // and price.
        if (!hasGoods(row))
            return;
        Engine::LineNums n = lineNums(row);
        const double fzsf = num(row, "Fzsf") != 0 ? num(row, "Fzsf") : 1;
        Engine::CalcLineByBasic(n, m_rules.rebateOn, num(row, "BasicQuan"), num(row, "BasicPrice"),
                                m_rules.rebateOn ? num(row, "Rebate") : 100,
                                m_rules.taxOn ? num(row, "Tax") : 0, fzsf, m_rules.taxOn);
        storeNums(row, n);
    } else if (field == QLatin1String("unitsum")) {
        // A zero amount or zero quantity leaves the line as it is, since neither lets a price be
        // worked out.
        if (!hasGoods(row) || num(row, "Unitsum") == 0 || num(row, "Quantity") == 0)
            return;
        Engine::LineNums n = lineNums(row);
        const double fzsf = num(row, "Fzsf") != 0 ? num(row, "Fzsf") : 1;
        Engine::CalcLineBySum(n, m_rules.rebateOn, m_rules.taxOn, num(row, "Quantity"),
                              num(row, "Price"), m_rules.rebateOn ? num(row, "Rebate") : 100,
                              m_rules.taxOn ? num(row, "Tax") : 0, num(row, "Unitsum"),
                              m_rules.rebateOn ? num(row, "Rebatesum") : 0,
                              m_rules.taxOn ? num(row, "Taxsum") : 0, fzsf);
        storeNums(row, n);
    }
}

bool GoodsLineCalc::AcceptKey(int row, const QString& fieldName, QChar key,
                              const QString& cellText) const
{
    // Called per keystroke; false drops the key.
    const QString field = fieldName.toLower();
    const bool goods = hasGoods(row);
    static const QStringList needGoods = {QStringLiteral("ckname"),  QStringLiteral("batchnum"),
                                          QStringLiteral("rem"),     QStringLiteral("custum1"),
                                          QStringLiteral("custum2"), QStringLiteral("custum3"),
                                          QStringLiteral("custum4")};
    if (!goods && needGoods.contains(field))
        return false;
    if (isNumberField(field)) {
        // Number cells refuse keys while the line has no goods, and always refuse a minus sign and
        // an exponent. A second decimal point is refused too: with "12.5" in the cell, '.' is
        // dropped.
        if (!goods || key == QLatin1Char('E') || key == QLatin1Char('e') || key == QLatin1Char('-'))
            return false;
        if (key == QLatin1Char('.') && cellText.contains(QLatin1Char('.')))
            return false;
    }
    if (field == QLatin1String("makedate"))
        return false;
    // The bill's own filter is asked last and can only refuse further.
    if (m_rules.keyAllowed && !m_rules.keyAllowed(m_lines, row, field))
        return false;
    return true;
}

bool GoodsLineCalc::ApplyAllRebate(QString& typed)
{
    QString t = typed.trimmed();
    if (t.isEmpty())
        t = QStringLiteral("100");
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Zero, over 100 or non-numeric text resets both the box and allRebate to "100" and leaves the
    // lines untouched. For example "0" is refused and "85" is applied.
    if (!ok || v > 100 || v <= 0) {
        ShowInfo(QStringLiteral("整单折扣必需在0~100之间！"));
        typed = QStringLiteral("100");
        allRebate = typed;
        return false;
    }
    typed = t;
    allRebate = t;
    // With rebates off the text is kept but no line changes.
    if (!m_rules.rebateOn)
        return true;
    for (int row = 0; row < m_lines.RecordCount(); ++row) {
        if (!hasGoods(row))
            continue;
        setNum(row, "Rebate", v);
        // Forcing changed to true makes each line recalculate; the value already passed the same
        // range check, so it is not replaced.
        RecalcLine(row, QStringLiteral("rebate"), true);
    }
    return true;
}

double GoodsLineCalc::TotalQuan() const
{
    return m_lines.Sum(QStringLiteral("Quantity"));
}

double GoodsLineCalc::TotalSum() const
{
    return m_lines.Sum(QStringLiteral("Unitsum"));
}

QString GoodsLineCalc::AutoPayText(double total, const QString& discount, bool discountVisible,
                                   int sumDian)
{
    // The discount counts only when visible: a total of 105.456 with "5" and 2 decimals gives
    // "100.46".
    const double yh = discountVisible ? FixNumText(discount).toDouble() : 0;
    return QString::number(RoundDian(total - yh, sumDian), 'f', sumDian);
}

bool GoodsLineCalc::IsBlank(int row) const
{
    // A line is blank only when it has no code, no name and a zero quantity, price and amount.
    return text(row, "Goodsnum").isEmpty() && text(row, "Goodsname").isEmpty() &&
           num(row, "Quantity") == 0 && num(row, "Price") == 0 && num(row, "Unitsum") == 0;
}

std::vector<QVariantMap> GoodsLineCalc::EngineLines() const
{
    std::vector<QVariantMap> out;
    out.reserve(size_t(m_lines.RecordCount()));
    for (int row = 0; row < m_lines.RecordCount(); ++row) {
        if (IsBlank(row))
            continue;
        QVariantMap l;
        // A line without a source bill number drops both source-link columns from what is saved.
        const bool sourced = !text(row, "OldbillNum").isEmpty();
        for (const QString& f : m_rules.savedFields) {
            if (!sourced && (f.compare(QLatin1String("OldbillNum"), Qt::CaseInsensitive) == 0 ||
                             f.compare(QLatin1String("OldbillRow"), Qt::CaseInsensitive) == 0))
                continue;
            QVariant v = m_lines.Value(row, f);
            // An empty Makedate becomes null. Other empty numbers become 0, except Rebate, which
            // becomes 100.
            if (f.compare(QLatin1String("Makedate"), Qt::CaseInsensitive) == 0) {
                if (v.toString().trimmed().isEmpty())
                    v = QVariant();
            } else if (kTextFields.contains(f, Qt::CaseInsensitive)) {
                // Texts are never stored as null.
                v = v.isNull() ? QStringLiteral("") : v.toString().trimmed();
            } else if (v.isNull() || v.toString().trimmed().isEmpty()) {
                v = f.compare(QLatin1String("Rebate"), Qt::CaseInsensitive) == 0 ? 100.0 : 0.0;
            }
            l.insert(f, v);
        }
        out.push_back(std::move(l));
    }
    return out;
}

void GoodsLineCalc::LoadRows(const QSqlDatabase& db, const QString& sql, const QString& billnum)
{
    // The data set is reopened in memory with Fields(), which empties it before the rows are
    // loaded.
    m_lines.OpenMemory(Fields());
    QSqlQuery q = RunQuery(db, sql, {billnum});
    const QSqlRecord rec = q.record();
    // Each query column is mapped to a data set field by name; -1 marks a column with no field,
    // which is ignored.
    std::vector<int> target(size_t(rec.count()), -1);
    for (int i = 0; i < rec.count(); ++i)
        target[size_t(i)] = m_lines.FieldIndex(rec.fieldName(i));
    const int nFields = m_lines.FieldCount();
    while (q.next()) {
        // Fields that no query column fills stay null.
        QVariantList values(nFields);
        for (int i = 0; i < rec.count(); ++i)
            if (target[size_t(i)] >= 0 && values[target[size_t(i)]].isNull())
                values[target[size_t(i)]] = q.value(i);
        m_lines.AppendRow(values);
    }
}
