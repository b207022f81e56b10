#include "ImportData.h"

#include "Dm.h"
#include "KeptReads.h"
#include "PubState.h"
#include "Schema.h"
#include "SysPub.h"
#include "Syspy.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

ImportField F(const char* field, const char* col, const char* type = "文本", bool must = false)
{
    const QString t = QString::fromUtf8(type);
    return {QString::fromLatin1(field),
            QString::fromUtf8(col),
            t,
            must ? QStringLiteral("必填") : QString(),
            must,
            false};
}
// A number kept in a whole-number column.
ImportField Whole(const char* field, const char* col)
{
    ImportField f = F(field, col, "数字");
    f.whole = true;
    return f;
}
ImportField Code(const char* field, const char* col)
{
    ImportField f = F(field, col, "文本", true);
    f.Isnum = true;
    f.rem = QStringLiteral("编码不自动生成时必填");
    return f;
}

// The fixed facts of each kind: its table, code and name columns, code
// prefix and log module.
struct Kind
{
    const char* kind;
    const char* table;
    const char* codeCol;
    const char* nameCol;
    const char* prefix;
    const char* modname;
};
const Kind kinds[] = {
    {"goods", "Z_Goods", "Goodsnum", "Goodsname", "GS", "商品资料"},
    {"kh", "Z_Kh", "khnum", "khname", "KH", "客户资料"},
    {"gys", "Z_Gys", "gysnum", "gysname", "SP", "供应商资料"},
    {"yg", "Z_Yg", "ygnum", "ygname", "YG", "员工资料"},
};
const Kind* findKind(const QString& kind)
{
    for (const Kind& k : kinds)
        if (kind == QLatin1String(k.kind))
            return &k;
    return nullptr;
}

// A date cell's text as a date: "yyyy-MM-dd" (with or without a time of
// day after it), the forms the operator types ("20130901", "2013/09/01",
// "2013年9月1日") or a bare day number of the sheet (days since 1899-12-30).
// Bound as a date, so every back end stores the same ISO date.
QDate dateValue(const QString& text)
{
    QString t = text.trimmed();
    static const QRegularExpression dateTime(
        QStringLiteral("^(\\d{4}-\\d{1,2}-\\d{1,2})[ T]\\d{1,2}:\\d{2}(:\\d{2})?$"));
    if (const QRegularExpressionMatch m = dateTime.match(t); m.hasMatch())
        t = m.captured(1);
    static const QRegularExpression parts(
        QStringLiteral("^(\\d{4})(?:[-/.年](\\d{1,2})[-/.月](\\d{1,2})日?)$"));
    if (const QRegularExpressionMatch m = parts.match(t); m.hasMatch()) {
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (d.isValid())
            return d;
    }
    QString out;
    if (NormDateText(t, out))
        return QDate::fromString(out, QStringLiteral("yyyy-M-d"));
    bool ok = false;
    const double serial = t.toDouble(&ok);
    if (ok && serial >= 1 && serial < 2958466)
        return QDate(1899, 12, 30).addDays(qint64(serial));
    return {};
}

// The rows of the sheet below the title row that hold a value, in order:
// only rows that exist are read, however far apart they are.
std::vector<int> dataRows(const SheetCells& sheet, int titleRow)
{
    std::vector<int> rows;
    rows.reserve(size_t(sheet.cells.size()));
    for (auto it = sheet.cells.keyBegin(); it != sheet.cells.keyEnd(); ++it)
        if (const int r = int(*it >> 32); r > titleRow)
            rows.push_back(r);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

} // namespace

const std::vector<ImportField>& ImportMap(const QString& kind)
{
    static const std::vector<ImportField> goods = {Code("Goodsnum", "商品编码"),
                                                   F("Goodsname", "商品名称", "文本", true),
                                                   F("spec", "规格型号"),
                                                   F("Units", "计量单位"),
                                                   F("Bar", "条码"),
                                                   F("Pinpai", "品牌"),
                                                   F("candi", "产地"),
                                                   F("hw", "货位"),
                                                   F("Minstock", "最低库存", "数字"),
                                                   F("Maxstock", "最高库存", "数字"),
                                                   F("rem", "备注")};
    static const std::vector<ImportField> kh = {Code("khnum", "客户编码"),
                                                F("khname", "客户名称", "文本", true),
                                                F("lxman", "联系人"),
                                                F("tel", "电话"),
                                                F("fax", "传真"),
                                                F("phone", "手机"),
                                                F("address", "地址"),
                                                F("post", "邮编"),
                                                F("email", "电子邮件"),
                                                F("QQ", "QQ"),
                                                F("Bankname", "开户行"),
                                                F("banknum", "银行账号"),
                                                F("Area", "区域"),
                                                F("Hytype", "行业"),
                                                F("xysum", "信用额度", "数字"),
                                                Whole("JsDay", "结算天数"),
                                                F("rem", "备注")};
    static const std::vector<ImportField> gys = {Code("gysnum", "供应商编码"),
                                                 F("gysname", "供应商名称", "文本", true),
                                                 F("lxman", "联系人"),
                                                 F("tel", "电话"),
                                                 F("fax", "传真"),
                                                 F("phone", "手机"),
                                                 F("Address", "地址"),
                                                 F("post", "邮编"),
                                                 F("email", "电子邮件"),
                                                 F("http", "网址"),
                                                 F("bankname", "开户行"),
                                                 F("banknum", "银行账号"),
                                                 F("xysum", "信用额度", "数字"),
                                                 Whole("JsDay", "结算天数"),
                                                 F("rem", "备注")};
    static const std::vector<ImportField> yg = {Code("ygnum", "员工编码"),
                                                F("ygname", "员工姓名", "文本", true),
                                                F("sex", "性别"),
                                                F("birthday", "出生日期", "日期"),
                                                F("Workday", "入职日期", "日期"),
                                                F("zhiwu", "职务"),
                                                F("Xueli", "学历"),
                                                F("Zhuanye", "专业"),
                                                F("Minzu", "民族"),
                                                F("Jg", "籍贯"),
                                                F("sfznum", "身份证号"),
                                                F("Address", "地址"),
                                                F("Phone", "手机"),
                                                F("qq", "QQ"),
                                                F("Email", "电子邮件"),
                                                F("basicgz", "基本工资", "数字"),
                                                F("Khbank", "开户行"),
                                                F("Khbanknum", "银行账号"),
                                                F("Rem", "备注")};
    static const std::vector<ImportField> none;
    if (kind == QLatin1String("goods"))
        return goods;
    if (kind == QLatin1String("kh"))
        return kh;
    if (kind == QLatin1String("gys"))
        return gys;
    if (kind == QLatin1String("yg"))
        return yg;
    return none;
}

QString ImportModName(const QString& kind)
{
    const Kind* k = findKind(kind);
    return k ? QString::fromUtf8(k->modname) : QString();
}

QList<std::pair<int, QString>> ReadTitles(const SheetCells& sheet, int startRow, int startCol)
{
    QList<std::pair<int, QString>> out;
    for (int c = startCol; c <= sheet.lastCol; ++c) {
        const QString t = sheet.cell(startRow, c).trimmed();
        if (!t.isEmpty())
            out.append({c, t});
    }
    return out;
}

ImportFailed::ImportFailed(const QString& t) : std::runtime_error(t.toStdString()), text(t) {}

namespace {

// One sheet row's values of the matched fields, with the ones the import
// itself looks at.
struct SheetRow
{
    QList<std::pair<QString, QVariant>> values;
    QString code, name, bar, units;
    bool missing = false; // a required field is empty
    bool blank = true;    // nothing in the row at all
};

// A matched cell's text as the value its column stores.
QVariant storedValue(const ImportField& f, const QString& v)
{
    if (f.coltype == QStringLiteral("数字")) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return f.whole ? QVariant(0) : QVariant(0.0);
        if (f.whole)
            return int(std::clamp(std::round(d), -2147483647.0, 2147483647.0));
        return d;
    }
    if (f.coltype == QStringLiteral("日期")) {
        const QDate d = dateValue(v);
        return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
    }
    return v;
}

// The import of one sheet into one kind of record, row by row, inside the
// caller's transaction.
class RowImporter
{
public:
    RowImporter(const SheetCells& sheet, const ImportRequest& req, const Kind& kind)
        : m_sheet(sheet), m_req(req), m_kind(kind), m_table(QString::fromLatin1(kind.table)),
          m_codeCol(QString::fromLatin1(kind.codeCol)),
          m_nameCol(QString::fromLatin1(kind.nameCol)), m_goods(req.kind == QLatin1String("goods")),
          m_db(DmFrm->ADOConnMain), m_today(GetServerDate()),
          m_pyName(req.kind == QLatin1String("yg") ? PyName::Person
                   : req.kind == QLatin1String("kh") || req.kind == QLatin1String("gys")
                       ? PyName::Partner
                       : PyName::Thing)
    {
    }

    // One sheet row: read its values, then add or overwrite its record.
    void importRow(int row)
    {
        SheetRow r = readRow(row);
        if (r.blank)
            return; // a row with nothing in it is no record
        if (r.missing) {
            ++out.missing;
            return;
        }
        const QString droppedBar = dropTakenBar(r);
        const bool exists =
            !m_req.autoCode &&
            (m_batch
                 ? m_codes.contains(r.code.toLower())
                 : !KeptFirst(m_db,
                              QStringLiteral("SELECT 1 FROM %1 WHERE %2=?").arg(m_table, m_codeCol),
                              {r.code})
                        .isEmpty());
        if (exists && !m_req.overwrite) {
            ++out.skipped;
            return;
        }
        const QString py = RecordPy(m_pyName, r.name);
        if (exists) {
            // The record may be one of the rows waiting to be written.
            flush();
            overwrite(r, py);
            if (m_batch && m_goods && !r.bar.isEmpty()) {
                const QString goods = r.code.toLower();
                setBar(m_goodsBar, goods, r.bar);
                setBar(m_unitBar, goods, r.bar);
            }
            ++out.overwritten;
        } else {
            insert(r, py, row);
        }
        reportBar(r, droppedBar);
        ++out.imported;
    }

    // On the server, before the first row: the numbering lock once for the
    // whole import, and the codes and bar codes already there, read once,
    // against which every row is checked here.
    void start()
    {
        if (!m_batch)
            return;
        LockNumbering(m_db, m_table);
        KeptEach(m_db, QStringLiteral("SELECT %1 FROM %2").arg(m_codeCol, m_table), {},
                 [&](const QSqlQuery& q) { m_codes.insert(q.value(0).toString().toLower()); });
        if (!m_goods)
            return;
        const auto read = [&](const QString& sql, QHash<QString, QString>* single) {
            KeptEach(m_db, sql, {}, [&](const QSqlQuery& q) {
                const QString goods = q.value(0).toString().toLower();
                const QString bar = q.value(1).toString().toLower();
                if (single)
                    single->insert(goods, bar);
                m_bars[bar].append(goods);
            });
        };
        read(QStringLiteral("SELECT Goodsnum, Bar FROM Z_Goods WHERE Bar <> ''"), &m_goodsBar);
        read(QStringLiteral("SELECT Goodsnum, Bar FROM Z_GoodsUnits WHERE Bar <> '' AND "
                            "Unitstypenum = 0"),
             &m_unitBar);
        read(QStringLiteral("SELECT Goodsnum, Bar FROM Z_GoodsUnits WHERE Bar <> '' AND "
                            "Unitstypenum <> 0"),
             nullptr);
    }

    // Writes the rows that wait (on the server). A row the database refuses
    // is found by writing the waiting rows again one at a time, so that the
    // operator is told which sheet row it was.
    void flush()
    {
        if (m_pending.empty())
            return;
        std::vector<Pending> rows;
        rows.swap(m_pending);
        try {
            TxGuard batch(m_db);
            m_inserts->Flush();
            if (m_goods) {
                QStringList codes;
                for (const Pending& p : rows)
                    codes << p.code;
                QHash<QString, QVariant> ids;
                KeptEach(m_db,
                         QStringLiteral("SELECT Goodsnum, Autoid FROM Z_Goods WHERE Goodsnum = "
                                        "ANY(CAST(? AS citext[]))"),
                         {ServerArray(codes)}, [&](const QSqlQuery& q) {
                             ids.insert(q.value(0).toString().toLower(), q.value(1));
                         });
                for (const Pending& p : rows)
                    m_units->Add({ids.value(p.code.toLower()), p.code, 0,
                                  QStringLiteral("基本单位"), p.units, 1, p.bar});
                m_units->Flush();
            }
            batch.Commit();
            return;
        } catch (const DbError&) {
        }
        for (const Pending& p : rows) {
            try {
                writeOne(p.cols, p.values, p.code, p.units, p.bar);
            } catch (const DbError& e) {
                throw RowRefused{p.row, e};
            }
        }
    }

    struct RowRefused
    {
        int row;
        DbError error;
    };

    // What the operator is told when the database refuses a row: the sheet
    // row, the column and value when the database names the column, its
    // reason, and that the whole import was undone.
    QString rowFailure(int row, const DbError& e) const
    {
        const QString reason =
            e.error.databaseText().isEmpty() ? e.error.text() : e.error.databaseText();
        QString text = QStringLiteral("Excel导入失败！工作表第%1行的数据无法保存。").arg(row);
        for (const ImportField& f : ImportMap(m_req.kind)) {
            const int col = m_req.columnOf.value(f.fieldname);
            static const QRegularExpression word(QStringLiteral("[A-Za-z0-9_]+"));
            bool named = false;
            for (auto it = word.globalMatch(reason); it.hasNext() && !named;) {
                const QString w = it.next().captured();
                named = w.compare(f.fieldname, Qt::CaseInsensitive) == 0 ||
                        w.endsWith(QLatin1Char('.') + f.fieldname, Qt::CaseInsensitive);
            }
            if (!named)
                continue;
            text += QStringLiteral("\r\r列：") + f.Colname;
            if (col > 0)
                text += QStringLiteral("，值：") + m_sheet.cell(row, col).trimmed();
            break;
        }
        return text + QStringLiteral("\r\r原因：") + reason +
               QStringLiteral("\r\r本次导入已全部撤销，没有导入任何数据！");
    }

    ImportOutcome out;

private:
    SheetRow readRow(int row) const
    {
        SheetRow r;
        for (const ImportField& f : ImportMap(m_req.kind)) {
            if (f.Isnum && m_req.autoCode)
                continue;
            const int col = m_req.columnOf.value(f.fieldname);
            if (col <= 0)
                continue;
            const QString v = m_sheet.cell(row, col).trimmed();
            r.blank = r.blank && v.isEmpty();
            if (f.isMastIn && v.isEmpty())
                r.missing = true;
            if (f.fieldname == m_codeCol)
                r.code = v;
            else if (f.fieldname == m_nameCol)
                r.name = v;
            else if (m_goods && f.fieldname == QLatin1String("Bar"))
                r.bar = v;
            else if (m_goods && f.fieldname == QLatin1String("Units"))
                r.units = v;
            r.values.append({f.fieldname, storedValue(f, v)});
        }
        return r;
    }

    // A bar code that another goods carries already (in the database or
    // earlier in this sheet) is not stored; the code is returned so that it
    // is reported once the record is written and its code known.
    QString dropTakenBar(SheetRow& r) const
    {
        if (!m_goods || r.bar.isEmpty())
            return {};
        // An empty code (automatic codes) binds as text, not as NULL.
        const QString own = r.code.isNull() ? QStringLiteral("") : r.code;
        const auto earlier = m_sheetBars.constFind(r.bar);
        const bool taken =
            earlier != m_sheetBars.constEnd()
                ? own.isEmpty() || earlier->compare(own, Qt::CaseInsensitive) != 0
            : m_batch ? takenHere(r.bar, own)
                      : !KeptFirst(m_db,
                                   QStringLiteral(
                                       "SELECT 1 FROM Z_GoodsUnits WHERE Bar=? AND Goodsnum<>? "
                                       "UNION ALL SELECT 1 FROM Z_Goods WHERE Bar=? AND "
                                       "Goodsnum<>?"),
                                   {r.bar, own, r.bar, own})
                             .isEmpty();
        if (!taken)
            return {};
        const QString dropped = r.bar;
        for (auto& [field, v] : r.values)
            if (field == QLatin1String("Bar"))
                v = QString();
        r.bar.clear();
        return dropped;
    }

    void reportBar(const SheetRow& r, const QString& droppedBar)
    {
        if (!droppedBar.isEmpty())
            out.barConflicts << r.code + QLatin1Char(' ') + r.name + QLatin1Char(' ') + droppedBar;
        // Bar codes this sheet has given a goods so far: a later row with
        // the same code is told apart without asking the database.
        if (!r.bar.isEmpty())
            m_sheetBars.insert(r.bar, r.code);
    }

    // Whether a goods other than `own` carries the bar code, as the codes
    // read at the start and written since say (codes compare without case).
    bool takenHere(const QString& bar, const QString& own) const
    {
        const auto it = m_bars.constFind(bar.toLower());
        if (it == m_bars.constEnd())
            return false;
        const QString o = own.toLower();
        return std::any_of(it->begin(), it->end(), [&](const QString& g) { return g != o; });
    }

    // A goods' bar code in the goods table or its base unit row is now `bar`.
    void setBar(QHash<QString, QString>& of, const QString& goods, const QString& bar)
    {
        const auto old = of.constFind(goods);
        if (old != of.constEnd()) {
            const auto holders = m_bars.find(*old);
            if (holders != m_bars.end()) {
                holders->removeOne(goods);
                if (holders->isEmpty())
                    m_bars.erase(holders);
            }
        }
        if (bar.isEmpty()) {
            of.remove(goods);
            return;
        }
        of.insert(goods, bar.toLower());
        m_bars[bar.toLower()].append(goods);
    }

    // The next automatic code: on the server the one after the code given
    // last, when it is free, without asking; else the numbering's own rule.
    QString nextCode()
    {
        const QString prefix = QString::fromLatin1(m_kind.prefix);
        if (m_batch && !m_lastCode.isEmpty()) {
            // As the numbering reads the newest code: its digits after the
            // prefix, plus one, in the same width.
            const QString tail = m_lastCode.mid(prefix.size(), 7);
            bool numeric = false;
            const qint64 n = tail.toLongLong(&numeric);
            if (numeric && !tail.isEmpty()) {
                const int width = std::max(0, 7 - int(prefix.size()));
                const QString code =
                    prefix + QStringLiteral("%1").arg(n + 1, width, 10, QLatin1Char('0'));
                if (!m_codes.contains(code.toLower()))
                    return code;
            }
        }
        flush();
        return NewZlCode(m_table, m_codeCol, prefix);
    }

    // Overwrite in place: only the matched columns (and the search code of
    // the name); units stay with their prices and bar codes in the units
    // table.
    void overwrite(const SheetRow& r, const QString& py)
    {
        QStringList sets;
        Binds b;
        for (const auto& [field, v] : r.values) {
            if (field == m_codeCol || (m_goods && field == QLatin1String("Units")))
                continue;
            if (m_goods && field == QLatin1String("Bar") && v.toString().isEmpty())
                continue;
            sets << field + QStringLiteral("=?");
            b << v;
        }
        if (m_req.columnOf.value(m_nameCol) > 0) {
            sets << (m_goods ? QStringLiteral("Py=?") : QStringLiteral("py=?"));
            b << py;
        }
        b << r.code;
        if (!sets.isEmpty())
            MustExec(m_db,
                     QStringLiteral("UPDATE %1 SET %2 WHERE %3=?")
                         .arg(m_table, sets.join(QLatin1Char(',')), m_codeCol),
                     b);
        if (m_goods && !r.bar.isEmpty())
            MustExec(m_db,
                     QStringLiteral("UPDATE Z_GoodsUnits SET Bar=? WHERE Goodsnum=? AND "
                                    "Unitstypenum=0"),
                     {r.bar, r.code});
    }

    // A new record with the matched columns and the kind's fixed ones; a
    // goods gets its base unit row.
    void insert(SheetRow& r, const QString& py, int row)
    {
        if (m_req.autoCode) {
            r.code = nextCode();
            m_lastCode = r.code;
        }
        QStringList cols{m_codeCol};
        Binds b{r.code};
        for (const auto& [field, v] : r.values) {
            if (field == m_codeCol)
                continue;
            cols << field;
            b << v;
        }
        auto fixed = [&](const char* col, const QVariant& v) {
            const QString c = QString::fromLatin1(col);
            const qsizetype i = cols.indexOf(c);
            if (i >= 0)
                b[i] = v;
            else {
                cols << c;
                b << v;
            }
        };
        if (m_goods) {
            const int hs = DmFrm->ADOSysCF.IsOpen() ? DmFrm->ADOSysCF.Int(WsOpt::MrHstypenum) : 0;
            static const char* hsNames[] = {"移动加权平均法", "分批计价法", "先进先出法"};
            if (r.units.isEmpty())
                r.units = QStringLiteral("个");
            fixed("Hstypenum", hs);
            fixed("Hstype", QString::fromUtf8(hsNames[std::clamp(hs, 0, 2)]));
            fixed("GoodsSortnum", QStringLiteral("00"));
            fixed("Goodssortname", QStringLiteral("未分类"));
            fixed("Units", r.units);
            fixed("Py", py);
            fixed("Username", PubState.Username);
        } else {
            fixed("py", py);
            fixed("CreateCzy", PubState.Username);
            if (m_req.kind == QLatin1String("kh")) {
                fixed("khsortnum", QStringLiteral("00"));
                fixed("khsortname", QStringLiteral("未分类"));
                fixed("Gradenum", 0);
                fixed("Grade", QStringLiteral("零售客户"));
            } else if (m_req.kind == QLatin1String("gys")) {
                fixed("GysSortnum", QStringLiteral("00"));
                fixed("Gyssortname", QStringLiteral("未分类"));
            } else {
                fixed("bmname", QString());
            }
        }
        fixed("Createdate", m_today);
        fixed("isstop", 0);
        if (!m_batch) {
            writeOne(cols, b, r.code, r.units, r.bar);
            return;
        }
        if (!m_inserts) {
            QStringList types;
            const Schema::Table* t = Schema::FindTable(Schema::Db::AccountSet, m_table);
            for (const QString& c : std::as_const(cols))
                types << serverType(t, c);
            m_inserts = std::make_unique<RowInserts>(m_db, m_table, cols, types);
            const QStringList unitCols{QStringLiteral("GoodsId"),      QStringLiteral("Goodsnum"),
                                       QStringLiteral("Unitstypenum"), QStringLiteral("Unitstype"),
                                       QStringLiteral("Units"),        QStringLiteral("Fzsf"),
                                       QStringLiteral("Bar")};
            QStringList unitTypes;
            const Schema::Table* u =
                Schema::FindTable(Schema::Db::AccountSet, QStringLiteral("Z_GoodsUnits"));
            for (const QString& c : unitCols)
                unitTypes << serverType(u, c);
            m_units = std::make_unique<RowInserts>(m_db, QStringLiteral("Z_GoodsUnits"), unitCols,
                                                   unitTypes);
        }
        m_inserts->Add(b);
        m_codes.insert(r.code.toLower());
        if (m_goods) {
            const QString goods = r.code.toLower();
            for (const auto& [field, v] : r.values)
                if (field == QLatin1String("Bar"))
                    setBar(m_goodsBar, goods, v.toString());
            setBar(m_unitBar, goods, r.bar);
        }
        m_pending.push_back({row, cols, b, r.code, r.units, r.bar});
        // A thousand rows a statement: few round trips, and a refused row
        // is looked for among few.
        if (m_pending.size() >= 1000)
            flush();
    }

    // One record written at once (and a goods' base unit row).
    void writeOne(const QStringList& cols, const Binds& b, const QString& code,
                  const QString& units, const QString& bar)
    {
        const QString marks = QString(QStringLiteral("?,")).repeated(int(cols.size())).chopped(1);
        MustExec(m_db,
                 QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(m_table, cols.join(QLatin1Char(',')), marks),
                 b);
        if (m_goods) {
            const QVariant id =
                KeptFirst(m_db, QStringLiteral("SELECT Autoid FROM Z_Goods WHERE Goodsnum=?"),
                          {code})
                    .value(0);
            MustExec(m_db,
                     QStringLiteral("INSERT INTO Z_GoodsUnits (GoodsId, Goodsnum, Unitstypenum, "
                                    "Unitstype, Units, Fzsf, Bar) VALUES (?,?,0,?,?,1,?)"),
                     {id, code, QStringLiteral("基本单位"), units, bar});
        }
    }

    // The server's type of a column, for the arrays rows are written from.
    static QString serverType(const Schema::Table* t, const QString& column)
    {
        if (t)
            for (const Schema::Column& c : t->columns) {
                if (c.name.compare(column, Qt::CaseInsensitive) != 0)
                    continue;
                switch (c.type) {
                case Schema::ColType::Identity:
                case Schema::ColType::Int:
                    return QStringLiteral("integer");
                case Schema::ColType::Code:
                    return QStringLiteral("citext");
                case Schema::ColType::Text:
                    return QStringLiteral("text");
                case Schema::ColType::Flag:
                    return QStringLiteral("smallint");
                case Schema::ColType::Num:
                    return QStringLiteral("numeric");
                case Schema::ColType::Date:
                    return QStringLiteral("date");
                case Schema::ColType::DateTime:
                    return QStringLiteral("timestamp");
                case Schema::ColType::Blob:
                    return QStringLiteral("bytea");
                }
            }
        return QStringLiteral("text");
    }

    struct Pending
    {
        int row;
        QStringList cols;
        Binds values;
        QString code, units, bar;
    };

    const SheetCells& m_sheet;
    const ImportRequest& m_req;
    const Kind& m_kind;
    const QString m_table, m_codeCol, m_nameCol;
    const bool m_goods;
    const QSqlDatabase m_db;
    const QString m_today;
    const PyName m_pyName;
    QHash<QString, QString> m_sheetBars;
    // The server's import: rows written in batches, checked in memory.
    const bool m_batch = Dialect::Of(m_db) == Backend::PostgreSQL;
    QSet<QString> m_codes;                 // the table's codes, case folded
    QHash<QString, QStringList> m_bars;    // bar code -> goods carrying it, case folded
    QHash<QString, QString> m_goodsBar;    // goods -> its bar in the goods table
    QHash<QString, QString> m_unitBar;     // goods -> its base unit's bar
    QString m_lastCode;                    // the automatic code given last
    std::unique_ptr<RowInserts> m_inserts; // the table's waiting rows
    std::unique_ptr<RowInserts> m_units;   // their base unit rows
    std::vector<Pending> m_pending;
};

} // namespace

ImportOutcome ImportRows(const SheetCells& sheet, const ImportRequest& req,
                         const std::function<void(int, int)>& progress)
{
    const Kind* kind = findKind(req.kind);
    if (!kind)
        throw std::invalid_argument("unknown import kind");
    RowImporter importer(sheet, req, *kind);
    TxGuard tx(DmFrm->ADOConnMain);
    importer.start();
    const std::vector<int> rows = dataRows(sheet, req.startRow);
    const int total = int(rows.size());
    for (int done = 0; done <= total; ++done) {
        const int row = done < total ? rows[size_t(done)] : 0;
        if (progress && done < total)
            progress(done + 1, total);
        try {
            if (done < total)
                importer.importRow(row);
            else
                importer.flush();
        } catch (const RowImporter::RowRefused& e) {
            throw ImportFailed(importer.rowFailure(e.row, e.error));
        } catch (const DbError& e) {
            throw ImportFailed(importer.rowFailure(row, e));
        }
    }
    WriteLog(1, QString::fromUtf8(kind->modname), QStringLiteral("数据导入"),
             QStringLiteral("Excel导入！共导入数据%1条！").arg(importer.out.imported));
    tx.Commit();
    return importer.out;
}

QString ImportSheetRefusal(const SheetCells& sheet, const QString& sheetName)
{
    if (sheet.usedRows() <= 1 || sheet.usedCols() <= 1)
        return QStringLiteral("该excel文件工作表:%1中没有数据！请检查文件").arg(sheetName);
    return {};
}

QString ImportRequestRefusal(const SheetCells& sheet, const ImportRequest& req, int startCol)
{
    for (const ImportField& f : ImportMap(req.kind)) {
        if (f.Isnum && req.autoCode)
            continue; // automatic codes: the code row is not shown
        if (f.isMastIn && req.columnOf.value(f.fieldname) <= 0)
            return f.Colname + QStringLiteral("字段为必填项，必须设置相应的引入项！请重新配置！");
    }
    if (req.startRow > sheet.lastRow)
        return QStringLiteral("起始行大于工作表中包含的行数！无法导入！");
    if (startCol > sheet.lastCol)
        return QStringLiteral("起始列大于工作表中包含的列数！无法导入！");
    return {};
}

QString ImportSummary(const ImportOutcome& o, bool overwrite)
{
    QString s = QStringLiteral("Excel导入完成！共导入数据%1条！有%2条数据缺少必填项数据未导入!")
                    .arg(o.imported)
                    .arg(o.missing);
    s += overwrite ? QStringLiteral("覆盖重复数据%1条!").arg(o.overwritten)
                   : QStringLiteral("跳过重复数据%1条!").arg(o.skipped);
    if (!o.barConflicts.isEmpty()) {
        // A long list would not fit on the screen: the first ones and the count.
        constexpr int shown = 20;
        s += QStringLiteral("\r\r以下%1个商品的条码已被其他商品使用，未保存条码：\r")
                 .arg(o.barConflicts.size()) +
             o.barConflicts.mid(0, shown).join(QLatin1Char('\r'));
        if (o.barConflicts.size() > shown)
            s += QStringLiteral("\r……");
    }
    return s;
}

QString ImportReminder(const QString& kind)
{
    if (kind == QLatin1String("goods"))
        return QStringLiteral("商品类别、辅助单位、核算方式需重新设置！");
    if (kind == QLatin1String("kh"))
        return QStringLiteral("客户类别、等级需重新设置！");
    if (kind == QLatin1String("gys"))
        return QStringLiteral("供应商类别需重新设置！");
    if (kind == QLatin1String("yg"))
        return QStringLiteral("员工所属部门需重新设置！");
    return {};
}
