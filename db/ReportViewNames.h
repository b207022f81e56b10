#pragma once

// Which columns of a report view (the header and line views of db/) are
// names joined from a master table on one of the view's code columns. A
// report grouped by such a code can group by the code alone and join the
// names to the grouped rows: the names of one code are one row of its
// master, so the rows come out the same, with far less to sort.

#include "SqlDialect.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace Schema {

struct CodeNames
{
    QString table; // the master table; empty: the column names nothing here
    QString key;   // the master's code column
    // (the view's column, the master's column)
    std::vector<std::pair<QString, QString>> names;
};

// A line view, or the all-bills union, without the names it joins from
// masters: the lines and their header's columns (the headers' columns)
// under the view's names, and in `namesLeftOut` the columns left out. Empty
// for any other view. A query that reads none of the names left out reads
// the same rows from it without a lookup per name.
QString ReportViewCore(const QString& view, QStringList* namesLeftOut, Backend backend);

// The rows `inner` reads from ReportViewCore(view) (filtered, ordered, cut
// as it likes) with the names the view joins from masters, in the view's
// columns, as the view gives them: a page of a list can be cut before any
// name is looked up. Empty for any view but the all-bills union.
QString ReportViewNamed(const QString& view, const QString& inner, Backend backend);

// `view` and `codeCol` are matched without regard to case.
CodeNames ReportViewCodeNames(const QString& view, const QString& codeCol);

} // namespace Schema
