/*
 * Reads the sheets of an Excel workbook into SheetCells text grids, and the file's suffix picks
 * the reader: .xlsx goes through minizip and QXmlStreamReader, anything else through FreeXL. The
 * .xlsx path maps sheet names to their XML members through the workbook relationships. It then
 * loads the shared strings and the date kind of each cell style, and walks the sheet's rows and
 * cells, turning date-styled numbers into the same text FreeXL gives for .xls dates. Both readers
 * store values through SheetCells::set, which also tracks the used range.
 */
#include "ImportSheet.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <cmath>
#include <freexl.h>
#include <minizip/unzip.h>

QString SheetDamagedText()
{
    return QStringLiteral("无法导入数据！请检查该文件是否为Excel工作簿！");
}

// Empty text is dropped here, so blank cells neither take a hash slot nor widen the used range. A
// first row or column of 0 means none yet, so the first value sets it outright and later ones can
// only lower it. For values at (3,2) then (1,5), firstRow ends 1, firstCol 2, lastRow 3 and
// lastCol 5.
void SheetCells::set(int row, int col, const QString& text)
{
    if (text.isEmpty())
        return;
    cells.insert(key(row, col), text);
    firstRow = firstRow ? std::min(firstRow, row) : row;
    firstCol = firstCol ? std::min(firstCol, col) : col;
    lastRow = std::max(lastRow, row);
    lastCol = std::max(lastCol, col);
}

namespace {

bool isXlsx(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0;
}

// Fifteen significant digits in 'g' form: 12345.0 gives "12345", and a stored 0.30000000000000004
// gives "0.3", so float noise in the file does not reach the import.
QString numberText(double v)
{
    return QString::number(v, 'g', 15);
}

// ---- .xls through FreeXL ----

class XlsFile
{
public:
    // Owns one FreeXL handle for the object's lifetime. A failed open leaves the handle null,
    // which callers test before use. Copying is deleted so the destructor closes each handle once.
    explicit XlsFile(const QString& path)
    {
        if (freexl_open(QFile::encodeName(path).constData(), &m_handle) != FREEXL_OK)
            m_handle = nullptr;
    }
    ~XlsFile()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    XlsFile(const XlsFile&) = delete;
    XlsFile& operator=(const XlsFile&) = delete;
    const void* handle() const { return m_handle; }

private:
    const void* m_handle = nullptr;
};

bool xlsNames(const QString& path, QStringList* names, QString* error)
{
    XlsFile f(path);
    unsigned int count = 0;
    if (!f.handle() || freexl_get_info(f.handle(), FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) {
        *error = QStringLiteral("not an Excel 97-2003 workbook");
        return false;
    }
    // A name that cannot be read is appended as an empty string rather than skipped, so position i
    // in the list stays the index ReadSheet takes for that sheet.
    for (unsigned short i = 0; i < count; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(f.handle(), i, &name) != FREEXL_OK)
            name = "";
        names->append(QString::fromUtf8(name));
    }
    return true;
}

bool xlsSheet(const QString& path, int index, SheetCells* sheet, QString* error)
{
    XlsFile f(path);
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (!f.handle() ||
        freexl_select_active_worksheet(f.handle(), (unsigned short)index) != FREEXL_OK ||
        freexl_worksheet_dimensions(f.handle(), &rows, &cols) != FREEXL_OK) {
        *error = QStringLiteral("the sheet cannot be read");
        return false;
    }
    // FreeXL counts rows and columns from 0 while SheetCells counts from 1, hence the +1 on both.
    // A cell whose value cannot be fetched is skipped, leaving a gap rather than failing the
    // sheet.
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(f.handle(), r, c, &v) != FREEXL_OK)
                continue;
            QString text;
            switch (v.type) {
            case FREEXL_CELL_INT:
                text = QString::number(v.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                text = numberText(v.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            // Date and time cells already arrive from FreeXL as text and are kept as given;
            // serialText reproduces this shape for .xlsx.
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                text = QString::fromUtf8(v.value.text_value);
                break;
            default:
                break;
            }
            sheet->set(int(r) + 1, int(c) + 1, text);
        }
    }
    return true;
}

// ---- .xlsx through minizip and the XML reader ----

class ZipFile
{
public:
    // unzOpen64 returns null on failure; isOpen and read test for that before touching the
    // archive.
    explicit ZipFile(const QString& path) : m_z(unzOpen64(QFile::encodeName(path).constData())) {}
    ~ZipFile()
    {
        if (m_z)
            unzClose(m_z);
    }
    ZipFile(const ZipFile&) = delete;
    ZipFile& operator=(const ZipFile&) = delete;
    bool isOpen() const { return m_z != nullptr; }
    // The member's bytes; empty when it is missing.
    QByteArray read(const QString& member) const
    {
        QByteArray out;
        // A member that cannot be found or opened yields an empty array, in which the XML readers
        // below find no elements.
        if (!m_z || unzLocateFile(m_z, member.toUtf8().constData(), 0) != UNZ_OK ||
            unzOpenCurrentFile(m_z) != UNZ_OK)
            return out;
        char buf[16384];
        int n;
        while ((n = unzReadCurrentFile(m_z, buf, sizeof buf)) > 0)
            out.append(buf, n);
        unzCloseCurrentFile(m_z);
        return out;
    }

private:
    unzFile m_z;
};

struct SheetRef
{
    QString name, target;
};

QList<SheetRef> xlsxSheets(const ZipFile& z)
{
    // Relationship targets are relative to the xl/ folder unless they start with '/', which makes
    // them relative to the package root. For example, "worksheets/sheet1.xml" becomes
    // "xl/worksheets/sheet1.xml" and "/xl/ws.xml" becomes "xl/ws.xml".
    QHash<QString, QString> targets;
    QXmlStreamReader rels(z.read(QStringLiteral("xl/_rels/workbook.xml.rels")));
    while (!rels.atEnd()) {
        rels.readNext();
        if (rels.isStartElement() && rels.name() == QLatin1String("Relationship")) {
            QString t = rels.attributes().value(QLatin1String("Target")).toString();
            if (t.startsWith(QLatin1Char('/')))
                t = t.mid(1);
            else
                t = QStringLiteral("xl/") + t;
            targets.insert(rels.attributes().value(QLatin1String("Id")).toString(), t);
        }
    }
    QList<SheetRef> out;
    QXmlStreamReader wb(z.read(QStringLiteral("xl/workbook.xml")));
    while (!wb.atEnd()) {
        wb.readNext();
        if (wb.isStartElement() && wb.name() == QLatin1String("sheet")) {
            QString id;
            // The relationship id attribute carries a namespace prefix, so it is found by local
            // name. A sheet whose id has no relationship gets an empty target.
            for (const QXmlStreamAttribute& a : wb.attributes())
                if (a.name() == QLatin1String("id"))
                    id = a.value().toString();
            out.append(
                {wb.attributes().value(QLatin1String("name")).toString(), targets.value(id)});
        }
    }
    return out;
}

// Text of an element holding <t> runs (shared strings, inline strings),
// leaving phonetic runs out.
QString runsText(QXmlStreamReader& x, QLatin1String end)
{
    QString text;
    // skip counts the open rPh elements, so <t> runs inside phonetic hints are ignored even when
    // nested. Runs "ab" and "c" plus a reading inside rPh yield "abc".
    int skip = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("rPh"))
                ++skip;
            else if (x.name() == QLatin1String("t") && !skip)
                text += x.readElementText();
        } else if (x.isEndElement()) {
            if (x.name() == QLatin1String("rPh"))
                --skip;
            else if (x.name() == end)
                break;
        }
    }
    return text;
}

// The limits of a worksheet of the format: rows 1 to 1,048,576, columns A
// to XFD (16,384). A reference beyond them is a damaged file.
constexpr int kMaxRow = 1048576;
constexpr int kMaxCol = 16384;

// "BC12" to column 55, row 12; false for a reference outside the sheet.
bool cellRef(QStringView ref, int* row, int* col)
{
    // Up to four letters are read as base-26 digits: "BC" is 2*26+3 = 55. A fifth letter is left
    // in the row part, where toLongLong fails, so "ABCDE1" is refused. A reference with no letters
    // leaves c at 0 and is refused too.
    int c = 0;
    qsizetype i = 0;
    for (; i < ref.size() && i < 4 && ref[i].isLetter(); ++i) {
        const int letter = ref[i].toUpper().unicode() - 'A' + 1;
        if (letter < 1 || letter > 26)
            return false;
        c = c * 26 + letter;
    }
    if (c < 1 || c > kMaxCol)
        return false;
    bool ok = false;
    // The rest must be a whole number from 1 to kMaxRow, so "A0" and a bare "A" are refused.
    const qlonglong r = ref.mid(i).toLongLong(&ok);
    if (!ok || r < 1 || r > kMaxRow)
        return false;
    *row = int(r);
    *col = c;
    return true;
}

// Whether a number format shows a date or a time: the built-in formats
// that do, and custom codes with day, year, hour or second parts outside
// quoted text and bracketed sections.
struct DateFormat
{
    bool date = false, time = false;
};
DateFormat formatKind(int id, const QString& code)
{
    // Built-in ids decide on their own, and only id 22 among the date ids also sets time. Any
    // other id falls through to the scan of its custom code.
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) ||
        (id >= 50 && id <= 58))
        return {true, id == 22};
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 33) || (id >= 45 && id <= 47))
        return {false, true};
    DateFormat f;
    // The scan skips quoted text, the character after a backslash, and anything inside brackets.
    // 'm' decides nothing because it is never tested. So "yyyy/m/d" counts as a date, "hh:mm" as a
    // time only, and "0 \"days\"" as neither.
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        if (ch == QLatin1Char('"')) {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (ch == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (ch == QLatin1Char('['))
            ++bracket;
        else if (ch == QLatin1Char(']'))
            bracket = std::max(0, bracket - 1);
        else if (!bracket) {
            const QChar l = ch.toLower();
            if (l == QLatin1Char('y') || l == QLatin1Char('d'))
                f.date = true;
            else if (l == QLatin1Char('h') || l == QLatin1Char('s'))
                f.time = true;
        }
    }
    return f;
}

// The date kind of each cell style (the index a cell's "s" names).
std::vector<DateFormat> cellStyles(const ZipFile& z)
{
    QHash<int, QString> custom;
    std::vector<DateFormat> out;
    QXmlStreamReader x(z.read(QStringLiteral("xl/styles.xml")));
    // inXfs keeps xf elements of other sections, such as cellStyleXfs, out of the list, so
    // position k in out is the style a cell's s="k" names. An id without a custom code is checked
    // with an empty code.
    bool inXfs = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("numFmt"))
                custom.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                              x.attributes().value(QLatin1String("formatCode")).toString());
            else if (x.name() == QLatin1String("cellXfs"))
                inXfs = true;
            else if (inXfs && x.name() == QLatin1String("xf")) {
                const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
                out.push_back(formatKind(id, custom.value(id)));
            }
        } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
            inXfs = false;
        }
    }
    return out;
}

// A day number of the sheet (days since 1899-12-30, the fraction the time
// of day) as the .xls reader gives it: "yyyy-MM-dd", with " HH:mm:ss" when
// the format shows a time and there is one, a time alone as "HH:mm:ss".
QString serialText(double serial, const DateFormat& f)
{
    // Non-finite, negative or too large serials are returned as plain number text instead of a
    // date.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return numberText(serial);
    const qint64 days = qint64(std::floor(serial));
    // The fraction is rounded to whole seconds: 0.25 gives 21600, shown as "06:00:00" for a
    // time-only format. A fraction that rounds to 86400 carries into the next day through addSecs.
    const qint64 secs = qint64(std::llround((serial - double(days)) * 86400.0));
    const QDateTime at = QDateTime(QDate(1899, 12, 30).addDays(days), QTime(0, 0)).addSecs(secs);
    if (!f.date)
        return at.time().toString(QStringLiteral("HH:mm:ss"));
    // A date-time value falling exactly at midnight is shown as a date alone.
    if (f.time && secs != 0)
        return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return at.date().toString(QStringLiteral("yyyy-MM-dd"));
}

bool xlsxSheet(const QString& path, int index, SheetCells* sheet, QString* error)
{
    ZipFile z(path);
    // A file that is not a zip yields no sheet references, so any index is refused with the same
    // text as a bad index.
    const QList<SheetRef> refs = z.isOpen() ? xlsxSheets(z) : QList<SheetRef>{};
    if (index < 0 || index >= refs.size()) {
        *error = QStringLiteral("the sheet cannot be read");
        return false;
    }
    QStringList shared;
    // Shared strings are kept in document order, so a cell of type "s" finds its text by position.
    QXmlStreamReader ss(z.read(QStringLiteral("xl/sharedStrings.xml")));
    while (!ss.atEnd()) {
        ss.readNext();
        if (ss.isStartElement() && ss.name() == QLatin1String("si"))
            shared << runsText(ss, QLatin1String("si"));
    }
    const std::vector<DateFormat> styles = cellStyles(z);
    QXmlStreamReader x(z.read(refs[index].target));
    // A row without an r attribute follows the previous row, and a cell without one follows the
    // previous cell. col is reset at each row, so the first such cell lands in column 1.
    int nextRow = 1;
    int row = 0, col = 0;
    // Clearing the sheet on damage keeps a partly read sheet from reaching the caller.
    auto damaged = [&] {
        *sheet = SheetCells();
        *error = SheetDamagedText();
        return false;
    };
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == QLatin1String("row")) {
            bool ok = false;
            const qlonglong r = x.attributes().value(QLatin1String("r")).toLongLong(&ok);
            if (ok && (r < 1 || r > kMaxRow))
                return damaged();
            row = ok ? int(r) : nextRow;
            if (row > kMaxRow)
                return damaged();
            nextRow = row + 1;
            col = 0;
        } else if (x.name() == QLatin1String("c")) {
            const QXmlStreamAttributes a = x.attributes();
            int r = row, c = col + 1;
            if (a.hasAttribute(QLatin1String("r")) && !cellRef(a.value(QLatin1String("r")), &r, &c))
                return damaged();
            if (r < 1 || c > kMaxCol)
                return damaged();
            col = c;
            const QString type = a.value(QLatin1String("t")).toString();
            bool okStyle = false;
            const int style = a.value(QLatin1String("s")).toInt(&okStyle);
            const DateFormat fmt = okStyle && style >= 0 && size_t(style) < styles.size()
                                       ? styles[size_t(style)]
                                       : DateFormat{};
            QString value;
            // Reads the cell's children up to its closing element, taking a <v> value or an inline
            // <is> string, whichever it holds.
            while (!x.atEnd()) {
                x.readNext();
                if (x.isEndElement() && x.name() == QLatin1String("c"))
                    break;
                if (!x.isStartElement())
                    continue;
                if (x.name() == QLatin1String("v"))
                    value = x.readElementText();
                else if (x.name() == QLatin1String("is"))
                    value = runsText(x, QLatin1String("is"));
            }
            // A shared-string index out of range gives empty text, which set drops. Numbers are
            // reformatted through the style's date kind. Other types, such as formula strings,
            // keep their text as read.
            if (type == QLatin1String("s"))
                value = shared.value(value.toInt());
            else if (type == QLatin1String("b"))
                value =
                    value == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            else if (type.isEmpty() || type == QLatin1String("n")) {
                bool ok = false;
                const double d = value.toDouble(&ok);
                if (ok)
                    value = fmt.date || fmt.time ? serialText(d, fmt) : numberText(d);
            }
            sheet->set(r, c, value);
        }
    }
    if (x.hasError()) {
        *error = x.errorString();
        return false;
    }
    return true;
}

} // namespace

bool ReadSheetNames(const QString& path, QStringList* names, QString* error)
{
    names->clear();
    // The suffix alone picks the reader: any file not ending in .xlsx, case ignored, is tried as
    // .xls.
    if (!isXlsx(path))
        return xlsNames(path, names, error);
    ZipFile z(path);
    if (!z.isOpen()) {
        *error = QStringLiteral("not an Excel workbook");
        return false;
    }
    for (const SheetRef& s : xlsxSheets(z))
        names->append(s.name);
    return true;
}

bool ReadSheet(const QString& path, int index, SheetCells* sheet, QString* error)
{
    *sheet = SheetCells();
    return isXlsx(path) ? xlsxSheet(path, index, sheet, error)
                        : xlsSheet(path, index, sheet, error);
}
