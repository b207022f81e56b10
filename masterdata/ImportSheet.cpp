#include "ImportSheet.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <freexl.h>
#include <minizip/unzip.h>

QString SheetDamagedText()
{
    return QStringLiteral("无法导入数据！请检查该文件是否为Excel工作簿！");
}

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

QString numberText(double v)
{
    return QString::number(v, 'g', 15);
}

// ---- .xls through FreeXL ----

class XlsFile
{
public:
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
    const qlonglong r = ref.mid(i).toLongLong(&ok);
    if (!ok || r < 1 || r > kMaxRow)
        return false;
    *row = int(r);
    *col = c;
    return true;
}

bool xlsxSheet(const QString& path, int index, SheetCells* sheet, QString* error)
{
    ZipFile z(path);
    const QList<SheetRef> refs = z.isOpen() ? xlsxSheets(z) : QList<SheetRef>{};
    if (index < 0 || index >= refs.size()) {
        *error = QStringLiteral("the sheet cannot be read");
        return false;
    }
    QStringList shared;
    QXmlStreamReader ss(z.read(QStringLiteral("xl/sharedStrings.xml")));
    while (!ss.atEnd()) {
        ss.readNext();
        if (ss.isStartElement() && ss.name() == QLatin1String("si"))
            shared << runsText(ss, QLatin1String("si"));
    }
    QXmlStreamReader x(z.read(refs[index].target));
    int nextRow = 1;
    int row = 0, col = 0;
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
            QString value;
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
            if (type == QLatin1String("s"))
                value = shared.value(value.toInt());
            else if (type == QLatin1String("b"))
                value =
                    value == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            else if (type.isEmpty() || type == QLatin1String("n")) {
                bool ok = false;
                const double d = value.toDouble(&ok);
                if (ok)
                    value = numberText(d);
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
