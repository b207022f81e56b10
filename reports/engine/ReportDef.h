#pragma once

// ---- Reports as data ----
//
// A report is a ReportDef: a table entry that says where its rows come from,
// which boxes its condition dialog shows and which column each box binds to,
// how it groups, what a row drills into, and how its window looks. The
// engine (ReportEngine.h) turns a definition and a ConditionSet into a query
// with every value bound; the generic condition dialog and result window
// (reports/ui) read the same definition. No report has a window class of its
// own unless it computes its rows (ComputedReport) or has a filter bar.
//
// How to add a report
// 1. In your family's folder (reports/stock is one; a family is a library
//    without widgets), write a function that fills a ReportDef and calls
//    RegisterReport(def). Name it in the family's CMakeLists.txt:
//        velmora_report_family(velmora_reports_stock RegisterStockReports)
//    Every such function runs in RegisterAllReports() (ReportFamilies.h),
//    which the program, the tests and the benchmark call. Nobody edits a
//    central list.
// 2. Fill the definition:
//      key, title (ModName), caption (menu text), dialogCaption;
//      source: a view of db/ or a derived table written in code, read as
//        "(source) AS alias";
//      where: fixed conditions of the source ("Billtype = 'IN'");
//      filters: the boxes the dialog shows, in their order, each with the
//        columns it binds to (Filter::Std(...) gives the standard columns);
//      lists: the type or grouping lists, each item with its condition;
//      groupings: one for a detail list, one per item of the grouping list
//        for a summary (select list, group by, order by, drill, layout);
//      derived: extra columns ("basUnitquan"); unitColumns: quantities
//        written in their goods' units, computed as the rows are read;
//      flags: cost key, fixed size, multi-layout, unsorted, row numbers…;
//      layouts: the factory column layout of each layout number; every field
//        it names must be a field of the rows (a test checks this).
// 3. Add a case folder under tests/reports/cases/<key>/ (see the README
//    there) and, for a heavy report, an entry in bench/bench_reports.
// 4. Anything the vocabulary lacks is added to the engine for every report,
//    in a commit of its own, before the definitions that use it.

#include "ReportConditions.h"
#include "SqlDialect.h"
#include "UnitColumns.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class DataSet;
class QSqlDatabase;

namespace Reports {

// The column "basUnitquan" of a line list: the basic quantity as a whole
// number followed by the basic unit's name.
QString BasUnitquanExpr();

// The condition boxes of the dialog base.
enum class Box {
    Billnum, // bill or ticket number
    Kh,      // customer, or customer category
    Gys,     // supplier, or supplier category
    Hy,      // member card, or card type
    Goods,   // goods, or goods category
    Spec,
    Bank,
    Ck,
    Sh,   // approval state list
    List, // a list of the definition (Filter::list tells which)
    Yg,   // salesperson
    Bm,   // department
    Czy,  // operator
    Entmen,
    Dates,
    Check,     // a check box of the definition (Filter::name)
    Pick,      // a pick-only box of the definition (Filter::name)
    QuanCmp,   // quantity comparison
    QuickFind, // literal text in goods code, name or pinyin code
};

// How a box binds to the columns of the report's source. Column names come
// from the definition, never from input; values are bound.
struct Filter
{
    Box box = Box::Dates;
    QString caption; // empty: the base caption
    // Columns: code, name and category (dual boxes), or the one column.
    QString codeCol, nameCol, sortCol;
    // Billnum: also the ticket number column (empty: bill number only).
    QString pjCol;
    // Box::List: which list; Box::Check / Box::Pick: the box's name.
    int list = 0;
    QString name;
    // Check box: condition added while ticked (empty: the box only feeds a
    // hook), and whether it applies after grouping (HAVING).
    QString whenChecked;
    QString whenUnchecked;
    bool afterGrouping = false;
    bool defaultChecked = false;
    // Pick box: the picker kind ("ck", "bank", "fare", "yg", "bm").
    QString picker;
    bool shownInDialog = true; // false: a condition without a box of its own
    // false: the box is shown but its value is read by the source builder or
    // a hook, not bound to a column of the rows.
    bool inQuery = true;

    // The standard columns of Part-style report sources for a box.
    static Filter Std(Box b);
    // The standard boxes, in this order.
    static std::vector<Filter> Boxes(std::initializer_list<Box> boxes);
    // The box showing the definition's list `i`.
    static Filter ListBox(int i);
    Filter& Caption(const QString& c)
    {
        caption = c;
        return *this;
    }
    Filter& Cols(const QString& code, const QString& name = {}, const QString& sort = {})
    {
        codeCol = code;
        nameCol = name;
        sortCol = sort;
        return *this;
    }
};

// An item of a list: its text and the condition it adds (fixed SQL of the
// definition with bound values; empty adds nothing).
struct ListItem
{
    QString text;
    QString where;
    QVariantList binds;
};

struct ListDef
{
    QString objectName; // "Gtype", "billtype", …
    QString caption;    // "单据类型：", "汇总依据：", …
    std::vector<ListItem> items;
    int defaultIndex = 0;
    bool grouping = false;   // the items choose the grouping (summaries)
    bool dialogOnly = false; // filled but its panel is not shown
};

// What a row opens.
struct Drill
{
    enum Kind { None, Report, Bill };
    Kind kind = None;
    QString report; // Report: the target key
    // Report: each pair (column of this row, key column of the target).
    std::vector<std::pair<QString, QString>> keys;
    // Bill: a fixed type code, or the row's column holding it.
    QString billType;
    QString billTypeColumn;
    QString billnumColumn = QStringLiteral("Billnum");
    // Report: the target runs from the first of the server date's month to
    // the server date instead of the source's dates.
    bool serverMonth = false;
    // Report: boxes of the source's conditions the target does not take.
    bool dropWarehouse = false;
    // Report: a target that depends on the row (a statement whose items each
    // open their own report). Set, it is called with the source's conditions
    // in `conds` and sets `report` and the conditions; false when the row
    // opens nothing. `report` and `keys` above are then not used.
    std::function<bool(const DataSet& rows, int row, QString& report, ConditionSet& conds)> byRow;
};

struct Grouping
{
    QString text;    // the grouping list's item text (empty for a detail list)
    QString select;  // select list; empty: "*" plus the derived columns
    QString groupBy; // empty: no grouping
    QString having;  // fixed condition after grouping
    QString orderBy; // the report's own order
    // Columns that break ties after the report's own order, so that both
    // back ends list rows alike.
    QString tieBreak;
    // The source (sourceFn) orders its rows itself, by orderBy and tieBreak,
    // in an order an index gives: the query adds no order of its own, so
    // rows stream from the index and per-row columns are computed only for
    // the rows read.
    bool sourceOrdered = false;
    // Quantities written in their goods' units, for this grouping only.
    std::vector<Engine::UnitColumn> unitColumns;
    Drill drill;
    int layout = 0; // layout number of its columns
};

// A column of a factory layout.
struct LayoutCol
{
    QString field;
    QString caption; // "heading|caption" stands under a shared heading
    int width = 80;
    bool sum = false;
    QString dian; // "q", "p", "s": decimals of quantities, prices, amounts
    bool visible = true;
};

struct Layout
{
    int number = 0;
    QString name;
    std::vector<LayoutCol> cols;
};

// Colours of one row: 0xRRGGBB, or -1 to leave the grid's own.
struct RowColours
{
    qint64 background = -1;
    qint64 text = -1;
};
using RowColourFn = std::function<RowColours(const DataSet& rows, int row)>;

struct ExtraButton
{
    QString name; // object name; the window library binds its action
    QString caption;
    // Enabled only while this grouping is shown; -1: always.
    int onlyGrouping = -1;
};

// Date bar of the dialog. YearMonths: a year and a span of its months; the
// conditions carry the first day of the start month and the last day of the
// end month, and a start after the end is not refused (no rows).
enum class DateBar { Range, Hidden, StartOfYear, YearMonths };

// A list change that changes panels: after a change of list `list`, the
// hook tells which boxes are enabled and which are emptied.
struct PanelState
{
    Box box;
    QString name; // for Check and Pick boxes
    bool visible = true;
    bool enabled = true;
    bool emptied = false;
    QString caption; // non-empty: new caption
};
using ListChangeFn = std::function<std::vector<PanelState>(const ConditionSet&)>;

// A report that computes its rows (a ledger with a running balance, a pivot)
// rather than listing a query's rows.
// The function fills `out` (DataSet::OpenMemory, then AppendRow).
struct ComputedRun
{
    const QSqlDatabase& db;
    const ConditionSet& conds;
    QDate serverDate;
    int grouping = 0;
};
using ComputeFn = std::function<void(const ComputedRun&, DataSet& out)>;

// A check before running: returns the refusal text, empty when it may run.
using CheckFn = std::function<QString(const QSqlDatabase& db, const ConditionSet&)>;

// Extra conditions a definition builds in code from the conditions (two
// lists combined, a box with a rule of its own). Appends to the query's
// where (or having) text and binds.
struct QueryParts
{
    QString where;
    QVariantList binds;
    QString having;
    QVariantList havingBinds;
    void And(const QString& cond, const QVariantList& b = {});
    void AndHaving(const QString& cond, const QVariantList& b = {});
};
using WhereHookFn = std::function<void(const ConditionSet&, int grouping, QueryParts&)>;

// A source built from the conditions (derived tables that take the dates or
// the warehouse inside): its SQL text and the values of its placeholders.
struct SourceSql
{
    QString sql;
    QVariantList binds;
    // PostgreSQL's settings (name, value) for this read alone: set in the
    // read's own transaction and put back after it. For a statement the
    // server's general cost figures misjudge, measured on a year's ledger.
    std::vector<std::pair<QString, QString>> pgSettings;
};
using SourceFn = std::function<SourceSql(const ConditionSet&, int grouping, Backend)>;

// The names a definition opens with, in UTF-8; a row of a family's table
// names only what it has.
struct ReportNames
{
    const char* key = "";
    const char* title = "";         // ModName
    const char* caption = nullptr;  // window caption (menu text); null: the title
    const char* object = "";        // the window's object name
    const char* dialogCaption = ""; // empty: "查询条件选择"
    const char* dialogObject = "";  // the condition dialog's object name
};

struct ReportDef
{
    // A definition with these names and nothing else.
    static ReportDef Named(const ReportNames& n);

    QString key;              // ReportKey
    QString title;            // ModName
    QString caption;          // window caption (menu text)
    QString objectName;       // the window's object name (TFind…Listfrm)
    QString dialogCaption;    // "查询条件选择" when empty
    QString dialogObjectName; // TFind…Condfrm

    // Source: a view name, or a derived table written in code.
    QString source;
    SourceFn sourceFn; // set: the source is built from the conditions
    // The same rows as sourceFn with only the columns the boxes bind to and
    // the summed ones, cheaper to produce (no names carried through a
    // grouping): the count and the footer totals are read from it. Its
    // placeholders are those of sourceFn, in the same order.
    SourceFn countSourceFn;
    QString alias; // name of the derived table in the query
    QString where; // fixed conditions of the source
    QVariantList whereBinds;
    // Columns a drill-down may add as key conditions.
    QStringList keyColumns;
    // The rows are few (at most one per goods): they are read whole when the
    // report opens, and the count and totals come from them. A summary's
    // rows come only after its last ledger row is summed, so reading them as
    // the grid scrolls would sum the ledger again for the count.
    bool wholeRead = false;
    // Derived columns of a detail list: (name, SQL expression).
    std::vector<std::pair<QString, QString>> derived;
    // Quantities written in their goods' units, added by the program to
    // each row read (after the derived columns).
    std::vector<Engine::UnitColumn> unitColumns;

    std::vector<Filter> filters; // the dialog's boxes in their order
    std::vector<ListDef> lists;
    int defaultSh = 0; // approval list's first item
    DateBar dateBar = DateBar::Range;
    QString dateCheckText = QStringLiteral("起始日期不能大于结束日期！");
    QString sdateCaption, edateCaption;
    std::vector<Grouping> groupings;
    std::vector<Layout> layouts;

    // Window flags.
    bool costKey = false; // drains the cost queue before each showing
    bool fixedSize = false;
    bool multiLayout = false; // one layout per grouping (saved under the layout shown)
    bool keepColFlag = false;
    bool unsorted = false;
    bool rowNumbers = true;
    bool runAtOnce = false; // the open function shows the new conditions at once
    bool detail = true;     // 查看单据 rather than 明细数据

    // Header and status texts.
    QString typeLabel;    // "查询类型：" + the first list's text; empty: hidden
    QString othTypeLabel; // "单据类型：" + the second list's text
    QString countText = QStringLiteral(" 条数据"); // empty: no count shown
    // The warehouse box's text as "仓库：" + name (or "所有") in the header:
    // 0 not shown, 1 in typeLab, 2 in Othtypelab.
    int warehouseLabel = 0;
    // Print and export: the page header and export title get "-" and the
    // grouping text appended; the export's date text is the date label or
    // "日期:" and today.
    bool titleWithGrouping = false;
    bool exportToday = false;
    bool printLogs = true;
    QString printTitle;  // page header; empty: the title
    QString exportTitle; // empty: the title
    bool footer = true;  // the footer row of totals

    RowColourFn rowColours;
    std::vector<ExtraButton> extraButtons;
    // Buttons of the base re-captioned ("Badd" → "查看单据") or hidden ("").
    std::vector<std::pair<QString, QString>> buttonCaptions;

    // Picking a customer empties the supplier box and the reverse, so at
    // most one partner is picked.
    bool onePartner = false;

    CheckFn check;
    // The grouping (and so the layout) chosen from several boxes at once (a
    // kind list and a check box); set, it replaces the grouping list.
    std::function<int(const ConditionSet&)> groupingOf;
    WhereHookFn whereHook;
    ListChangeFn listChange;
    ComputeFn compute; // set: the rows are computed, not listed

    const Grouping& GroupingAt(int i) const;
    int LayoutOf(int grouping) const;
    const Layout* FindLayout(int number) const;
};

// Definitions by key (case ignored). Registering a key again replaces it.
void RegisterReport(ReportDef def);
const ReportDef* FindReport(const QString& key);
std::vector<const ReportDef*> RegisteredReports();

} // namespace Reports
