#pragma once

// Running a report: key, grouping, conditions and the server's date in, a
// data set out. The windows, the tests and the benchmark call these.

#include "ReportDef.h"

#include "DataSet.h"
#include "SqlDialect.h"

#include <QDate>
#include <QSqlDatabase>
#include <stdexcept>

namespace Reports {

// A report refuses its conditions (reversed dates, a warehouse name no
// warehouse has…); nothing ran. `text` is the message for the operator.
struct ReportRefused : std::runtime_error
{
    explicit ReportRefused(const QString& t) : std::runtime_error(t.toStdString()), text(t) {}
    QString text;
};

struct ReportRequest
{
    QString key;
    // Index of the grouping (or mode); -1 takes it from the definition's
    // grouping list in the conditions, 0 when it has none.
    int grouping = -1;
    ConditionSet conds;
    QDate serverDate;
};

// The query of a listed report, every value bound.
struct ReportQuery
{
    QString sql; // the whole query, with its order
    QVariantList binds;
    QString countSql;     // the number of its rows
    QString unorderedSql; // the rows without their order (count and totals)
    // A page of `sql` (`binds`, then the page's "LIMIT ? OFFSET ?"), when a
    // page can be cut before the names are joined; otherwise empty.
    QString pageSql;
    std::vector<std::pair<QString, QString>> pgSettings; // see SourceSql
};

// The grouping a request runs with.
int GroupingOf(const ReportDef& def, const ReportRequest& req);

// The built-in checks (dates the right way round) and the definition's
// own; throws ReportRefused.
void CheckConditions(const QSqlDatabase& db, const ReportDef& def, const ConditionSet& conds);

// The conditions of the definition's boxes as bound predicates (what
// BuildReportQuery puts after WHERE), for computed reports that build their
// own query.
QueryParts FilterParts(const ReportDef& def, int grouping, const ConditionSet& conds,
                       Backend backend);

// A grouping by codes and their names, split: the rows are grouped by the
// codes (and the columns that are no master's names) alone, and the names
// are joined to the grouped rows from their masters, so the grouping sorts
// a code rather than a code and all its texts. `groupCols` is a list of
// plain column names; `sources` the report views the rows come from (the
// names must be joined on the code in every one of them).
struct GroupSplit
{
    bool any = false;   // false: nothing to split, group as written
    QString innerCols;  // the columns the rows are grouped by
    QString nameSelect; // the joined names, "n0.goodsname AS Goodsname, …"
    QString nameJoins;  // " LEFT JOIN Z_Goods n0 ON n0.Goodsnum = t.Goodsnum…"
    QString outerCols;  // every group column in its place: "t.Goodsnum, n0.goodsname AS …"
};
GroupSplit SplitGroupNames(const QString& groupCols, const QStringList& sources);
// The grouped query `inner` (its first columns innerCols) with the names
// joined: a query whose rows have the columns of the unsplit grouping.
QString JoinGroupNames(const GroupSplit& split, const QString& inner);

// What to read a report view from in a query whose other text is `rest`:
// the view's lines and headers alone, "(SELECT …)", when `rest` names none
// of the names the view joins from masters; else the view's name.
QString SourceWithoutNames(const QString& view, const QString& rest, Backend backend);

// The query of a listed report (not of a computed one).
ReportQuery BuildReportQuery(const ReportDef& def, int grouping, const ConditionSet& conds,
                             Backend backend);

// Runs a request into `out`: checks, then the query (read as the grid
// scrolls; a page at a time on a back end that would read all first) or the
// computed rows. Throws ReportRefused, or DbError for a failing query. The
// totals of `out` (DataSet::SetTotalFields) are summed with the count; when
// it has none, those of the grouping's factory layout.
void OpenReport(DataSet& out, const QSqlDatabase& db, const ReportRequest& req);
std::unique_ptr<DataSet> RunReport(const QSqlDatabase& db, const ReportRequest& req);
// Opens a built query as OpenReport does (a page at a time on PostgreSQL;
// `whole`: every row at once, see ReportDef::wholeRead).
void OpenQuery(DataSet& out, const QSqlDatabase& db, const ReportQuery& q, bool whole = false);

// A drill-down from a row: the target's key and its conditions (the
// source's conditions with the row's key added; a type filter of the source
// is not carried). `ok` false when the grouping drills into no report.
struct DrillTarget
{
    bool ok = false;
    QString key;
    ConditionSet conds;
};
DrillTarget DrillToReport(const ReportDef& def, int grouping, const ConditionSet& conds,
                          const DataSet& rows, int row, const QDate& serverDate = {});
// The bill a row opens: type code and number; empty code when none.
struct BillRef
{
    QString code;
    QString billnum;
};
BillRef DrillToBill(const ReportDef& def, int grouping, const DataSet& rows, int row);

// A LIKE pattern that matches `text` literally, with "%" and "_" escaped
// (to be used with ESCAPE '\'), followed by `tail` ("%" for a prefix).
QString LikeLiteral(const QString& text, const QString& head, const QString& tail);

} // namespace Reports
