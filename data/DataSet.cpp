/*
 * Implements a table model over query rows that are read only as they are needed. openWith resets
 * the state, lets one of the Open variants set up the query, and runQuery counts the rows before
 * anything past the first is read, from the driver's size, a count statement or the first page.
 * That way m_order holds every position from the start. Positions map to storage indexes in
 * m_rows. rowAt pulls rows in through fetchTo, from the streaming query or page by page, and an
 * idle timer keeps reading chunks in the background. Sorting and in-memory edits fetch every row
 * first and then work on m_order alone. Sums come from a database statement while unread,
 * unchanged rows remain, and otherwise from the rows in memory.
 */
#include "DataSet.h"

#include "Dialogs.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {
// Rows read per idle step once the first screen is shown: small enough to
// keep the window responsive, large enough to finish the query soon (a query
// still being read holds its snapshot on the connection).
constexpr int IdleChunk = 2000;

bool isNumeric(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Order of two values for sorting: nulls first, numbers by value, dates and
// times by time, anything else as text.
int compareValues(const QVariant& a, const QVariant& b)
{
    // Two nulls are equal and a null sorts before any value, so in a DESC sort nulls come last.
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    // Mixed numeric types compare by value: Int 2 against Double 1.5 gives x=2, y=1.5, so 1.
    if (isNumeric(a) && isNumeric(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Equal non-text types such as dates go through QVariant::compare, and an unordered result
    // falls through to text. Strings skip this step and use QString::compare, which is
    // case-sensitive.
    if (a.typeId() == b.typeId() && a.typeId() != QMetaType::QString) {
        const QPartialOrdering o = QVariant::compare(a, b);
        if (o == QPartialOrdering::Less)
            return -1;
        if (o == QPartialOrdering::Greater)
            return 1;
        if (o == QPartialOrdering::Equivalent)
            return 0;
    }
    return a.toString().compare(b.toString());
}

// Nulls and values that do not convert count as 0, so a text like "abc" adds nothing to a sum.
double toNumber(const QVariant& v)
{
    if (v.isNull())
        return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0;
}

// The text is later wrapped as a derived table or extended with LIMIT/OFFSET, where a trailing
// semicolon would end the statement early. "x;;" becomes "x".
QString trimmedSql(QString sql)
{
    sql = sql.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql.chop(1);
    return sql;
}
} // namespace

DataSet::DataSet(QObject* parent) : QAbstractTableModel(parent), m_idle(new QTimer(this))
{
    // A zero-interval single-shot timer fires once the event loop is idle. The handler restarts it
    // after each chunk until the query ends, so no single step reads more than one chunk.
    m_idle->setSingleShot(true);
    m_idle->setInterval(0);
    connect(m_idle, &QTimer::timeout, this, [this] {
        if (m_queryDone || !m_query)
            return;
        // With 500 rows stored, this reads through storage index 2499, which is 2000 more rows.
        fetchTo(int(m_rows.size()) + IdleChunk - 1);
        if (!m_queryDone)
            m_idle->start();
    });
}

DataSet::~DataSet() = default;

// Drops the running query, all rows and the known sums, since each belongs to the previous result.
// The sort, the fields and the total fields survive it, and callers clear what they need.
void DataSet::resetState()
{
    m_idle->stop();
    m_query.reset();
    m_queryDone = true;
    m_rows.clear();
    m_order.clear();
    m_anyChanged = false;
    m_clientSide = false;
    m_sums.clear();
}

void DataSet::Open(const QString& sql, const Binds& binds)
{
    Open(DmFrm->ADOConnMain, sql, binds);
}

void DataSet::Open(const QSqlDatabase& db, const QString& sql, const Binds& binds)
{
    Open(db, sql, binds, QString());
}

void DataSet::Open(const QSqlDatabase& db, const QString& sql, const Binds& binds,
                   const QString& unorderedSql)
{
    openWith([&] {
        m_db = db;
        m_sql = trimmedSql(sql);
        m_binds = binds;
        m_unorderedSql = trimmedSql(unorderedSql);
        m_paged = false;
        m_whole = false;
    });
}

void DataSet::OpenWhole(const QSqlDatabase& db, const QString& sql, const Binds& binds)
{
    openWith([&] {
        m_db = db;
        m_sql = trimmedSql(sql);
        m_binds = binds;
        m_unorderedSql.clear();
        m_paged = false;
        m_whole = true;
    });
}

void DataSet::OpenPaged(const QSqlDatabase& db, const PagedQuery& q, int pageSize)
{
    openWith([&] {
        m_db = db;
        m_sql = trimmedSql(q.sql);
        m_binds = q.before;
        m_after = q.after;
        m_countSql = q.countSql;
        m_countBinds = q.countBinds;
        m_wholeSql = q.wholeSql;
        m_unorderedSql = trimmedSql(q.unorderedSql);
        m_pageSize = qMax(1, pageSize);
        m_paged = true;
        m_whole = false;
    });
}

void DataSet::openWith(const std::function<void()>& setQuery)
{
    // The setup runs inside the model reset, so views never see a new query with old rows. On an
    // exception the reset is still ended and Reopened emitted before the rethrow.
    beginResetModel();
    resetState();
    setQuery();
    m_memory = false;
    m_open = false;
    m_fields.clear();
    try {
        // Start runs before the query, while the connection can still run other statements for the
        // row columns.
        if (m_rowColumns)
            m_rowColumns->Start();
        runQuery();
    } catch (...) {
        endResetModel();
        emit Reopened();
        throw;
    }
    endResetModel();
    emit Reopened();
}

void DataSet::runQuery()
{
    // Every position gets an identity mapping at once, so rowCount reports the full count even
    // though only the first rows, if any, are stored.
    const int total = m_paged ? openPages() : openStream();
    m_order.resize(size_t(total));
    for (int i = 0; i < total; ++i)
        m_order[size_t(i)] = i;
    m_open = true;
    // Paged results are read only on demand; streamed ones also get the idle timer.
    if (!m_paged) {
        if (total == 0) {
            m_query.reset();
            m_queryDone = true;
        } else {
            // The rest is read in the background, a chunk per idle moment.
            m_idle->start();
        }
    }
    // A kept sort is reapplied only if its field exists among the new fields, and is otherwise
    // dropped. Reapplying reads every row, because applySort calls FetchAll.
    if (!m_sort.isEmpty()) {
        const QString keep = m_sort;
        m_sort.clear();
        if (FieldIndex(keep.section(QLatin1Char(' '), 0, 0)) >= 0) {
            m_sort = keep;
            applySort();
        }
    }
}

int DataSet::openPages()
{
    // The first page gives the fields, and the number of rows when it is
    // not full (a narrow search); only a full one needs the count.
    m_queryDone = false;
    // The cap of INT_MAX lets the first page stop only on its own size. Example: page size 200 and
    // 37 rows back marks the query done and gives a total of 37, with no count statement.
    int total = readPage(std::numeric_limits<int>::max());
    if (!m_queryDone) {
        int counted = -1;
        // The combined count-and-totals statement is used when unordered text exists. Otherwise
        // the PagedQuery's own count statement runs with its own binds.
        if (!m_unorderedSql.isEmpty())
            counted = countWithTotals(m_unorderedSql, m_binds + m_after);
        if (counted < 0) {
            QSqlQuery c = RunQuery(m_db, m_countSql, m_countBinds);
            counted = c.next() ? c.value(0).toInt() : 0;
        }
        // qMax keeps the total at least the rows already read: a full first page of 200 with a
        // count of 150 still gives 200 positions.
        total = qMax(total, counted);
    }
    return total;
}

int DataSet::openStream()
{
    // A back end that knows the size of a result has it whole at hand (the
    // PostgreSQL driver); its forward-only mode would instead stream rows
    // and lose them to the next statement on the connection.
    const bool sized = m_db.driver() && m_db.driver()->hasFeature(QSqlDriver::QuerySize);
    // Forward-only is asked for only when the driver cannot report a size.
    auto q = std::make_unique<QSqlQuery>(RunQuery(m_db, m_sql, m_binds, !sized));
    takeFields(q->record());

    // Every row is read here, so the total is the row count and no query is kept.
    if (m_whole) {
        while (q->next())
            m_rows.push_back(readRow(*q));
        m_queryDone = true;
        return int(m_rows.size());
    }
    // A reported size is taken as the count with no count statement. m_clientSide then makes sums
    // come from the rows in memory.
    if (sized && q->size() >= 0) {
        m_clientSide = true;
        const int total = q->size();
        m_query = std::move(q);
        m_queryDone = false;
        return total;
    }
    // The number of rows (and the totals) read within the snapshot that the
    // running query holds, so that it matches the rows the query will give.
    const int total = countWithTotals(m_unorderedSql.isEmpty() ? m_sql : m_unorderedSql, m_binds);
    m_query = std::move(q);
    m_queryDone = false;
    return total;
}

// m_queryDone stays true from resetState, so rowAt never tries to read. The sort is cleared
// because its field may not exist here.
void DataSet::OpenMemory(const QStringList& fields)
{
    beginResetModel();
    resetState();
    m_db = QSqlDatabase();
    m_sql.clear();
    m_unorderedSql.clear();
    m_binds.clear();
    m_whole = false;
    m_fields = fields;
    m_queryFields = int(fields.size());
    m_memory = true;
    m_paged = false;
    m_open = true;
    m_sort.clear();
    endResetModel();
    emit Reopened();
}

void DataSet::Requery()
{
    // Memory sets and sets without query text are left alone. The binds, the page setup and the
    // sort carry over from the last open, and m_open is cleared only on failure.
    if (m_memory || m_sql.isEmpty())
        return;
    beginResetModel();
    resetState();
    // The fields are taken again, with the row columns prepared anew.
    m_fields.clear();
    try {
        if (m_rowColumns)
            m_rowColumns->Start();
        runQuery();
    } catch (...) {
        m_open = false;
        endResetModel();
        emit Reopened();
        throw;
    }
    endResetModel();
    emit Reopened();
}

void DataSet::Close()
{
    beginResetModel();
    resetState();
    m_open = false;
    m_fields.clear();
    m_sort.clear();
    endResetModel();
    emit Reopened();
}

QString DataSet::FieldName(int field) const
{
    return field >= 0 && field < m_fields.size() ? m_fields.at(field) : QString();
}

int DataSet::FieldIndex(const QString& name) const
{
    const QString n = name.trimmed();
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(n, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int DataSet::readPage(int cap) const
{
    // Binds follow the text's order: the leading binds, then page size and offset (the rows
    // already stored), then the trailing binds. Fields are taken from the first page only.
    Binds binds = m_binds;
    binds << m_pageSize << int(m_rows.size());
    binds << m_after;
    QSqlQuery q = RunQuery(m_db, m_sql, binds);
    if (m_fields.isEmpty())
        takeFields(q.record());
    int got = 0;
    while (int(m_rows.size()) < cap && q.next()) {
        m_rows.push_back(readRow(q));
        ++got;
    }
    // A short page ends the result, and so does reaching cap, e.g. cap 1000 with 1000 rows stored.
    if (got < m_pageSize || int(m_rows.size()) >= cap)
        m_queryDone = true;
    return got;
}

void DataSet::fetchPagesTo(int storeIndex) const
{
    // The cap is the counted total, so page reads never store more rows than there are positions.
    while (!m_queryDone && int(m_rows.size()) <= storeIndex)
        readPage(int(m_order.size()));
}

void DataSet::fetchTo(int storeIndex) const
{
    if (m_paged) {
        fetchPagesTo(storeIndex);
        dropUnreadPositions();
        return;
    }
    if (m_queryDone || !m_query)
        return;
    const int total = int(m_order.size());
    // Rows are read strictly in query order up to storeIndex; for an unread position its storage
    // index equals its query index.
    while (int(m_rows.size()) <= storeIndex) {
        if (!m_query->next()) {
            m_query.reset();
            m_queryDone = true;
            break;
        }
        m_rows.push_back(readRow(*m_query));
    }
    if (!m_queryDone && int(m_rows.size()) >= total) {
        // The count was taken within the query's own snapshot; anything past
        // it cannot belong to this result.
        m_query.reset();
        m_queryDone = true;
    }
    dropUnreadPositions();
}

void DataSet::dropUnreadPositions() const
{
    const int total = int(m_order.size());
    if (m_queryDone && int(m_rows.size()) < total) {
        // Fewer rows than counted (a back end without a stable snapshot, or
        // rows deleted between the pages): drop the missing positions once
        // the current paint is over.
        QMetaObject::invokeMethod(
            const_cast<DataSet*>(this),
            [this] {
                // The position count is checked again when the call is delivered, since a later
                // fetch or reset may already have shrunk m_order. Example: with 1000 counted and
                // 990 read, positions 990 to 999 are removed.
                const int have = int(m_rows.size());
                if (int(m_order.size()) <= have)
                    return;
                auto* self = const_cast<DataSet*>(this);
                self->beginRemoveRows({}, have, int(m_order.size()) - 1);
                m_order.resize(size_t(have));
                self->endRemoveRows();
                emit self->ValuesChanged();
            },
            Qt::QueuedConnection);
    }
}

void DataSet::FetchAll() const
{
    if (m_paged && !m_queryDone && !m_wholeSql.isEmpty()) {
        // The rest in one statement: page after page would run the query
        // again for every page.
        const int have = int(m_rows.size());
        Binds binds = m_binds + m_after;
        // LIMIT is the number of positions still unread and OFFSET the rows already stored: with
        // 1000 positions and 400 read, this gives LIMIT 600 OFFSET 400.
        binds << qMax(0, int(m_order.size()) - have) << have;
        QSqlQuery q = RunQuery(m_db, m_wholeSql + QStringLiteral(" LIMIT ? OFFSET ?"), binds);
        while (q.next())
            m_rows.push_back(readRow(q));
        m_queryDone = true;
        dropUnreadPositions();
        return;
    }
    // Otherwise this reads up to the last position; for a stream, that also ends the query once
    // the count is reached.
    if (!m_queryDone)
        fetchTo(int(m_order.size()) - 1);
}

const DataSet::Row* DataSet::rowAt(int pos) const
{
    if (pos < 0 || pos >= int(m_order.size()))
        return nullptr;
    const int idx = m_order[size_t(pos)];
    // An unread position's storage index lies past the stored rows, and fetchTo reads the query up
    // to it. The result is null if the result ended before that index.
    if (idx >= int(m_rows.size()))
        fetchTo(idx);
    return idx < int(m_rows.size()) ? &m_rows[size_t(idx)] : nullptr;
}

QVariant DataSet::Value(int row, int field) const
{
    const Row* r = rowAt(row);
    if (!r || field < 0 || field >= r->values.size())
        return {};
    return r->values.at(field);
}

QVariant DataSet::Value(int row, const QString& field) const
{
    return Value(row, FieldIndex(field));
}

bool DataSet::SetValue(int row, int field, const QVariant& value)
{
    const Row* cr = rowAt(row);
    // The field range includes the row columns, and a row holding fewer values is padded with
    // nulls up to the field count.
    if (!cr || field < 0 || field >= m_fields.size())
        return false;
    Row* r = const_cast<Row*>(cr);
    while (r->values.size() < m_fields.size())
        r->values.append(QVariant());
    r->values[field] = value;
    // m_anyChanged switches all later sums to the rows in memory.
    r->changed = true;
    m_anyChanged = true;
    const QModelIndex i = index(row, field);
    emit dataChanged(i, i);
    emit ValuesChanged();
    return true;
}

bool DataSet::SetValue(int row, const QString& field, const QVariant& value)
{
    return SetValue(row, FieldIndex(field), value);
}

int DataSet::AppendRow(const QVariantList& values)
{
    if (!m_open)
        return -1;
    // Every row is fetched first, so the new storage index comes after every query row and no
    // position is left standing for an unread row.
    FetchAll();
    const int pos = int(m_order.size());
    beginInsertRows({}, pos, pos);
    Row r;
    r.values = values;
    while (r.values.size() < m_fields.size())
        r.values.append(QVariant());
    r.changed = true;
    m_rows.push_back(std::move(r));
    m_order.push_back(int(m_rows.size()) - 1);
    m_anyChanged = true;
    endInsertRows();
    emit ValuesChanged();
    return pos;
}

bool DataSet::RemoveRow(int row)
{
    if (row < 0 || row >= int(m_order.size()))
        return false;
    // FetchAll runs before erasing because an unread position's storage index must equal its query
    // index, which removing an earlier position would break.
    FetchAll();
    beginRemoveRows({}, row, row);
    const int idx = m_order[size_t(row)];
    m_order.erase(m_order.begin() + row);
    // Storage keeps the row (other positions point past it); mark the data
    // set changed so that sums are taken from memory.
    m_rows[size_t(idx)].values.clear();
    m_anyChanged = true;
    endRemoveRows();
    emit ValuesChanged();
    return true;
}

QList<int> DataSet::ChangedRows() const
{
    QList<int> out;
    const int fetched = int(m_rows.size());
    for (int pos = 0; pos < int(m_order.size()); ++pos) {
        const int idx = m_order[size_t(pos)];
        // Positions not read yet are skipped; such rows cannot have been changed.
        if (idx < fetched && m_rows[size_t(idx)].changed)
            out << pos;
    }
    return out;
}

void DataSet::SetSort(const QString& sort)
{
    // Only the first word is checked. A second word other than DESC (any case) sorts ascending.
    const QString s = sort.simplified();
    if (!s.isEmpty()) {
        const QString field = s.section(QLatin1Char(' '), 0, 0);
        if (FieldIndex(field) < 0)
            throw std::invalid_argument("unknown sort field");
    }
    emit layoutAboutToBeChanged();
    // Views keep their current record: each persistent index follows its row.
    FetchAll();
    // Each persistent index is mapped to its storage index before sorting and back to its new
    // position after, so a view's current row follows its record. An index past the order becomes
    // invalid.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> stored;
    for (const QModelIndex& i : before)
        stored.push_back(i.row() < int(m_order.size()) ? m_order[size_t(i.row())] : -1);
    m_sort = s;
    applySort();
    // Removed rows are absent from m_order and keep -1 here.
    std::vector<int> positionOf(m_rows.size(), -1);
    for (size_t pos = 0; pos < m_order.size(); ++pos)
        positionOf[size_t(m_order[pos])] = int(pos);
    QModelIndexList after;
    for (qsizetype k = 0; k < before.size(); ++k) {
        const int row = stored[size_t(k)] < 0 ? -1 : positionOf[size_t(stored[size_t(k)])];
        after << (row < 0 ? QModelIndex() : index(row, before[k].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
    emit Reopened();
}

void DataSet::applySort()
{
    FetchAll();
    // Back to the rows' own order first: storage order without removed rows.
    std::vector<int> order;
    order.reserve(m_order.size());
    // Sorting the present storage indexes restores query-then-append order while leaving removed
    // rows out. stable_sort keeps that order among equal values.
    std::vector<int> present = m_order;
    std::sort(present.begin(), present.end());
    order = present;
    if (!m_sort.isEmpty()) {
        const int field = FieldIndex(m_sort.section(QLatin1Char(' '), 0, 0));
        const bool desc = m_sort.section(QLatin1Char(' '), 1, 1)
                              .compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const QVariantList& va = m_rows[size_t(a)].values;
            const QVariantList& vb = m_rows[size_t(b)].values;
            // A value missing from a shorter row compares as null.
            const int c = compareValues(field < va.size() ? va.at(field) : QVariant(),
                                        field < vb.size() ? vb.at(field) : QVariant());
            return desc ? c > 0 : c < 0;
        });
    }
    m_order = std::move(order);
}

double DataSet::Sum(const QString& field) const
{
    return Sum(FieldIndex(field));
}

double DataSet::Sum(int field) const
{
    // A field out of range sums to 0.
    if (field < 0 || field >= m_fields.size())
        return 0;
    return sumOf(field);
}

void DataSet::noteNumericFields(const QSqlRecord& rec) const
{
    m_numericFields.clear();
    // Each field's meta type is tested through a default value of that type, since the record
    // holds no values yet.
    for (int i = 0; i < rec.count(); ++i)
        m_numericFields << isNumeric(QVariant(rec.field(i).metaType()));
}

void DataSet::takeFields(const QSqlRecord& rec) const
{
    // This is const because readPage calls it during fetches. Row columns are appended after the
    // query's fields, and m_queryFields marks where they start.
    m_fields.clear();
    for (int i = 0; i < rec.count(); ++i)
        m_fields << rec.fieldName(i);
    m_queryFields = int(m_fields.size());
    noteNumericFields(rec);
    if (m_rowColumns) {
        m_rowColumns->Prepare(m_fields);
        m_fields << m_rowColumns->Names();
    }
}

DataSet::Row DataSet::readRow(const QSqlQuery& q) const
{
    Row r;
    r.values.reserve(m_fields.size());
    // Only the query's fields come from the query; Fill appends the row columns, so the values
    // line up with m_fields.
    for (int i = 0; i < m_queryFields; ++i)
        r.values.append(q.value(i));
    if (m_rowColumns)
        m_rowColumns->Fill(r.values);
    return r;
}

void DataSet::SetRowColumns(std::shared_ptr<RowColumns> columns)
{
    m_rowColumns = std::move(columns);
}

bool DataSet::summable(int field) const
{
    // Row columns exist only in the program.
    if (field >= m_queryFields && !m_memory)
        return false;
    // PostgreSQL refuses to sum a text column (and a failed statement would
    // spoil the caller's transaction): only columns it gives as numbers.
    // SQLite sums anything.
    return field >= 0 && field < m_fields.size() &&
           (Dialect::Of(m_db) == Backend::SQLite || m_numericFields.value(field));
}

void DataSet::SetTotalFields(const QStringList& fields)
{
    m_totalFields = fields;
}

bool DataSet::sumsByDatabase() const
{
    // Database sums stand for the rows only while memory holds no edits. Paged: only with
    // whole-result text and rows still unread. Streamed: only while the query runs and the driver
    // did not load everything.
    if (m_memory || m_anyChanged || m_sql.isEmpty())
        return false;
    if (m_paged)
        return !m_wholeSql.isEmpty() && m_rows.size() < m_order.size();
    return !m_queryDone && !m_clientSide;
}

bool DataSet::sumsFrom(const QString& sql, const Binds& binds, const std::vector<int>& fields) const
{
    QStringList sums;
    // Each field becomes SUM of its quoted name over the text as a derived table. When TryQuery
    // gives no query or no row, m_sums is left unchanged and the result is false.
    for (int f : fields)
        sums << QStringLiteral("SUM(%1)").arg(Dialect::QuoteIdent(m_fields.at(f)));
    std::optional<QSqlQuery> q = TryQuery(
        m_db, QStringLiteral("SELECT %1 FROM (%2) vm_sum").arg(sums.join(QLatin1Char(',')), sql),
        binds);
    if (!q || !q->next())
        return false;
    for (size_t i = 0; i < fields.size(); ++i)
        m_sums.insert(fields[i], toNumber(q->value(int(i))));
    return true;
}

int DataSet::countWithTotals(const QString& sql, const Binds& binds) const
{
    QStringList cols{QStringLiteral("COUNT(*)")};
    std::vector<int> fields;
    // Total fields that are unknown, not summable or repeated are skipped.
    for (const QString& name : m_totalFields) {
        const int f = FieldIndex(name);
        if (!summable(f) || std::find(fields.begin(), fields.end(), f) != fields.end())
            continue;
        fields.push_back(f);
        cols << QStringLiteral("SUM(%1)").arg(Dialect::QuoteIdent(m_fields.at(f)));
    }
    const QString count = QStringLiteral("SELECT %1 FROM (%2) vm_count");
    // With fields left, one statement returns COUNT(*) first and the sums after: two fields give
    // columns 0 (count), 1 and 2. If it fails, or no fields remain, a plain COUNT(*) runs through
    // RunQuery.
    if (!fields.empty()) {
        std::optional<QSqlQuery> q =
            TryQuery(m_db, count.arg(cols.join(QLatin1Char(',')), sql), binds);
        if (q && q->next()) {
            for (size_t i = 0; i < fields.size(); ++i)
                m_sums.insert(fields[i], toNumber(q->value(int(i) + 1)));
            return q->value(0).toInt();
        }
    }
    QSqlQuery c = RunQuery(m_db, count.arg(cols.first(), sql), binds);
    return c.next() ? c.value(0).toInt() : 0;
}

void DataSet::PrimeSums(const QStringList& fields) const
{
    if (!sumsByDatabase())
        return;
    std::vector<int> missing;
    for (const QString& name : fields) {
        const int f = FieldIndex(name);
        if (summable(f) && !m_sums.contains(f) &&
            std::find(missing.begin(), missing.end(), f) == missing.end())
            missing.push_back(f);
    }
    if (missing.empty())
        return;
    // Paged results sum over the unordered or whole text with leading and trailing binds; streams
    // sum over the unordered or the query text.
    if (m_paged)
        sumsFrom(m_unorderedSql.isEmpty() ? m_wholeSql : m_unorderedSql, m_binds + m_after,
                 missing);
    else
        sumsFrom(m_unorderedSql.isEmpty() ? m_sql : m_unorderedSql, m_binds, missing);
}

double DataSet::sumOf(int field) const
{
    if (sumsByDatabase()) {
        // Unread rows are summed by the database, within the snapshot the
        // running query holds (pages: over the whole result).
        if (!m_sums.contains(field))
            PrimeSums({m_fields.at(field)});
        if (const auto it = m_sums.constFind(field); it != m_sums.constEnd())
            return *it;
    }
    // Reached when the database cannot or did not give the sum. Every row is fetched and summed in
    // position order, so removed rows are left out.
    FetchAll();
    double s = 0;
    for (int idx : m_order) {
        const QVariantList& v = m_rows[size_t(idx)].values;
        if (field < v.size())
            s += toNumber(v.at(field));
    }
    return s;
}

int DataSet::rowCount(const QModelIndex& parent) const
{
    // Every position counts, read or not.
    return parent.isValid() ? 0 : int(m_order.size());
}

int DataSet::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant DataSet::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // Reading a cell may fetch rows from the query up to its storage index.
    return Value(index.row(), index.column());
}

bool DataSet::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    return SetValue(index.row(), index.column(), value);
}

QVariant DataSet::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole)
        return FieldName(section);
    return QAbstractTableModel::headerData(section, o, role);
}

Qt::ItemFlags DataSet::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every cell is editable; edits go through setData to SetValue and stay in memory.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}
