#pragma once

#include "DataSet.h"
#include "Engine.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <vector>

namespace Engine {

// A row's quantity written in its goods' unit ladder ("3箱2个"), the text
// Fn_GetFzQuan gives. A report that shows such a text per row and per
// quantity column gets it from the program instead: one read of the
// ladders for the whole result, where the server function costs two
// look-ups per call and a summary calls it thousands of times.
struct UnitColumn
{
    QString name;     // the column added
    QString quantity; // the field holding the quantity in basic units
    // A field whose NULL makes the text NULL (empty: the quantity's NULL
    // gives "", as the function does).
    QString nullWhen = {};
};

// The unit ladders of every goods, read at the first question: a summary's
// rows name most goods, and one read costs less than a look-up per goods.
class UnitLadders
{
public:
    explicit UnitLadders(const QSqlDatabase& db) : m_db(db) {}
    // Fn_GetFzQuan's text of a quantity in basic units ("" for NULL).
    QString QuanText(const QString& goods, const QVariant& quantity) const;
    // A goods' ladder, prepared for the texts of its quantities when read.
    const FzLadder& LadderOf(const QString& goods) const;
    // Reads the ladders now (a question before it reads them then). Not
    // while another query's rows are being read on the connection.
    void Load();

private:
    void read() const;
    QSqlDatabase m_db;
    mutable bool m_loaded = false;
    mutable QHash<QString, FzLadder> m_ladders;
};

// Row columns for DataSet::SetRowColumns; goods codes are read from
// `goodsField`. The ladders are read from `db` when the first row is.
std::shared_ptr<RowColumns> UnitColumns(const QSqlDatabase& db, std::vector<UnitColumn> columns,
                                        const QString& goodsField = QStringLiteral("Goodsnum"));

} // namespace Engine
