// The header and line views the reports read: for each bill kind a header
// view (the header with the names of partner, warehouse, account,
// salesperson and department) and a line view (the lines with the goods'
// columns, the line's warehouse name and the header view's columns).
#include "ReportViewNames.h"
#include "SchemaParts.h"

#include <QRegularExpression>

#include <QSet>

namespace Schema {

namespace {

// Names joined to a header.
enum Join : unsigned {
    // Each value is a separate bit, so a kind's joins field can combine several with |, and
    // headerNames tests each bit to add one LEFT JOIN with its own alias and its name columns.
    JKh = 1,      // customer
    JGys = 2,     // supplier
    JSelCk = 4,   // the header's warehouse as SelCkname
    JCk = 8,      // the header's Cknum as Ckname
    JInCk = 16,   // a transfer's in-warehouse as Inckname
    JBank = 32,   // Banknum as Bankname
    JInBank = 64, // a funds transfer's in-account as inBankname
};

// One bill kind, as read by both view builders and by ReportViewCodeNames; fields left out of a
// designated initializer are zero or nullptr, which turns off that part of the view.
struct Kind
{
    const char* header;    // header view name
    const char* lineView;  // line view name, or nullptr
    const char* table;     // header table
    const char* lineTable; // line table, or nullptr
    // An OR of Join bits; 0 joins only the employee and department names, which headerNames adds
    // for every kind.
    unsigned joins;
    bool goods;            // lines of goods
    // Read only when JSelCk is set, and pasted as-is into the ON clause, so it must match the
    // header table's spelling (SelCkNum for some kinds, Selcknum for others).
    const char* selCkCol;  // header column of JSelCk
    const char* extraLine; // extra line columns (expense item categories)
    // Appended as-is to the line view's joins, so it starts with a space; its alias fa is the one
    // extraLine's columns name.
    const char* extraJoin;
};

// AddReportViews emits the views in this order. Kinds without lineView (funds transfer and balance
// edits) get only a header view. The expense entry is initialised by position, so it depends on
// Kind's field order.
const Kind kKinds[] = {
    {.header = "Q_GoodsOut",
     .lineView = "Q_GoodsOutList",
     .table = "B_GoodsOut",
     .lineTable = "B_GoodsOutList",
     .joins = JKh | JSelCk | JBank,
     .goods = true,
     .selCkCol = "SelCkNum"},
    {.header = "Q_GoodsOutback",
     .lineView = "Q_GoodsOutbackList",
     .table = "B_GoodsOutBack",
     .lineTable = "B_GoodsOutBackList",
     .joins = JKh | JSelCk | JBank,
     .goods = true,
     .selCkCol = "SelCkNum"},
    {.header = "Q_GoodsOutDD",
     .lineView = "Q_GoodsOutDDList",
     .table = "B_GoodsOutDD",
     .lineTable = "B_GoodsOutDDList",
     .joins = JKh | JBank,
     .goods = true},
    {.header = "Q_GoodsOutWt",
     .lineView = "Q_GoodsOutWtList",
     .table = "B_GoodsOutWT",
     .lineTable = "B_GoodsOutWTList",
     .joins = JKh | JSelCk,
     .goods = true,
     .selCkCol = "SelCkNum"},
    {.header = "Q_GoodsInDD",
     .lineView = "Q_GoodsInDDList",
     .table = "B_GoodsInDD",
     .lineTable = "B_GoodsInDDList",
     .joins = JGys | JBank,
     .goods = true},
    {.header = "Q_GoodsIn",
     .lineView = "Q_GoodsInList",
     .table = "B_GoodsIn",
     .lineTable = "B_GoodsInList",
     .joins = JGys | JSelCk | JBank,
     .goods = true,
     .selCkCol = "SelCkNum"},
    {.header = "Q_GoodsInBack",
     .lineView = "Q_GoodsInBackList",
     .table = "B_GoodsInBack",
     .lineTable = "B_GoodsInBackList",
     .joins = JGys | JSelCk | JBank,
     .goods = true,
     .selCkCol = "SelCkNum"},
    {.header = "Q_GoodsInST",
     .lineView = "Q_GoodsInSTList",
     .table = "B_GoodsInST",
     .lineTable = "B_GoodsInSTList",
     .joins = JGys | JSelCk,
     .goods = true,
     .selCkCol = "SelCkNum"},
    {.header = "Q_CkOthOut",
     .lineView = "Q_CkOthOutList",
     .table = "B_CkOthOut",
     .lineTable = "B_CkOthOutList",
     .joins = JGys | JKh | JSelCk,
     .goods = true,
     .selCkCol = "Selcknum"},
    {.header = "Q_CkOthIn",
     .lineView = "Q_CkOthInList",
     .table = "B_CkOthIn",
     .lineTable = "B_CkOthInList",
     .joins = JGys | JKh | JSelCk,
     .goods = true,
     .selCkCol = "Selcknum"},
    {.header = "Q_CkDB",
     .lineView = "Q_CkDBList",
     .table = "B_CKDB",
     .lineTable = "B_CKDBList",
     .joins = JCk | JInCk,
     .goods = true},
    {.header = "Q_CkPd",
     .lineView = "Q_CkPdlist",
     .table = "B_CkPD",
     .lineTable = "B_CkPDList",
     .joins = 0,
     .goods = true},
    {.header = "Q_CkTJ",
     .lineView = "Q_CkTJList",
     .table = "B_CKTJ",
     .lineTable = "B_CKTJList",
     .joins = JCk,
     .goods = true},
    {.header = "Q_CkMakeIO",
     .lineView = "Q_CkMakeIOList",
     .table = "B_CkMakeIO",
     .lineTable = "B_CkMakeIOList",
     .joins = JSelCk,
     .goods = true,
     .selCkCol = "Selcknum"},
    {.header = "Q_CkZZCX",
     .lineView = "Q_CkZZCXList",
     .table = "B_CkZZCX",
     .lineTable = "B_CKZZCXList",
     .joins = 0,
     .goods = true},
    {.header = "Q_Get",
     .lineView = "Q_GetList",
     .table = "B_Get",
     .lineTable = "B_GetList",
     .joins = JKh | JBank},
    {.header = "Q_Pay",
     .lineView = "Q_PayList",
     .table = "B_Pay",
     .lineTable = "B_PayList",
     .joins = JGys | JBank},
    {.header = "Q_ZjOthGet",
     .lineView = "Q_ZjOthGetList",
     .table = "B_ZjOthGet",
     .lineTable = "B_ZjOthGetList",
     .joins = JKh | JBank},
    {.header = "Q_ZjOthPay",
     .lineView = "Q_ZjOthPayList",
     .table = "B_ZjOthPay",
     .lineTable = "B_ZjOthPayList",
     .joins = JGys | JBank},
    {.header = "Q_ZJHx",
     .lineView = "Q_ZJHxList",
     .table = "B_ZjHx",
     .lineTable = "B_ZjHxList",
     .joins = JKh | JGys},
    // Expense items are keyed by Autoid, which the lines keep as text.
    {"Q_ZjFare", "Q_ZjFareList", "B_ZjFare", "B_ZjFareList", JBank, false, nullptr,
     "fa.Sortnum AS Sortnum, fa.Sortname AS Sortname",
     " LEFT JOIN Z_Fare fa ON CAST(fa.Autoid AS TEXT) = l.Fareitemsnum"},
    {.header = "Q_Zjdb", .table = "B_ZjDB", .joins = JBank | JInBank},
    {.header = "Q_ZjYSKEdit", .table = "B_ZjYSKEdit", .joins = JKh},
    {.header = "Q_ZjYFKEdit", .table = "B_ZjYFKEdit", .joins = JGys},
    {.header = "Q_ZjBankEdit", .table = "B_ZjBankEdit", .joins = JBank},
};

// Each item must read "g.X AS Y" and be separated by exactly ", ". lineView splits on that
// separator, and ReportViewCodeNames parses the pairs with a regular expression.
const char* kGoodsCols =
    "g.Goodsname AS Goodsname, g.GoodsSortnum AS GoodsSortnum, g.Goodssortname AS GoodsSortname,"
    " g.spec AS Spec, g.Hstypenum AS HsTypenum, g.Hstype AS HsType, g.Pinpai AS PinPai,"
    " g.candi AS Candi, g.hw AS Hw, g.IsAutoPihao AS IsAutoPihao, g.IsBzqRun AS IsBzqRun,"
    " g.IsLocknumRun AS IsLocknumRun, g.Bzq AS Bzq, g.Bxq AS Bxq, g.Py AS Py";

// Names of a header joined in: (select list, from clause), both on the
// header's alias "h".
std::pair<QStringList, QString> headerNames(const Kind& k, bool lineHasCk)
{
    // cols holds the name columns and from holds the joins that supply them; both grow together,
    // one bit at a time.
    QStringList cols;
    QString from;
    if (k.joins & JKh) {
        cols << QStringLiteral("kh.khname AS Khname") << QStringLiteral("kh.khsortnum AS khsortnum")
             << QStringLiteral("kh.khsortname AS Khsortname");
        from += QStringLiteral(" LEFT JOIN Z_Kh kh ON kh.khnum = h.Khnum");
    }
    if (k.joins & JGys) {
        cols << QStringLiteral("gy.gysname AS Gysname")
             << QStringLiteral("gy.GysSortnum AS GysSortnum")
             << QStringLiteral("gy.Gyssortname AS GysSortname");
        from += QStringLiteral(" LEFT JOIN Z_Gys gy ON gy.gysnum = h.Gysnum");
    }
    if (k.joins & JSelCk) {
        cols << QStringLiteral("sc.ckname AS SelCkname");
        from +=
            QStringLiteral(" LEFT JOIN Z_Ck sc ON sc.cknum = h.%1").arg(QLatin1String(k.selCkCol));
    }
    // When the line has its own Cknum, lineView adds lc.ckname AS Ckname for it, so the header's
    // Ckname is skipped to keep one column of that name. The header view passes false and always
    // joins it.
    if ((k.joins & JCk) && !lineHasCk) {
        cols << QStringLiteral("hc.ckname AS Ckname");
        from += QStringLiteral(" LEFT JOIN Z_Ck hc ON hc.cknum = h.Cknum");
    }
    if (k.joins & JInCk) {
        cols << QStringLiteral("ic.ckname AS Inckname");
        from += QStringLiteral(" LEFT JOIN Z_Ck ic ON ic.cknum = h.Incknum");
    }
    if (k.joins & JBank) {
        cols << QStringLiteral("bk.Bankname AS Bankname");
        from += QStringLiteral(" LEFT JOIN Z_Bank bk ON bk.Banknum = h.Banknum");
    }
    if (k.joins & JInBank) {
        cols << QStringLiteral("ib.Bankname AS inBankname");
        from += QStringLiteral(" LEFT JOIN Z_Bank ib ON ib.Banknum = h.inBanknum");
    }
    // These two joins are added for every kind, so the SQL relies on each header table having
    // Ygnum and Bmnum.
    cols << QStringLiteral("yg.ygname AS Ygname") << QStringLiteral("bm.bmname AS Bmname");
    from += QStringLiteral(" LEFT JOIN Z_Yg yg ON yg.ygnum = h.Ygnum"
                           " LEFT JOIN Z_Bm bm ON bm.bmnum = h.Bmnum");
    return {cols, from};
}

QString headerView(const Kind& k)
{
    // A header view has no line, so the header's warehouse name is never displaced.
    const auto [names, from] = headerNames(k, false);
    return QStringLiteral("SELECT h.*, ") + names.join(QStringLiteral(", ")) +
           QStringLiteral(" FROM %1 h").arg(QLatin1String(k.table)) + from;
}

// A null table has no columns. That lets ReportViewCodeNames pass a null line for header views,
// and names compare case-insensitively as the SQL does.
bool hasColumn(const Table* t, const QString& name)
{
    if (!t)
        return false;
    for (const Column& c : t->columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The line view; `core` leaves out the names joined from masters (the
// lines with their header's columns only).
QString lineView(const Kind& k, bool core = false, QStringList* namesLeftOut = nullptr)
{
    // Both tables come from the declared account-set schema, not from the live database, so the
    // view follows the declarations.
    const Table* line = FindTable(Db::AccountSet, QLatin1String(k.lineTable));
    const Table* head = FindTable(Db::AccountSet, QLatin1String(k.table));
    Q_ASSERT(line && head);
    QSet<QString> lineCols;
    bool lineHasCk = false;
    // Names are lowered so a header column matches a line column of a different case. For example,
    // a header "BillNum" is dropped when the line has "Billnum".
    for (const Column& c : line->columns) {
        lineCols.insert(c.name.toLower());
        lineHasCk = lineHasCk || c.name.compare(QLatin1String("Cknum"), Qt::CaseInsensitive) == 0;
    }
    // Line columns come first via l.*. A header column is added only when the line lacks a column
    // of that name, so shared columns such as Billnum appear once, with the line's value.
    QStringList cols{QStringLiteral("l.*")};
    for (const Column& c : head->columns)
        if (!lineCols.contains(c.name.toLower()))
            cols << QStringLiteral("h.%1 AS %1").arg(c.name);
    // A LEFT JOIN keeps a line whose header is missing, with null header columns.
    QString from = QStringLiteral(" FROM %1 l LEFT JOIN %2 h ON h.Billnum = l.Billnum")
                       .arg(QLatin1String(k.lineTable), QLatin1String(k.table));
    QStringList names;
    const auto [headNames, joins] = headerNames(k, lineHasCk);
    names += headNames;
    QString nameJoins = joins;
    if (k.goods) {
        names << QString::fromLatin1(kGoodsCols).split(QStringLiteral(", "));
        nameJoins += QStringLiteral(" LEFT JOIN Z_Goods g ON g.Goodsnum = l.Goodsnum");
        // Only goods kinds name the line's warehouse; a non-goods line with Cknum still gets no
        // header Ckname, because lineHasCk was passed to headerNames.
        if (lineHasCk) {
            names << QStringLiteral("lc.ckname AS Ckname");
            nameJoins += QStringLiteral(" LEFT JOIN Z_Ck lc ON lc.cknum = l.Cknum");
        }
    }
    if (k.extraLine) {
        names << QString::fromLatin1(k.extraLine).split(QStringLiteral(", "));
        nameJoins += QString::fromLatin1(k.extraJoin);
    }
    // The core query returns the output names of the left-out columns, which are the text after "
    // AS ". For example, "kh.khname AS Khname" gives "Khname" and "fa.Sortnum AS Sortnum" gives
    // "Sortnum".
    if (core) {
        if (namesLeftOut)
            for (const QString& n : names)
                *namesLeftOut << n.section(QStringLiteral(" AS "), 1).trimmed();
        // nameJoins is dropped together with the names, since no remaining column refers to the
        // aliases it defines.
        return QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + from;
    }
    cols += names;
    return QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + from + nameJoins;
}

} // namespace

// Only line views and Q_BillAllList have a core form. A header view or an unknown name gives an
// empty string, and view names match case-insensitively.
QString ReportViewCore(const QString& view, QStringList* namesLeftOut, Backend backend)
{
    for (const Kind& k : kKinds)
        if (k.lineView && view.compare(QLatin1String(k.lineView), Qt::CaseInsensitive) == 0)
            return lineView(k, true, namesLeftOut);
    if (view.compare(QLatin1String("Q_BillAllList"), Qt::CaseInsensitive) == 0)
        return AllBillsCore(backend, namesLeftOut);
    return {};
}

// Only the all-bills view has a named form built around an inner query; every other view gives an
// empty string.
QString ReportViewNamed(const QString& view, const QString& inner, Backend backend)
{
    if (view.compare(QLatin1String("Q_BillAllList"), Qt::CaseInsensitive) == 0)
        return AllBillsNamed(inner, backend);
    return {};
}

// For a view and one of its code columns, finds the master table and key that supply names, plus
// pairs of (view column, master column). The first kind whose header or line view matches decides
// the result.
CodeNames ReportViewCodeNames(const QString& view, const QString& codeCol)
{
    for (const Kind& k : kKinds) {
        const bool isHeader = view.compare(QLatin1String(k.header), Qt::CaseInsensitive) == 0;
        const bool isLine =
            k.lineView && view.compare(QLatin1String(k.lineView), Qt::CaseInsensitive) == 0;
        if (!isHeader && !isLine)
            continue;
        const Table* head = FindTable(Db::AccountSet, QLatin1String(k.table));
        const Table* line =
            isLine ? FindTable(Db::AccountSet, QLatin1String(k.lineTable)) : nullptr;
        // The code is lowered once so that every comparison below, and hasColumn, use lowercase
        // literals.
        const QString code = codeCol.toLower();
        // A code the line keeps itself is not the header's code the names
        // were joined on.
        const bool headerCode = !hasColumn(line, code) && hasColumn(head, code);
        // When no branch below fills it, out keeps its defaults and is returned that way.
        CodeNames out;
        auto names = [&](const char* table, const char* key,
                         std::vector<std::pair<QString, QString>> n) {
            out.table = QLatin1String(table);
            out.key = QLatin1String(key);
            out.names = std::move(n);
        };
        // Goods names exist only in goods line views, joined on the line's Goodsnum. Each "g.X AS
        // Y" becomes the pair (Y, X); for example, "g.spec AS Spec" gives (Spec, spec).
        if (code == QLatin1String("goodsnum") && isLine && k.goods) {
            static const QRegularExpression col(QStringLiteral("g\\.(\\w+) AS (\\w+)"));
            std::vector<std::pair<QString, QString>> n;
            for (const auto& m : col.globalMatch(QString::fromLatin1(kGoodsCols)))
                n.push_back({m.captured(2), m.captured(1)});
            names("Z_Goods", "Goodsnum", n);
        } else if (code == QLatin1String("cknum")) {
            const bool lineCk = isLine && k.goods && hasColumn(line, code);
            if (lineCk || ((k.joins & JCk) && headerCode))
                names("Z_Ck", "cknum", {{QStringLiteral("Ckname"), QStringLiteral("ckname")}});
        } else if (!headerCode) {
            return {};
        } else if (code == QLatin1String("khnum") && (k.joins & JKh)) {
            names("Z_Kh", "khnum",
                  {{QStringLiteral("Khname"), QStringLiteral("khname")},
                   {QStringLiteral("khsortnum"), QStringLiteral("khsortnum")},
                   {QStringLiteral("Khsortname"), QStringLiteral("khsortname")}});
        } else if (code == QLatin1String("gysnum") && (k.joins & JGys)) {
            names("Z_Gys", "gysnum",
                  {{QStringLiteral("Gysname"), QStringLiteral("gysname")},
                   {QStringLiteral("GysSortnum"), QStringLiteral("GysSortnum")},
                   {QStringLiteral("GysSortname"), QStringLiteral("Gyssortname")}});
        } else if (code == QLatin1String("banknum") && (k.joins & JBank)) {
            names("Z_Bank", "Banknum", {{QStringLiteral("Bankname"), QStringLiteral("Bankname")}});
        } else if (code == QLatin1String("ygnum")) {
            names("Z_Yg", "ygnum", {{QStringLiteral("Ygname"), QStringLiteral("ygname")}});
        } else if (code == QLatin1String("bmnum")) {
            names("Z_Bm", "bmnum", {{QStringLiteral("Bmname"), QStringLiteral("bmname")}});
        }
        // A name the line or the header also keeps would stand twice in the
        // view: it is not taken as the master's.
        std::erase_if(out.names, [&](const std::pair<QString, QString>& n) {
            return hasColumn(line, n.first) || hasColumn(head, n.first);
        });
        return out;
    }
    // A view not described by kKinds has no code names.
    return {};
}

// Each kind's header view is pushed before its line view.
void AddReportViews(std::vector<View>& out)
{
    for (const Kind& k : kKinds) {
        out.push_back({QLatin1String(k.header), headerView(k)});
        if (k.lineView)
            out.push_back({QLatin1String(k.lineView), lineView(k)});
    }
}

} // namespace Schema
