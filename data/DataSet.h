#pragma once

#include "Dm.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

// A data set that grids show: the rows of a query, fetched as they are
// needed, or rows kept in memory. Columns are the named fields of the rows;
// field names match without regard to case.
//
// Rows of a query are read in order as far as a view asks for them, so a
// grid over 100,000 rows opens at once; the number of rows is known from the
// start. Values may be changed in memory (ticks of a picker, lines of a bill
// being entered); nothing is written back to the database by the data set.
//
// The sort ("Field DESC", "Field ASC" or empty for the rows' own order) is
// the data set's own, as a grid title click sets it: rows keep their values
// and edits, only their order changes.
// A query that a data set reads a page at a time: only the rows a view
// shows are read, so columns computed per row (sums over other tables,
// functions) are computed for those rows alone. `sql` holds the text
// "LIMIT ? OFFSET ?" once, where the rows are cut into pages (in a derived
// table over the rows' own table, before the computed columns); `before`
// and `after` are the values of the placeholders on either side of it.
// `countSql` gives the number of rows of the whole result.
struct PagedQuery
{
    QString sql;
    Binds before;
    Binds after;
    QString countSql;
    Binds countBinds;
    // The whole result without its cut (binds `before` and `after` without
    // the page's two): when given, footer sums are summed by the database.
    QString wholeSql;
    // The same rows without their order (binds as `wholeSql`): when given,
    // the count and the totals (SetTotalFields) are taken from it in one
    // statement.
    QString unorderedSql;
};

// Columns a data set adds to every row of a query as it reads the row,
// computed from the row's own values. For texts that SQL would compute with
// look-ups per row (a quantity written in its goods' units): the program
// does it once per row shown for far less than the server. They come after
// the query's fields; sorts see them, sums never do.
class RowColumns
{
public:
    virtual ~RowColumns() = default;
    virtual QStringList Names() const = 0;
    // Called before each run of the query, while the connection is free:
    // reads what the rows will need (the connection may not run another
    // statement while a query's rows are being read).
    virtual void Start() {}
    // The query's own fields, once known, before its first row.
    virtual void Prepare(const QStringList& fields) = 0;
    // Appends one value per name to a row of the query.
    virtual void Fill(QVariantList& values) const = 0;
};

class DataSet : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DataSet(QObject* parent = nullptr);
    ~DataSet() override;

    // Opens the rows of a query with bound values. A failed query shows its
    // SQL text in "提示信息" and ends the action (SilentAbort), as OpenSql does.
    void Open(const QSqlDatabase& db, const QString& sql, const Binds& binds = {});
    // Same, with the same rows without their order (same binds): the count
    // and the totals are taken from that, which spares the database a sort.
    void Open(const QSqlDatabase& db, const QString& sql, const Binds& binds,
              const QString& unorderedSql);
    // Same on the account-set connection.
    void Open(const QString& sql, const Binds& binds = {});
    // Opens a query and reads all its rows at once (a short result whose
    // first row costs as much as the last: a summary); the count and the
    // sums come from the rows.
    void OpenWhole(const QSqlDatabase& db, const QString& sql, const Binds& binds = {});
    // Opens a query read page by page (see PagedQuery); otherwise the data
    // set behaves as one opened with Open.
    void OpenPaged(const QSqlDatabase& db, const PagedQuery& q, int pageSize = 200);
    // An empty in-memory data set with these fields (rows added with AppendRow).
    void OpenMemory(const QStringList& fields);
    // Re-runs the query it was opened with (the sort is kept).
    void Requery();
    void Close();

    bool IsOpen() const { return m_open; }
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecordCount() const { return int(m_order.size()); }
    QString SqlText() const { return m_sql; }

    int FieldCount() const { return int(m_fields.size()); }
    QStringList Fields() const { return m_fields; }
    QString FieldName(int field) const;
    // -1 when the data set has no such field.
    int FieldIndex(const QString& name) const;

    // Value of a field of the row at a position (in the current order).
    QVariant Value(int row, int field) const;
    QVariant Value(int row, const QString& field) const;
    // Changes a value in memory; the row counts as changed.
    bool SetValue(int row, int field, const QVariant& value);
    bool SetValue(int row, const QString& field, const QVariant& value);
    // Adds a row at the end (values by field position); returns its position.
    int AppendRow(const QVariantList& values = {});
    bool RemoveRow(int row);
    // Positions of the rows changed or added in memory, in the current order.
    QList<int> ChangedRows() const;

    QString Sort() const { return m_sort; }
    // "Field DESC", "Field ASC" (or "Field") or empty. Throws
    // std::invalid_argument for a field the data set does not have.
    void SetSort(const QString& sort);

    // Sum of a numeric field over all rows (nulls and texts that are not
    // numbers count as 0). Rows of a query that are still unchanged are summed
    // by the database without fetching them.
    double Sum(const QString& field) const;
    double Sum(int field) const;
    // The fields a footer totals. A query's count also sums them, in the
    // same statement, so that the totals cost no pass over the rows of
    // their own; PrimeSums sums those still unknown in one statement. Kept
    // over later opens.
    void SetTotalFields(const QStringList& fields);
    QStringList TotalFields() const { return m_totalFields; }
    void PrimeSums(const QStringList& fields) const;
    // Reads every remaining row of the query.
    void FetchAll() const;
    // Columns added to the rows of the queries opened from now on (none:
    // nullptr).
    void SetRowColumns(std::shared_ptr<RowColumns> columns);
    // How many rows have been read from the query so far (tests, benchmark).
    int FetchedCount() const { return int(m_rows.size()); }

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // Emitted after the rows were replaced (open, requery, close, sort).
    void Reopened();
    // Emitted when a value, a row or the number of rows changed in memory.
    void ValuesChanged();

private:
    struct Row
    {
        QVariantList values;
        bool changed = false;
    };
    void resetState();
    void runQuery();
    // Run the query; return the number of its rows.
    int openPages();
    int openStream();
    // Makes sure the row behind a position has been read from the query.
    const Row* rowAt(int pos) const;
    void fetchTo(int storeIndex) const;
    void fetchPagesTo(int storeIndex) const;
    // Reads the next page, at most up to `cap` rows in all; returns the rows read.
    int readPage(int cap) const;
    void dropUnreadPositions() const;
    void openWith(const std::function<void()>& run);
    void applySort();
    double sumOf(int field) const;
    // Counts the rows of the whole result, summing the total fields alongside.
    int countWithTotals(const QString& sql, const Binds& binds) const;
    // Sums `fields` (indexes) of the whole result in one statement; false
    // when the statement failed (a field that is not a number).
    bool sumsFrom(const QString& sql, const Binds& binds, const std::vector<int>& fields) const;
    // The query's rows that are still unread can be summed by the database.
    bool sumsByDatabase() const;
    void noteNumericFields(const QSqlRecord& rec) const;
    void takeFields(const QSqlRecord& rec) const;
    Row readRow(const QSqlQuery& q) const;
    bool summable(int field) const;

    QSqlDatabase m_db;
    QString m_sql;
    Binds m_binds;
    bool m_open = false;
    bool m_memory = false;
    mutable QStringList m_fields;
    QString m_sort;
    std::shared_ptr<RowColumns> m_rowColumns;
    // How many of the fields the query gives; the rest are row columns.
    mutable int m_queryFields = 0;
    // Rows read so far (storage order), and the order shown: position ->
    // storage index. Positions past the rows read so far are rows still to
    // be read from the query (their storage index is their query index).
    mutable std::vector<Row> m_rows;
    mutable std::vector<int> m_order;
    mutable std::unique_ptr<QSqlQuery> m_query;
    mutable bool m_queryDone = true;
    bool m_anyChanged = false;
    QTimer* m_idle = nullptr;
    // Read page by page: the page text (m_sql), the values around its cut,
    // and the count.
    bool m_paged = false;
    int m_pageSize = 200;
    Binds m_after;
    QString m_countSql;
    Binds m_countBinds;
    QString m_wholeSql;
    QString m_unorderedSql;
    // The result is whole in the client (a driver that reads all first).
    bool m_clientSide = false;
    // Every row is read when the query runs (OpenWhole).
    bool m_whole = false;
    QStringList m_totalFields;
    // Per field: the driver gives it as a number.
    mutable QList<bool> m_numericFields;
    // Sums known for this result, by field index.
    mutable QHash<int, double> m_sums;
};
