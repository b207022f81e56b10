#include "OpenItems.h"

#include "Connection.h"
#include "EngineSql.h"
#include "KeptReads.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sqlite3.h>

namespace Engine {

using namespace Sql;

bool ParseOpenMode(const QString& text, OpenMode& mode)
{
    const QString t = text.trimmed().toUpper();
    if (t == QLatin1String("YFK"))
        mode = OpenMode::YFK;
    else if (t == QLatin1String("YUFK"))
        mode = OpenMode::YUFK;
    else if (t == QLatin1String("YSK"))
        mode = OpenMode::YSK;
    else if (t == QLatin1String("YUSK"))
        mode = OpenMode::YUSK;
    else
        return false;
    return true;
}

bool IsSupplierMode(OpenMode m)
{
    return m == OpenMode::YFK || m == OpenMode::YUFK;
}

bool IsDueMode(OpenMode m)
{
    return m == OpenMode::YFK || m == OpenMode::YSK;
}

Micros ToMicros(double v)
{
    return Micros(std::llround(R(v, 6) * 1e6));
}

double FromMicros(Micros m)
{
    return double(m) / 1e6;
}

QString OpeningNumber(OpenMode mode, const QString& partner)
{
    return (IsDueMode(mode) ? QStringLiteral("QC-") : QStringLiteral("QCY-")) + partner.trimmed();
}

namespace {

// Where each mode reads its items and their settling lines. Every name is
// fixed here; nothing of the input becomes part of a statement.
struct ModeSql
{
    const char* partnerCol;  // in V_BankAllList
    const char* sources;     // billtypenum condition of the source rows
    const char* amount;      // signed amount of a source row
    const char* lineTable;   // payment or receipt lines
    const char* headTable;   // their headers
    const char* thisCol;     // the lines' this-amount
    const char* typeCol;     // the headers' type number
    int settlingType;        // the type whose lines settle this mode's items
    int hxTab;               // the write-off list that settles them
    const char* masterTable; // Z_Gys or Z_Kh
    const char* masterKey;
    const char* openingCol;
};

const ModeSql& modeSql(OpenMode m)
{
    static const ModeSql yfk{"Gysnum",
                             "s.IsYu = 0 AND s.IsNoAccount = 0 AND s.billtypenum IN ('CGRK', "
                             "'CGTH', 'QTFK', 'YFTZ')",
                             "s.GetSum - s.PaySum",
                             "B_PayList",
                             "B_Pay",
                             "ThisPay",
                             "PayTypenum",
                             0,
                             2,
                             "Z_Gys",
                             "Gysnum",
                             "Qcyf"};
    static const ModeSql yufk{"Gysnum",
                              "s.IsYu = 1 AND s.billtypenum = 'CGFK' AND s.Othbilltypenum = 1",
                              "s.PaySum - s.GetSum",
                              "B_PayList",
                              "B_Pay",
                              "ThisPay",
                              "PayTypenum",
                              2,
                              1,
                              "Z_Gys",
                              "Gysnum",
                              "Qcyuf"};
    static const ModeSql ysk{"Khnum",
                             "s.IsYu = 0 AND s.IsNoAccount = 0 AND s.billtypenum IN ('XSCK', "
                             "'XSTH', 'QTSK', 'YSTZ')",
                             "s.PaySum - s.GetSum",
                             "B_GetList",
                             "B_Get",
                             "ThisGet",
                             "GetTypenum",
                             0,
                             2,
                             "Z_Kh",
                             "Khnum",
                             "Qcys"};
    static const ModeSql yusk{"Khnum",
                              "s.IsYu = 1 AND s.billtypenum = 'XSSK' AND s.Othbilltypenum = 1",
                              "s.GetSum - s.PaySum",
                              "B_GetList",
                              "B_Get",
                              "ThisGet",
                              "GetTypenum",
                              2,
                              1,
                              "Z_Kh",
                              "Khnum",
                              "Qcyus"};
    switch (m) {
    case OpenMode::YFK:
        return yfk;
    case OpenMode::YUFK:
        return yufk;
    case OpenMode::YSK:
        return ysk;
    case OpenMode::YUSK:
        break;
    }
    return yusk;
}

// The settled amount of a source as two correlated sums over the lines
// naming it; each is one look-up of the lines' Oldbillnum index.
QString settledSql(const ModeSql& m, const char* number)
{
    return QStringLiteral("COALESCE((SELECT SUM(l.%1) FROM %2 l JOIN %3 h ON h.Billnum = "
                          "l.Billnum WHERE l.Oldbillnum = %4 AND h.%5 = %6 AND l.Billnum <> ?), "
                          "0) + COALESCE((SELECT SUM(x.ThisHx) FROM B_ZjHxList x WHERE "
                          "x.Oldbillnum = %4 AND x.Tabtype = %7 AND x.Billnum <> ?), 0)")
        .arg(QLatin1String(m.thisCol), QLatin1String(m.lineTable), QLatin1String(m.headTable),
             QLatin1String(number), QLatin1String(m.typeCol))
        .arg(m.settlingType)
        .arg(m.hxTab);
}

QDate dateOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

} // namespace

std::vector<OpenItem> OpenItems(const QSqlDatabase& db, OpenMode mode, const QString& partner,
                                const QString& editing)
{
    std::vector<OpenItem> out;
    const QString code = partner.trimmed();
    if (code.isEmpty())
        return out;
    const ModeSql& m = modeSql(mode);
    // Bound as text, never as NULL: "Billnum <> NULL" would count no line.
    QString self = editing.trimmed();
    if (self.isNull())
        self = QStringLiteral("");
    const bool customerDue = mode == OpenMode::YSK;

    // The opening row.
    {
        const QString number = OpeningNumber(mode, code);
        const std::vector<QSqlRecord> rows = KeptRows(
            db,
            QStringLiteral("SELECT p.%1, (SELECT StatDate FROM Sys_Setup WHERE Autoid = 1), %2 "
                           "FROM %3 p WHERE p.%4 = ?")
                .arg(QLatin1String(m.openingCol), settledSql(m, "?"), QLatin1String(m.masterTable),
                     QLatin1String(m.masterKey)),
            {number, self, number, self, code}, 1);
        if (!rows.empty()) {
            const QSqlRecord& q = rows.front();
            OpenItem it;
            it.oldbillnum = number;
            it.oldbilldate = dateOf(q.value(1));
            it.oldbilltype = QStringLiteral("期初数据");
            it.oldbilltypenum = QStringLiteral("QC");
            it.partner = code;
            it.total = ToMicros(q.value(0).toDouble());
            it.settled = ToMicros(q.value(2).toDouble());
            it.open = it.total - it.settled;
            if (it.open != 0)
                out.push_back(std::move(it));
        }
    }

    // One statement: the partner's sources, each with what settles it
    // summed once per kind of settling line (payment or receipt lines,
    // write-off lines, a member card's stored-value row), the lines read
    // once, grouped once and joined once to the sources. The kinds are
    // summed apart, as their amounts are rounded apart.
    //
    // On PostgreSQL numbers and codes are case-insensitive text (citext),
    // which folds the case of both sides again at every comparison, hash and
    // sort, and folding is slow there: over a partner's ten thousand sources
    // and the lines naming them it was most of the work. There the numbers
    // are compared as plain text. That matches what citext matches, because
    // every number is the program's own: sources are numbered by the engine
    // and a line's source number is copied from these items, exactly, or
    // refused at its save (CheckSettlement below, which matches exactly).
    // The ledger's bill-type codes are the engine's own upper-case codes.
    const bool pg = IsPg(db);
    auto cmp = [pg](const QString& col) { return pg ? col + QStringLiteral("::text") : col; };
    QString sources = QString::fromLatin1(m.sources);
    if (pg)
        sources.replace(QStringLiteral("s.billtypenum"), QStringLiteral("s.billtypenum::text"));
    const QString src =
        QStringLiteral("SELECT s.Autoid AS id, %1 AS k FROM V_BankAllList s WHERE s.%2 = ? AND ")
            .arg( // Matched exactly on both back ends, as said above.
                pg ? cmp(QStringLiteral("s.Billnum")) : QStringLiteral("s.Billnum COLLATE BINARY"),
                QLatin1String(m.partnerCol)) +
        sources;
    // The settling rows of the sources, each kind in a column of its own.
    QStringList parts;
    parts << QStringLiteral("SELECT %1, l.%2, 0, 0 FROM %3 l JOIN %4 h ON %5 = %6 WHERE h.%7 = %8 "
                            "AND %6 <> ? AND %1 IN (SELECT k FROM src)")
                 .arg(cmp(QStringLiteral("l.Oldbillnum")), QLatin1String(m.thisCol),
                      QLatin1String(m.lineTable), QLatin1String(m.headTable),
                      cmp(QStringLiteral("h.Billnum")), cmp(QStringLiteral("l.Billnum")),
                      QLatin1String(m.typeCol), QString::number(m.settlingType));
    parts << QStringLiteral("SELECT %1, 0, x.ThisHx, 0 FROM B_ZjHxList x WHERE x.Tabtype = %2 "
                            "AND %3 <> ? AND %1 IN (SELECT k FROM src)")
                 .arg(cmp(QStringLiteral("x.Oldbillnum")), QString::number(m.hxTab),
                      cmp(QStringLiteral("x.Billnum")));
    Binds binds{code, self, self};
    // A delivery paid from a member card's stored value, or a return
    // refunded to it, is settled by its stored-value row.
    if (customerDue) {
        parts << QStringLiteral("SELECT %1, 0, 0, GetSum - PaySum FROM V_BankAllList WHERE "
                                "Khnum = ? AND billtypenum = 'HYJS'")
                     .arg(cmp(QStringLiteral("oldbillnum")));
        binds << code;
    }
    // The sources and their settling rows go through one partition by
    // number, narrow rows (the source's row id, the number, the three sums):
    // each source takes the sums of its partition, and its own columns are
    // read by its row id. No join of sums to sources to plan (that was a
    // nested loop over every pair on SQLite).
    const QString sql =
        QStringLiteral("WITH src AS (") + src + QStringLiteral("), st (k, a, b, c) AS (") +
        parts.join(QStringLiteral(" UNION ALL ")) +
        QStringLiteral("), u (id, k, a, b, c) AS (SELECT id, k, CAST(NULL AS NUMERIC), "
                       "CAST(NULL AS NUMERIC), CAST(NULL AS NUMERIC) FROM src UNION ALL SELECT "
                       "NULL, k, a, b, c FROM st) SELECT s.Billnum, s.Billdate, s.billtypenum, "
                       "s.Othbilltype, s.Othbilltypenum, %1, s.YhSum, v.a, v.b, v.c FROM (SELECT "
                       "id, SUM(a) OVER w AS a, SUM(b) OVER w AS b, SUM(c) OVER w AS c FROM u "
                       "WINDOW w AS (PARTITION BY k)) AS v JOIN V_BankAllList s ON s.Autoid = "
                       "v.id")
            .arg(QLatin1String(m.amount));
    const bool due = IsDueMode(mode);
    const std::size_t first = out.size(); // after the opening row
    QHash<QString, QString> typeNames;
    // One source row with its settled sums, made an item when it is open.
    auto add = [&](QString billnum, QDate date, QString typenum, QString mxType, QString mxTypenum,
                   double amount, double yh, double a, double b, double c) {
        OpenItem it;
        it.total = ToMicros(amount);
        it.discount = due ? ToMicros(yh) : 0;
        it.settled = ToMicros(a) + ToMicros(b) + ToMicros(c);
        it.open = it.total - it.discount - it.settled;
        if (it.open == 0)
            return;
        it.oldbillnum = std::move(billnum);
        it.oldbilldate = date;
        it.oldbilltypenum = std::move(typenum);
        auto name = typeNames.constFind(it.oldbilltypenum);
        if (name == typeNames.constEnd()) {
            const BillType* t = FindBillType(it.oldbilltypenum);
            name = typeNames.insert(it.oldbilltypenum,
                                    t ? QString::fromUtf8(t->name) : it.oldbilltypenum);
        }
        it.oldbilltype = *name;
        it.mxbilltype = std::move(mxType);
        it.mxbilltypenum = std::move(mxTypenum);
        it.partner = code;
        out.push_back(std::move(it));
    };
    if (sqlite3* h = Conn::SqliteHandle(db)) {
        // The embedded back end's rows are read on its own handle: the
        // generic driver's value per column was most of the time for a
        // partner's ten thousand rows.
        StepRows(h, SqliteStatement(db, sql), sql, binds, [&](sqlite3_stmt* st) {
            auto text = [st](int i) { return ColumnText(st, i); };
            add(text(0).trimmed(), DateOf(text(1)).toDate(), text(2).trimmed(), text(3).trimmed(),
                sqlite3_column_type(st, 4) == SQLITE_NULL ? QString() : text(4).trimmed(),
                sqlite3_column_double(st, 5), sqlite3_column_double(st, 6),
                sqlite3_column_double(st, 7), sqlite3_column_double(st, 8),
                sqlite3_column_double(st, 9));
        });
    } else {
        // Kept prepared: the picker asks again at every partner it opens.
        KeptEach(db, sql, binds, [&](const QSqlQuery& q) {
            add(q.value(0).toString().trimmed(), dateOf(q.value(1)),
                q.value(2).toString().trimmed(), q.value(3).toString().trimmed(),
                q.value(4).isNull() ? QString() : q.value(4).toString().trimmed(),
                q.value(5).toDouble(), q.value(6).toDouble(), q.value(7).toDouble(),
                q.value(8).toDouble(), q.value(9).toDouble());
        });
    }
    // By date, then number (case ignored, as the columns compare).
    std::sort(out.begin() + std::ptrdiff_t(first), out.end(),
              [](const OpenItem& a, const OpenItem& b) {
                  if (a.oldbilldate != b.oldbilldate)
                      return a.oldbilldate < b.oldbilldate;
                  return a.oldbillnum.compare(b.oldbillnum, Qt::CaseInsensitive) < 0;
              });
    return out;
}

QString LineAmountRefusal(const QString& code, int tabtype, Micros n, Micros t)
{
    const bool tooLarge = (n > 0 && t > n) || (n < 0 && t < n);
    const bool wrongSign = (n > 0 && t < 0) || (n < 0 && t > 0);
    if (!tooLarge && !wrongSign)
        return {};
    if (code == QLatin1String("CGFK"))
        return tooLarge ? QStringLiteral("本次付款额不能大于未付款金额！")
                        : QStringLiteral("付款金额必需与未付金额的正负值相同！");
    if (code == QLatin1String("XSSK"))
        return tooLarge ? QStringLiteral("本次收款额不能大于未收款金额！")
                        : QStringLiteral("收款金额必需与未收金额的正负值相同！");
    if (tooLarge)
        return tabtype == 1 ? QStringLiteral("本次核销金额不能大于单据未核销金额！")
                            : QStringLiteral("本次核销金额不能大于未核销金额！");
    return QStringLiteral("核销金额必需与未核销金额的正负值相同！");
}

namespace {

// Locks what the lines settle, in the engine's one lock order: the source
// bills' headers by number, then the partner's row when a line settles its
// opening balance. Unapproving a source locks the same header first, so a
// settlement being saved and the source's unapproval never both go through.
void lockSources(const QSqlDatabase& db, const std::set<QString>& numbers, bool supplier,
                 const QString& partner)
{
    std::vector<SourceBill> bills;
    bool opening = false;
    for (const QString& n : numbers) {
        if (n.startsWith(QLatin1String("QC-")) || n.startsWith(QLatin1String("QCY-")))
            opening = true;
        else if (const BillType* t = FindBillType(n.left(4)))
            bills.push_back({QLatin1String(t->code), n});
    }
    LockSourceHeaders(db, std::move(bills));
    if (opening)
        Exists(db,
               (supplier ? QStringLiteral("SELECT 1 FROM Z_Gys WHERE Gysnum = ?")
                         : QStringLiteral("SELECT 1 FROM Z_Kh WHERE Khnum = ?")) +
                   ForUpdate(db),
               {partner});
}

} // namespace

void CheckSettlement(const QSqlDatabase& db, const QString& code, int subtype,
                     const QString& partner, const QString& billnum,
                     const std::vector<SettlingLine>& lines)
{
    const bool pay = code == QLatin1String("CGFK");
    const bool get = code == QLatin1String("XSSK");
    const bool hx = code == QLatin1String("ZJHX");
    if (!(pay || get || hx) || ((pay || get) && subtype == 1) || lines.empty())
        return;
    const bool supplier = pay || (hx && subtype == 1);
    std::set<QString> numbers;
    for (const SettlingLine& l : lines)
        numbers.insert(l.oldbillnum.trimmed());
    lockSources(db, numbers, supplier, partner);

    // The open items of each list the lines fall in.
    auto modeOf = [&](int tabtype) {
        if (hx)
            return tabtype == 1 ? (supplier ? OpenMode::YUFK : OpenMode::YUSK)
                                : (supplier ? OpenMode::YFK : OpenMode::YSK);
        if (pay)
            return subtype == 2 ? OpenMode::YUFK : OpenMode::YFK;
        return subtype == 2 ? OpenMode::YUSK : OpenMode::YSK;
    };
    std::map<int, std::map<QString, Micros>> open; // by list
    std::map<int, std::map<QString, Micros>> taken;
    std::map<int, int> position;
    for (const SettlingLine& l : lines) {
        const int list = hx ? l.tabtype : 0;
        if (!open.count(list)) {
            std::map<QString, Micros>& items = open[list];
            for (const OpenItem& it : OpenItems(db, modeOf(list), partner, billnum))
                items[it.oldbillnum] = it.open;
        }
        const int n = ++position[list];
        QString where = QStringLiteral("第%1条数据：").arg(n);
        if (hx)
            where = (list == 1 ? (supplier ? QStringLiteral("预付") : QStringLiteral("预收"))
                               : (supplier ? QStringLiteral("应付") : QStringLiteral("应收"))) +
                    QStringLiteral("单据") + where;
        const QString source = l.oldbillnum.trimmed();
        const auto it = open[list].find(source);
        if (it == open[list].end())
            throw Refused(where + QStringLiteral("源单") + source +
                          QStringLiteral("已不是该往来单位的未结单据！"));
        Micros& sum = taken[list][source];
        sum += ToMicros(l.amount);
        const QString no = LineAmountRefusal(code, list, it->second, sum);
        if (!no.isEmpty())
            throw Refused(where + no);
    }
}

} // namespace Engine
