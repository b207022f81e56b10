/*
 * Turns a ReportDef and a ConditionSet into SQL with every value bound, and opens it into a
 * DataSet. FilterParts gathers the fixed where, the boxes, the drill keys and the where hook into
 * one QueryParts of text and binds. BuildReportQuery wraps that around the source, adds grouping,
 * having and order, and derives the count, unordered and page statements, some read without the
 * view's master names. OpenReport finds the key in the registry, checks the conditions, picks the
 * grouping, sets totals and unit columns, then computes the rows or passes the query to OpenQuery.
 * The drill functions turn a row into the next report's conditions or a bill reference.
 */
#include "ReportEngine.h"

#include "Dm.h"
#include "ReportViewNames.h"

#include <QRegularExpression>
#include <map>

namespace Reports {

// ---- Conditions ----

void ConditionSet::SetList(size_t i, int index, const QString& text)
{
    // Both vectors grow so that index i exists. New slots hold 0 and an empty text, the same
    // values List() and ListText() give out of range. For example, SetList(2, 1) on empty lists
    // gives lists {0, 0, 1}.
    if (lists.size() <= i)
        lists.resize(i + 1, 0);
    if (listTexts.size() <= i)
        listTexts.resize(i + 1);
    lists[i] = index;
    listTexts[i] = text;
}

// A name that was never set counts as unticked.
bool ConditionSet::Check(const QString& name) const
{
    const auto it = checks.find(name);
    return it != checks.end() && it->second;
}

// An unknown name gives an empty PickBox, which applyPick turns into no condition.
PickBox ConditionSet::Pick(const QString& name) const
{
    const auto it = picks.find(name);
    return it == picks.end() ? PickBox{} : it->second;
}

ConditionSet DefaultConditions(const QDate& serverDate)
{
    ConditionSet c;
    // Any server date gives the 1st of its own month through that day.
    c.sdate = QDate(serverDate.year(), serverDate.month(), 1);
    c.edate = serverDate;
    return c;
}

// And always writes a leading " AND ", because BuildReportQuery appends the where text after
// "WHERE 1=1". The binds are appended in the same order as the placeholders.
void QueryParts::And(const QString& cond, const QVariantList& b)
{
    where += QStringLiteral(" AND ") + cond;
    binds += b;
}

void QueryParts::AndHaving(const QString& cond, const QVariantList& b)
{
    // The having text has no anchor, so the first condition goes in bare and later ones are joined
    // with AND. BuildReportQuery adds " HAVING " in front.
    having += (having.isEmpty() ? QString() : QStringLiteral(" AND ")) + cond;
    havingBinds += b;
}

// ---- Definitions ----

QString BasUnitquanExpr()
{
    // The quantity is rounded, made a whole number, then text. For example, basicquan 12.6 with
    // unit 'kg' gives '13kg', and a null unit gives '13'.
    return QStringLiteral(
        "CAST(CAST(ROUND(basicquan, 0) AS INTEGER) AS TEXT) || COALESCE(basicUnits, '')");
}

Filter Filter::Std(Box b)
{
    // Boxes without standard columns (List, Check, Pick, QuanCmp) come back with only the box set.
    // QuanCmp needs Cols before use: an empty column makes checkedColumn throw.
    Filter f;
    f.box = b;
    switch (b) {
    case Box::Billnum:
        f.codeCol = QStringLiteral("Billnum");
        // The bill number box also matches the ticket column, so applyFilter binds the number
        // against either.
        f.pjCol = QStringLiteral("pjnum");
        break;
    case Box::Kh:
        f.Cols(QStringLiteral("khnum"), QStringLiteral("khname"), QStringLiteral("khsortnum"));
        break;
    case Box::Gys:
        f.Cols(QStringLiteral("gysnum"), QStringLiteral("gysname"), QStringLiteral("gyssortnum"));
        break;
    case Box::Hy:
        // A member card has no name column: applyFilter's Hy case matches typed text against the
        // card column itself.
        f.Cols(QStringLiteral("Cardnum"), {}, QStringLiteral("Membertypenum"));
        break;
    case Box::Goods:
        f.Cols(QStringLiteral("goodsnum"), QStringLiteral("goodsname"),
               QStringLiteral("goodssortnum"));
        break;
    case Box::Spec:
        f.codeCol = QStringLiteral("spec");
        break;
    case Box::Bank:
        f.Cols(QStringLiteral("banknum"), QStringLiteral("bankname"));
        break;
    case Box::Ck:
        f.Cols(QStringLiteral("cknum"), QStringLiteral("ckname"));
        break;
    case Box::Sh:
        f.codeCol = QStringLiteral("Issh");
        break;
    case Box::Yg:
        f.Cols(QStringLiteral("Ygnum"), QStringLiteral("Ygname"));
        break;
    case Box::Bm:
        f.Cols(QStringLiteral("Bmnum"), QStringLiteral("Bmname"));
        break;
    case Box::Czy:
        f.codeCol = QStringLiteral("Czy");
        break;
    case Box::Entmen:
        f.codeCol = QStringLiteral("Entmen");
        break;
    case Box::Dates:
        f.codeCol = QStringLiteral("billdate");
        break;
    case Box::QuickFind:
        // Quick find searches three columns: code, name, and py in the sort slot.
        f.Cols(QStringLiteral("goodsnum"), QStringLiteral("goodsname"), QStringLiteral("py"));
        break;
    default:
        break;
    }
    return f;
}

std::vector<Filter> Filter::Boxes(std::initializer_list<Box> boxes)
{
    std::vector<Filter> out;
    for (Box b : boxes)
        out.push_back(Std(b));
    return out;
}

Filter Filter::ListBox(int i)
{
    // A list box starts from Std, which sets nothing for Box::List, so only the list index is
    // added.
    Filter f = Std(Box::List);
    f.list = i;
    return f;
}

ReportDef ReportDef::Named(const ReportNames& n)
{
    ReportDef d;
    d.key = QString::fromUtf8(n.key);
    d.title = QString::fromUtf8(n.title);
    // A null caption takes the title. The other names keep the empty defaults of ReportNames.
    d.caption = n.caption ? QString::fromUtf8(n.caption) : d.title;
    d.objectName = QString::fromUtf8(n.object);
    d.dialogCaption = QString::fromUtf8(n.dialogCaption);
    d.dialogObjectName = QString::fromUtf8(n.dialogObject);
    return d;
}

const Grouping& ReportDef::GroupingAt(int i) const
{
    // A definition with no groupings gets one shared default Grouping (no select, no group by,
    // layout 0).
    static const Grouping none;
    if (groupings.empty())
        return none;
    // An index out of range, including -1, falls back to the first grouping. For example, with 3
    // groupings, i = 5 gives groupings[0].
    if (i < 0 || i >= int(groupings.size()))
        return groupings.front();
    return groupings[size_t(i)];
}

int ReportDef::LayoutOf(int grouping) const
{
    // The layout follows GroupingAt's fallback, so a bad grouping index yields the first
    // grouping's layout.
    return GroupingAt(grouping).layout;
}

const Layout* ReportDef::FindLayout(int number) const
{
    // Returns the first layout with that number, or null; OpenReport then sets no total fields.
    for (const Layout& l : layouts)
        if (l.number == number)
            return &l;
    return nullptr;
}

namespace {

std::map<QString, ReportDef>& registry()
{
    // The map is built on first use and keyed by the lowercased key, so both registering and
    // lookup ignore case.
    static std::map<QString, ReportDef> r;
    return r;
}

// A column name of a definition: letters, digits and "_" only, so that a
// mistake in a definition cannot change what a statement does.
const QString& checkedColumn(const QString& col)
{
    // The pattern allows a letter or "_" first, then letters, digits, "_" and "." (so "t.col"
    // passes). Anything else, including an empty name, throws before any SQL is built.
    static const QRegularExpression ok(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.]*$"));
    if (!ok.match(col).hasMatch())
        throw std::invalid_argument("not a column name: " + col.toStdString());
    return col;
}

bool blank(const QString& s)
{
    // A text of spaces alone counts as empty.
    return s.trimmed().isEmpty();
}

void addEq(QueryParts& p, const QString& col, const QVariant& v)
{
    p.And(checkedColumn(col) + QStringLiteral(" = ?"), {v});
}

void addPrefix(QueryParts& p, const QString& col, const QString& prefix)
{
    // The trimmed prefix is escaped and then gets "%". Category "01" matches "01" and "0102", and
    // a "_" in the code matches only a literal underscore.
    p.And(checkedColumn(col) + QStringLiteral(" LIKE ? ESCAPE '\\'"),
          {LikeLiteral(prefix.trimmed(), {}, QStringLiteral("%"))});
}

void applyDual(QueryParts& p, const Filter& f, const DualBox& b)
{
    // In category mode, only a picked code with a sort column counts; typed text is ignored.
    if (b.sortMode) {
        // Typed text never counts in category mode: only the pick.
        if (!blank(b.code) && !f.sortCol.isEmpty())
            addPrefix(p, f.sortCol, b.code);
        return;
    }
    // A picked code wins over the text. Typed text matches the name column, or the code column
    // when the box has no name column.
    if (!blank(b.code))
        addEq(p, f.codeCol, b.code.trimmed());
    else if (!blank(b.text))
        addEq(p, f.nameCol.isEmpty() ? f.codeCol : f.nameCol, b.text.trimmed());
}

void applyPick(QueryParts& p, const Filter& f, const PickBox& b)
{
    // A typed name is matched only when the box has a name column; otherwise the text alone adds
    // nothing.
    if (!blank(b.code))
        addEq(p, f.codeCol, b.code.trimmed());
    else if (!blank(b.text) && !f.nameCol.isEmpty())
        addEq(p, f.nameCol, b.text.trimmed());
}

const char* quanOp(QuanOp op)
{
    switch (op) {
    case QuanOp::Greater:
        return ">";
    case QuanOp::GreaterEq:
        return ">=";
    case QuanOp::Equal:
        return "=";
    case QuanOp::LessEq:
        return "<=";
    case QuanOp::Less:
        return "<";
    case QuanOp::None:
        break;
    }
    // QuanOp::None gives null, which applyFilter takes as no condition.
    return nullptr;
}

void applyFilter(QueryParts& p, const ReportDef& def, const Filter& f, const ConditionSet& c,
                 Backend backend)
{
    // Each box reads its own field of the conditions. A blank value adds no condition.
    switch (f.box) {
    case Box::Billnum:
        if (!blank(c.billnum)) {
            if (f.pjCol.isEmpty())
                addEq(p, f.codeCol, c.billnum.trimmed());
            else
                p.And(QStringLiteral("(%1 = ? OR %2 = ?)")
                          .arg(checkedColumn(f.codeCol), checkedColumn(f.pjCol)),
                      {c.billnum.trimmed(), c.billnum.trimmed()});
        }
        break;
    case Box::Kh:
        applyDual(p, f, c.kh);
        break;
    case Box::Gys:
        applyDual(p, f, c.gys);
        break;
    case Box::Goods:
        applyDual(p, f, c.goods);
        break;
    case Box::Hy:
        // The card type is matched exactly, not as a prefix as in applyDual. Name mode matches the
        // typed text against the card column.
        if (c.hy.sortMode) {
            if (!blank(c.hy.code))
                addEq(p, f.sortCol, c.hy.code.trimmed());
        } else if (!blank(c.hy.text)) {
            addEq(p, f.codeCol, c.hy.text.trimmed());
        }
        break;
    case Box::Spec:
        if (!blank(c.spec))
            addEq(p, f.codeCol, c.spec.trimmed());
        break;
    case Box::Bank:
        applyPick(p, f, c.bank);
        break;
    case Box::Ck:
        applyPick(p, f, c.ck);
        break;
    case Box::Yg:
        applyPick(p, f, c.yg);
        break;
    case Box::Bm:
        applyPick(p, f, c.bm);
        break;
    case Box::Pick:
        applyPick(p, f, c.Pick(f.name));
        break;
    case Box::Sh:
        // The approval state is written as a literal 1 or 0 with no bind; All adds nothing.
        if (c.sh == ShState::Approved)
            p.And(checkedColumn(f.codeCol) + QStringLiteral(" = 1"));
        else if (c.sh == ShState::Unapproved)
            p.And(checkedColumn(f.codeCol) + QStringLiteral(" = 0"));
        break;
    case Box::Czy:
        if (!blank(c.czy))
            addEq(p, f.codeCol, c.czy.trimmed());
        break;
    case Box::Entmen:
        if (!blank(c.entmen))
            addEq(p, f.codeCol, c.entmen.trimmed());
        break;
    case Box::Dates:
        // Each end of the range is optional and inclusive. A missing or invalid date leaves that
        // side open.
        if (c.sdate.isValid())
            p.And(checkedColumn(f.codeCol) + QStringLiteral(" >= ?"), {c.sdate});
        if (c.edate.isValid())
            p.And(checkedColumn(f.codeCol) + QStringLiteral(" <= ?"), {c.edate});
        break;
    case Box::List: {
        // A bad list index adds nothing. So does a grouping list, whose choice picks the grouping
        // through GroupingOf instead of filtering.
        if (f.list < 0 || f.list >= int(def.lists.size()))
            break;
        const ListDef& l = def.lists[size_t(f.list)];
        if (l.grouping)
            break;
        const int i = c.List(size_t(f.list));
        // A chosen index out of range, or an item with an empty where, adds nothing. Otherwise the
        // item's own binds go with its text.
        if (i >= 0 && i < int(l.items.size()) && !l.items[size_t(i)].where.isEmpty())
            p.And(l.items[size_t(i)].where, l.items[size_t(i)].binds);
        break;
    }
    case Box::Check: {
        // The tick chooses between the two fixed texts. afterGrouping sends the text to HAVING,
        // and no values are bound.
        const QString cond = c.Check(f.name) ? f.whenChecked : f.whenUnchecked;
        if (!cond.isEmpty()) {
            if (f.afterGrouping)
                p.AndHaving(cond);
            else
                p.And(cond);
        }
        break;
    }
    case Box::QuanCmp:
        if (const char* op = quanOp(c.quan.op))
            p.And(QStringLiteral("%1 %2 ?").arg(checkedColumn(f.codeCol), QLatin1String(op)),
                  {c.quan.value});
        break;
    case Box::QuickFind:
        // The quick-find text is not trimmed and is wrapped in "%" on both sides. Each non-empty
        // column gets its own placeholder with the same pattern, ORed in parentheses. For example,
        // "ab" binds "%ab%" three times.
        if (!c.quickFind.isEmpty()) {
            const QString like = Dialect::LikeCI(backend);
            const QString pat = LikeLiteral(c.quickFind, QStringLiteral("%"), QStringLiteral("%"));
            QStringList ors;
            QVariantList b;
            for (const QString& col : {f.codeCol, f.nameCol, f.sortCol}) {
                if (col.isEmpty())
                    continue;
                ors << QStringLiteral("%1 %2 ? ESCAPE '\\'").arg(checkedColumn(col), like);
                b << pat;
            }
            p.And(QLatin1Char('(') + ors.join(QStringLiteral(" OR ")) + QLatin1Char(')'), b);
        }
        break;
    }
}

QString fromClause(const ReportDef& def)
{
    static const QRegularExpression bare(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QString alias = def.alias.isEmpty() ? QStringLiteral("a") : def.alias;
    // A bare identifier is a view name, read as "FROM view alias". Anything else is a derived
    // table in parentheses. The alias defaults to "a".
    if (bare.match(def.source).hasMatch())
        return QStringLiteral(" FROM %1 %2").arg(def.source, alias);
    return QStringLiteral(" FROM (%1) %2").arg(def.source, alias);
}

} // namespace

void RegisterReport(ReportDef def)
{
    const QString k = def.key.toLower();
    // Registering the same key again, in any case, replaces the stored definition.
    registry()[k] = std::move(def);
}

const ReportDef* FindReport(const QString& key)
{
    const auto it = registry().find(key.toLower());
    return it == registry().end() ? nullptr : &it->second;
}

std::vector<const ReportDef*> RegisteredReports()
{
    std::vector<const ReportDef*> out;
    // Definitions come in map order, that is sorted by lowercased key.
    for (const auto& [k, d] : registry())
        out.push_back(&d);
    return out;
}

QString LikeLiteral(const QString& text, const QString& head, const QString& tail)
{
    QString t = text;
    // The backslash is escaped first, so the escapes added for "%" and "_" are not doubled. For
    // example, "5%_" becomes "5\%\_", which matches the ESCAPE '\' the callers write.
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    t.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return head + t + tail;
}

int GroupingOf(const ReportDef& def, const ReportRequest& req)
{
    // The first that applies wins: an explicit request grouping (0 or more), the definition's
    // groupingOf, the chosen item of the first grouping list, else 0.
    if (req.grouping >= 0)
        return req.grouping;
    if (def.groupingOf)
        return def.groupingOf(req.conds);
    for (size_t i = 0; i < def.lists.size(); ++i)
        if (def.lists[i].grouping)
            return req.conds.List(i);
    return 0;
}

// Refusals are thrown as ReportRefused before any query runs. The date order is checked only for
// bars that show a start and an end.
void CheckConditions(const QSqlDatabase& db, const ReportDef& def, const ConditionSet& conds)
{
    // A span of months is not checked: a start month after the end month
    // gives no rows.
    if (def.dateBar != DateBar::Hidden && def.dateBar != DateBar::YearMonths &&
        conds.sdate.isValid() && conds.edate.isValid() && conds.edate < conds.sdate)
        throw ReportRefused(def.dateCheckText);
    if (def.check) {
        const QString refusal = def.check(db, conds);
        if (!refusal.isEmpty())
            throw ReportRefused(refusal);
    }
}

QueryParts FilterParts(const ReportDef& def, int grouping, const ConditionSet& conds,
                       Backend backend)
{
    QueryParts p;
    // Order matters for binds: the fixed where first, then the boxes in their dialog order, then
    // the drill keys, then the hook. Each part's binds follow its placeholders.
    if (!def.where.isEmpty())
        p.And(def.where, def.whereBinds);
    // Boxes a list choice switches off add nothing, as in the dialog.
    std::vector<PanelState> panels;
    if (def.listChange)
        panels = def.listChange(conds);
    for (const Filter& f : def.filters) {
        bool off = false;
        // A box is off when any panel state for the same box and name is disabled, hidden or
        // emptied.
        for (const PanelState& ps : panels)
            if (ps.box == f.box && ps.name == f.name && (!ps.enabled || !ps.visible || ps.emptied))
                off = true;
        if (!off && f.inQuery)
            applyFilter(p, def, f, conds, backend);
    }
    // A drill key must name one of the definition's key columns (case ignored), else it throws.
    // Its value is bound as given.
    for (const KeyCondition& k : conds.keys) {
        bool known = false;
        for (const QString& c : def.keyColumns)
            known = known || c.compare(k.column, Qt::CaseInsensitive) == 0;
        if (!known)
            throw std::invalid_argument("not a key column of " + def.key.toStdString() + ": " +
                                        k.column.toStdString());
        addEq(p, k.column, k.value);
    }
    if (def.whereHook)
        def.whereHook(conds, grouping, p);
    return p;
}

// Splits a GROUP BY of codes and names over report views into codes grouped first and names looked
// up after. Any column that is not a plain identifier, or an empty source list, returns a split
// with any false.
GroupSplit SplitGroupNames(const QString& groupCols, const QStringList& sources)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    GroupSplit out;
    QStringList cols;
    for (const QString& c : groupCols.split(QLatin1Char(','))) {
        cols << c.trimmed();
        if (!plain.match(cols.last()).hasMatch() || sources.isEmpty())
            return out;
    }
    std::vector<bool> moved(size_t(cols.size()), false);
    std::vector<QString> expr(size_t(cols.size()));
    QStringList select;
    int n = 0;
    for (const QString& code : cols) {
        // The names of this code, as every source gives them.
        std::vector<std::pair<QString, QString>> names;
        QString table, key;
        // A code gets names only when every source maps it to the same master table. The names
        // kept are the pairs (view column, master column) that all sources share, case ignored. A
        // source that lacks the code clears them.
        for (const QString& src : sources) {
            const Schema::CodeNames cn = Schema::ReportViewCodeNames(src, code);
            if (cn.table.isEmpty() || (!table.isEmpty() && cn.table != table)) {
                names.clear();
                table.clear();
                break;
            }
            if (table.isEmpty()) {
                table = cn.table;
                key = cn.key;
                names = cn.names;
            } else {
                std::erase_if(names, [&](const std::pair<QString, QString>& a) {
                    for (const auto& b : cn.names)
                        if (a.first.compare(b.first, Qt::CaseInsensitive) == 0 &&
                            a.second.compare(b.second, Qt::CaseInsensitive) == 0)
                            return false;
                    return true;
                });
            }
        }
        bool used = false;
        const QString alias = QStringLiteral("n%1").arg(n);
        // Each group column equal to one of the code's view names becomes "nN.masterCol AS col".
        // The alias nN counts only codes that got names, and moved stops a later code from
        // claiming the same column.
        for (int i = 0; i < cols.size(); ++i)
            for (const auto& [viewCol, masterCol] : names)
                if (!moved[size_t(i)] && cols[i].compare(viewCol, Qt::CaseInsensitive) == 0) {
                    moved[size_t(i)] = true;
                    used = true;
                    expr[size_t(i)] = QStringLiteral("%1.%2 AS %3").arg(alias, masterCol, cols[i]);
                    select << expr[size_t(i)];
                }
        if (used) {
            // A LEFT JOIN keeps groups whose code has no master row; their names come out null.
            out.nameJoins +=
                QStringLiteral(" LEFT JOIN %1 %2 ON %2.%3 = t.%4").arg(table, alias, key, code);
            ++n;
        }
    }
    // With no name moved, any stays false and the caller keeps its plain grouped query.
    if (select.isEmpty())
        return out;
    QStringList inner, outer;
    // Unmoved columns (the codes and any name without a shared mapping) stay in the inner grouped
    // query as t.col. Moved ones take their join expression in the outer list.
    for (int i = 0; i < cols.size(); ++i) {
        if (!moved[size_t(i)]) {
            inner << cols[i];
            outer << QStringLiteral("t.") + cols[i];
        } else {
            outer << expr[size_t(i)];
        }
    }
    out.outerCols = outer.join(QStringLiteral(", "));
    out.any = true;
    out.innerCols = inner.join(QStringLiteral(", "));
    out.nameSelect = select.join(QStringLiteral(", "));
    return out;
}

QString SourceWithoutNames(const QString& view, const QString& rest, Backend backend)
{
    QStringList leftOut;
    // An empty core means the view joins no masters, so the view itself is used.
    const QString core = Schema::ReportViewCore(view, &leftOut, backend);
    if (core.isEmpty())
        return view;
    // The lean core is used only when none of the columns it leaves out appears as a whole word
    // (case ignored) in the rest of the statement. Returning the view unchanged is what callers
    // compare against.
    for (const QString& n : leftOut) {
        const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(n)),
                                      QRegularExpression::CaseInsensitiveOption);
        if (word.match(rest).hasMatch())
            return view;
    }
    return QLatin1Char('(') + core + QLatin1Char(')');
}

QString JoinGroupNames(const GroupSplit& split, const QString& inner)
{
    // Wrapped once more, so that the report's order names the columns of
    // the rows alone, never a master's column of the same name.
    return QStringLiteral("SELECT * FROM (SELECT %1, t.* FROM (%2) t%3) vm_named")
        .arg(split.nameSelect, inner, split.nameJoins);
}

ReportQuery BuildReportQuery(const ReportDef& def, int grouping, const ConditionSet& conds,
                             Backend backend)
{
    const Grouping& g = def.GroupingAt(grouping);
    QueryParts p = FilterParts(def, grouping, conds, backend);
    // The grouping's fixed having joins after the boxes' having conditions, and has no binds.
    if (!g.having.isEmpty())
        p.AndHaving(g.having);

    QString select = g.select;
    // No select of its own: every source column plus the derived columns, each name checked.
    if (select.isEmpty()) {
        select = QStringLiteral("*");
        for (const auto& [name, expr] : def.derived)
            select += QStringLiteral(", %1 AS %2").arg(expr, checkedColumn(name));
    }
    QString from = fromClause(def);
    QVariantList binds;
    std::vector<std::pair<QString, QString>> pgSettings;
    // A built source replaces the view. Its binds come first because its placeholders come first
    // in the FROM, then the where binds, then the having binds.
    if (def.sourceFn) {
        const SourceSql src = def.sourceFn(conds, grouping, backend);
        const QString alias = def.alias.isEmpty() ? QStringLiteral("a") : def.alias;
        from = QStringLiteral(" FROM (%1) %2").arg(src.sql, alias);
        binds = src.binds;
        pgSettings = src.pgSettings;
    }
    const QString filtered = from + QStringLiteral(" WHERE 1=1") + p.where;
    binds += p.binds;
    QString having;
    if (!p.having.isEmpty()) {
        having = QStringLiteral(" HAVING ") + p.having;
        binds += p.havingBinds;
    }
    // groupedBy gives the filtered body with an optional GROUP BY and the having. It is reused for
    // the inner query of a name split.
    auto groupedBy = [&](const QString& cols) {
        return filtered + (cols.isEmpty() ? QString() : QStringLiteral(" GROUP BY ") + cols) +
               having;
    };
    const QString body = groupedBy(g.groupBy);
    ReportQuery q;
    q.binds = binds;
    q.pgSettings = std::move(pgSettings);
    QString unordered = QStringLiteral("SELECT ") + select + body;
    // The query read from its source's lines and headers alone when it
    // names none of the names the source joins from masters.
    const auto withoutNames = [&](const QString& query) {
        // The statement is rebuilt around the lean source. It is left as it is for a built source,
        // when the FROM text is not found, or when SourceWithoutNames keeps the view.
        const qsizetype at = query.indexOf(from);
        if (def.sourceFn || at < 0)
            return query;
        const QString head = query.left(at), read = query.mid(at + from.size());
        const QString src = SourceWithoutNames(def.source, head + QLatin1Char(' ') + read, backend);
        if (src == def.source)
            return query;
        return head +
               QStringLiteral(" FROM %1 %2")
                   .arg(src, def.alias.isEmpty() ? QStringLiteral("a") : def.alias) +
               read;
    };
    // Grouped by codes and their names over a report view: grouped by the
    // codes, the names joined after.
    if (!g.groupBy.isEmpty() && !def.sourceFn && select.startsWith(g.groupBy)) {
        static const QRegularExpression bare(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        const GroupSplit split = bare.match(def.source).hasMatch()
                                     ? SplitGroupNames(g.groupBy, {def.source})
                                     : GroupSplit{};
        if (split.any) {
            // Reading no name, the grouped rows come from the lines and their
            // headers alone, without a lookup per line for each name.
            QString inner = QStringLiteral("SELECT ") + split.innerCols +
                            select.mid(g.groupBy.size()) + groupedBy(split.innerCols);
            inner = withoutNames(inner);
            unordered = JoinGroupNames(split, inner);
        }
    }
    QStringList terms;
    // A sourceOrdered grouping over a built source adds no order. Otherwise it is the report's
    // order, then the tie-break.
    if (!g.orderBy.isEmpty() && !(g.sourceOrdered && def.sourceFn))
        terms << g.orderBy;
    if (!g.tieBreak.isEmpty() && !(g.sourceOrdered && def.sourceFn))
        terms << g.tieBreak;
    // A summary's groups without a key (bills that name no salesperson,
    // department, …) come where the embedded back end puts them, on either
    // back end. A list is ordered by its rows' dates, entry times, numbers
    // and codes, which a saved bill or a master row always has: its order
    // stays the one a date or code index gives on the server, which placing
    // nulls would turn into a sort of every row of the period.
    QString order = terms.join(QStringLiteral(", "));
    if (!g.groupBy.isEmpty())
        order = Dialect::OrderBy(backend, order);
    q.sql = unordered;
    // A list's count and totals need no names: read without them.
    q.unorderedSql = g.groupBy.isEmpty() ? withoutNames(unordered) : unordered;
    if (!order.isEmpty())
        q.sql += QStringLiteral(" ORDER BY ") + order;
    // An ungrouped list without having counts its body directly. Anything grouped or filtered
    // after grouping counts the rows of the full unordered query.
    q.countSql = g.groupBy.isEmpty() && p.having.isEmpty()
                     ? withoutNames(QStringLiteral("SELECT COUNT(*)") + body)
                     : QStringLiteral("SELECT COUNT(*) FROM (%1) vm_count").arg(unordered);
    // A list's page cut from its rows without names, the names looked up for
    // the page's rows alone: the first screen sorts codes and dates, not
    // every row with its names.
    if (g.groupBy.isEmpty() && p.having.isEmpty() && !def.sourceFn &&
        select == QLatin1String("*") && !order.isEmpty()) {
        const QString lean = withoutNames(q.sql);
        const QString named =
            lean == q.sql ? QString()
                          : Schema::ReportViewNamed(
                                def.source, lean + QStringLiteral(" LIMIT ? OFFSET ?"), backend);
        if (!named.isEmpty())
            q.pageSql = QStringLiteral("SELECT * FROM (%1) vm_page ORDER BY %2").arg(named, order);
    }
    // The lean count source shares sourceFn's placeholders, so q.binds still fit, followed by the
    // where and having binds.
    if (def.sourceFn && def.countSourceFn && g.groupBy.isEmpty()) {
        // The count and the totals from the lean rows: the same conditions
        // over the same placeholders.
        const SourceSql lean = def.countSourceFn(conds, grouping, backend);
        const QString alias = def.alias.isEmpty() ? QStringLiteral("a") : def.alias;
        q.unorderedSql = QStringLiteral("SELECT * FROM (%1) %2 WHERE 1=1").arg(lean.sql, alias) +
                         p.where + having;
        q.countSql = QStringLiteral("SELECT COUNT(*) FROM (%1) vm_count").arg(q.unorderedSql);
    }
    return q;
}

void OpenReport(DataSet& out, const QSqlDatabase& db, const ReportRequest& req)
{
    const ReportDef* def = FindReport(req.key);
    if (!def)
        throw std::invalid_argument("no report " + req.key.toStdString());
    // Refusals are thrown here, before any state of `out` changes.
    CheckConditions(db, *def, req.conds);
    const int grouping = GroupingOf(*def, req);
    ConditionSet conds = req.conds;
    if (!conds.serverDate.isValid())
        conds.serverDate = req.serverDate;
    // Total fields are set from the layout's summed columns only when the DataSet has none yet, so
    // totals set by the caller stay.
    if (out.TotalFields().isEmpty())
        if (const Layout* l = def->FindLayout(def->LayoutOf(grouping))) {
            QStringList sums;
            for (const LayoutCol& c : l->cols)
                if (c.sum)
                    sums << c.field;
            out.SetTotalFields(sums);
        }
    // The definition's unit columns come first, then the grouping's. None at all clears any
    // earlier row columns with nullptr.
    std::vector<Engine::UnitColumn> units = def->unitColumns;
    for (const Engine::UnitColumn& c : def->GroupingAt(grouping).unitColumns)
        units.push_back(c);
    out.SetRowColumns(units.empty() ? nullptr : Engine::UnitColumns(db, std::move(units)));
    if (def->compute) {
        // The computation gets the request's server date apart from conds, whose date may have
        // been filled from it.
        def->compute(ComputedRun{db, conds, req.serverDate, grouping}, out);
        return;
    }
    const ReportQuery q = BuildReportQuery(*def, grouping, conds, Dialect::Of(db));
    OpenQuery(out, db, q, def->wholeRead);
}

void OpenQuery(DataSet& out, const QSqlDatabase& db, const ReportQuery& q, bool whole)
{
    // set_config with true lasts until its transaction ends. Outermost, the commit ends the
    // settings. Nested, each old value is read first and set back after the read.
    if (!q.pgSettings.empty() && Dialect::Of(db) == Backend::PostgreSQL) {
        // The settings hold for this read's own transaction and end with
        // it; inside a caller's, they are put back after the read.
        TxGuard tx(db);
        const QString set = QStringLiteral("SELECT set_config(?, ?, true)");
        std::vector<std::pair<QString, QString>> was;
        for (const auto& [name, value] : q.pgSettings) {
            if (!tx.IsOutermost())
                was.emplace_back(
                    name,
                    ScalarOn(db, QStringLiteral("SELECT current_setting(?)"), {name}).toString());
            RunQuery(db, set, {name, value});
        }
        // The recursive call has no settings, so it goes on to one of the plain reads below.
        ReportQuery plain = q;
        plain.pgSettings.clear();
        OpenQuery(out, db, plain, whole);
        for (const auto& [name, value] : was)
            RunQuery(db, set, {name, value});
        tx.Commit();
        return;
    }
    // Whole reads take every row at once. PostgreSQL reads 200 rows a page. Other back ends open
    // the ordered query, with the unordered one for the count and totals.
    if (whole) {
        out.OpenWhole(db, q.sql, q.binds);
    } else if (Dialect::Of(db) == Backend::PostgreSQL) {
        // The driver reads a whole result before its first row: a page at a
        // time shows the first screen at once.
        PagedQuery pq;
        // q.binds fill the placeholders before LIMIT and OFFSET. The count uses the same binds,
        // since it shares the where text.
        pq.sql = q.pageSql.isEmpty() ? q.sql + QStringLiteral(" LIMIT ? OFFSET ?") : q.pageSql;
        pq.before = q.binds;
        pq.countSql = q.countSql;
        pq.countBinds = q.binds;
        pq.wholeSql = q.sql;
        pq.unorderedSql = q.unorderedSql;
        out.OpenPaged(db, pq, 200);
    } else {
        out.Open(db, q.sql, q.binds, q.unorderedSql);
    }
}

std::unique_ptr<DataSet> RunReport(const QSqlDatabase& db, const ReportRequest& req)
{
    // The caller owns the returned DataSet. OpenReport's exceptions pass through, and the DataSet
    // is freed with them.
    auto ds = std::make_unique<DataSet>();
    OpenReport(*ds, db, req);
    return ds;
}

DrillTarget DrillToReport(const ReportDef& def, int grouping, const ConditionSet& conds,
                          const DataSet& rows, int row, const QDate& serverDate)
{
    DrillTarget t;
    const Drill& d = def.GroupingAt(grouping).drill;
    // ok stays false for a drill that is not to a report and for a row out of range.
    if (d.kind != Drill::Report || row < 0 || row >= rows.RecordCount())
        return t;
    t.ok = true;
    t.key = d.report;
    t.conds = conds;
    // A type or grouping choice of the source is not carried.
    t.conds.lists.clear();
    t.conds.listTexts.clear();
    if (d.serverMonth && serverDate.isValid()) {
        t.conds.sdate = QDate(serverDate.year(), serverDate.month(), 1);
        t.conds.edate = serverDate;
    }
    if (d.dropWarehouse)
        t.conds.ck = {};
    if (d.byRow) {
        // byRow decides the target and its conditions on its own; the key pairs are not used.
        t.ok = d.byRow(rows, row, t.key, t.conds);
        return t;
    }
    for (const auto& [from, to] : d.keys) {
        QVariant v = rows.Value(row, from);
        // String keys are trimmed, so padded codes match the target's key columns. FilterParts
        // then checks each column against the target's keyColumns.
        if (v.typeId() == QMetaType::QString)
            v = v.toString().trimmed();
        t.conds.keys.push_back({to, v});
    }
    return t;
}

BillRef DrillToBill(const ReportDef& def, int grouping, const DataSet& rows, int row)
{
    const Drill& d = def.GroupingAt(grouping).drill;
    if (d.kind != Drill::Bill || row < 0 || row >= rows.RecordCount())
        return {};
    BillRef b;
    // The bill type is the fixed code, or the trimmed value of the row's type column when one is
    // named. Drills of any other kind, or rows out of range, give an empty BillRef.
    b.code = d.billTypeColumn.isEmpty() ? d.billType
                                        : rows.Value(row, d.billTypeColumn).toString().trimmed();
    b.billnum = rows.Value(row, d.billnumColumn).toString().trimmed();
    return b;
}

} // namespace Reports
