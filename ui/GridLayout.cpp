/*
 * Keeps an in-process registry of factory grid designs and moves grid column layouts between that
 * registry, the config table Sys_DevpTabCol and DbGrid. Designs are keyed by Modtype, Billtype and
 * Tabtype, compared trimmed and without case, and are written as rows only where a key has no
 * layout yet. LoadGridCols builds a grid's columns from the stored rows, first writing the factory
 * rows if there are none. ApplyGridCols only restyles and reorders columns the grid already has,
 * and SaveGridCols writes widths and positions back. RegGridCols turns a grid's current columns
 * into a new stored layout.
 */
#include "GridLayout.h"

#include "DbGrid.h"
#include "Dialogs.h"
#include "Dm.h"
#include "PubState.h"
#include "SysPub.h"

#include <QDebug>
#include <QMainWindow>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStatusBar>
#include <algorithm>
#include <functional>

namespace {
// As a function-local static, the registry is built on first use, whatever order static
// registrations run in.
std::vector<GridDesign>& designs()
{
    static std::vector<GridDesign> d;
    return d;
}

// Keys match after trimming and ignoring case, so " Bill " and "bill" name the same design.
bool sameKey(const QString& a, const QString& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// Layout keys compare without regard to case, whatever the column's collation.
const QString LayoutWhere = QStringLiteral(
    " WHERE Modtype = ? COLLATE NOCASE AND Billtype = ? COLLATE NOCASE AND Tabtype = ?");

// The values are trimmed because insertDesignRows stores the keys trimmed; their order follows the
// three placeholders of LayoutWhere.
Binds layoutBinds(const QString& modType, const QString& key, int tabType)
{
    return {modType.trimmed(), key.trimmed(), tabType};
}

int flag(bool b)
{
    return b ? 1 : 0;
}

QVariant field(const QSqlRecord& r, const char* name)
{
    const int i = r.indexOf(QLatin1String(name)); // QSqlRecord matches names without case
    return i < 0 ? QVariant() : r.value(i);
}

// When this is false, there is no DmFrm or its config connection is invalid or closed, and callers
// skip the database work.
bool configReady()
{
    return DmFrm && DmFrm->ADOConnConfig.isValid() && DmFrm->ADOConnConfig.isOpen();
}
} // namespace

// ---------------------------------------------------------------- designs

void RegisterGridDesign(const GridDesign& design)
{
    // A design with an equal key replaces the earlier one in place, so registering twice keeps one
    // entry in its first position.
    for (GridDesign& d : designs()) {
        if (sameKey(d.Modtype, design.Modtype) && sameKey(d.Billtype, design.Billtype) &&
            d.Tabtype == design.Tabtype) {
            d = design;
            return;
        }
    }
    designs().push_back(design);
}

// The pointer points into the registry vector and stays valid only until the registry next grows
// or is cleared.
const GridDesign* FindGridDesign(const QString& modType, const QString& key, int tabType)
{
    for (const GridDesign& d : designs())
        if (sameKey(d.Modtype, modType) && sameKey(d.Billtype, key) && d.Tabtype == tabType)
            return &d;
    return nullptr;
}

std::vector<GridDesign> RegisteredGridDesigns()
{
    return designs();
}

void ClearGridDesigns()
{
    designs().clear();
}

bool HasGridLayout(const QSqlDatabase& configDb, const QString& modType, const QString& key,
                   int tabType)
{
    std::optional<QSqlQuery> q =
        TryQuery(configDb, QStringLiteral("SELECT COUNT(*) FROM Sys_DevpTabCol") + LayoutWhere,
                 layoutBinds(modType, key, tabType));
    // A query that could not run also yields false, so it reads the same as "no layout".
    return q && q->next() && q->value(0).toInt() > 0;
}

namespace {
void insertDesignRows(const QSqlDatabase& db, const GridDesign& d)
{
    const QString sql = QStringLiteral(
        "INSERT INTO Sys_DevpTabCol (Modtype, Modname, Billtype, Billname, Tabtype, Tabname, "
        "Colnum, Colkey, Colname, Colwidth, IsVis, IsColsetup, IsEdit, IsSum, Isdian, diantype, "
        "IsSelbt, Selbttype, IsSeecolor, Seecolor, IsMustVis, IsColNovis, RepColname, "
        "RepColwidth, RepIsvis, RepColnum) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    int position = 0;
    for (const GridColDesign& c : d.Cols) {
        // Numbers follow list order, and a Fixed column still uses one up: with the second of
        // three columns Fixed, the stored Colnum values are 0, 99, 2.
        const int colnum = c.Fixed ? 99 : position;
        ++position;
        // The Rep* columns start as copies of Colname, Colwidth, IsVis and Colnum. Isdian is set
        // exactly when diantype is non-empty, and IsSeecolor is set when it is requested or a
        // Seecolor letter is given.
        MustExec(db, sql,
                 {d.Modtype.trimmed(),
                  d.Modname,
                  d.Billtype.trimmed(),
                  d.Billname,
                  d.Tabtype,
                  d.Tabname,
                  colnum,
                  c.Colkey.trimmed(),
                  c.Colname,
                  c.Colwidth,
                  flag(c.IsVis),
                  flag(d.IsColsetup),
                  flag(c.IsEdit),
                  flag(c.IsSum),
                  flag(!c.diantype.isEmpty()),
                  c.diantype,
                  flag(c.IsSelbt),
                  c.IsSelbt ? QStringLiteral("sel") : QString(),
                  flag(c.IsSeecolor || !c.Seecolor.isEmpty()),
                  c.Seecolor,
                  flag(c.IsMustVis),
                  flag(c.IsColNovis),
                  c.Colname,
                  c.Colwidth,
                  flag(c.IsVis),
                  colnum});
    }
}
} // namespace

bool WriteGridDesignRows(const QSqlDatabase& configDb, const GridDesign& design, QString* error)
{
    return TryTransaction(
        configDb,
        [&] {
            // Writes without looking for existing rows; RegGridCols checks for them before calling
            // this.
            insertDesignRows(configDb, design);
            return true;
        },
        error);
}

bool WriteMissingGridDesignRows(const QSqlDatabase& configDb, const GridDesign& design,
                                QString* error)
{
    return TryTransaction(
        configDb,
        [&] {
            // Checked again under the write lock: another client may have
            // written the layout since this one found it missing.
            if (!HasGridLayout(configDb, design.Modtype, design.Billtype, design.Tabtype))
                insertDesignRows(configDb, design);
            return true;
        },
        error);
}

bool WriteAllGridDesignRows(const QSqlDatabase& configDb, QString* error)
{
    return TryTransaction(
        configDb,
        [&] {
            // Every missing design is written inside the same single transaction.
            for (const GridDesign& d : designs())
                if (!HasGridLayout(configDb, d.Modtype, d.Billtype, d.Tabtype))
                    insertDesignRows(configDb, d);
            return true;
        },
        error);
}

// ---------------------------------------------------------------- colours

QColor SeeColor(const QString& letter)
{
    const QString l = letter.trimmed().toLower();
    // An empty letter has its own non-white colour, so a column with IsSeecolor but no letter
    // still differs from white; an unknown letter gives white.
    if (l.isEmpty())
        return QColor(0xFB, 0xFD, 0xD0);
    if (l == QLatin1String("h"))
        return QColor(0xF7, 0xF7, 0xF7);
    if (l == QLatin1String("r"))
        return QColor(0xFC, 0xF7, 0xD1);
    if (l == QLatin1String("b"))
        return QColor(0xE0, 0xDE, 0xFE);
    if (l == QLatin1String("g"))
        return QColor(0xE9, 0xFF, 0xD2);
    return QColor(Qt::white);
}

QColor AppliedTitleColor()
{
    // This is the title colour that ApplyGridCols gives every column found in the stored layout.
    return QColor(0xE0, 0xEA, 0xFC);
}

int DianOfKind(const QString& kind)
{
    // Maps a letter to a precision setting in PubState; any other letter gives -1, which
    // LoadGridCols treats as no format.
    const QString k = kind.trimmed().toLower();
    if (k == QLatin1String("q"))
        return PubState.QuanDian;
    if (k == QLatin1String("p"))
        return PubState.PriceDian;
    if (k == QLatin1String("s"))
        return PubState.SumDian;
    return -1;
}

// ---------------------------------------------------------------- load, apply, save

namespace {
// Gives a PC that lacks a layout the factory rows of its registered design.
void ensureFactoryRows(const QString& modType, const QString& key, int tabType)
{
    // Nothing is written without a registered design or an open config connection, or when rows
    // already exist; the write checks again inside its own transaction.
    const GridDesign* d = FindGridDesign(modType, key, tabType);
    if (!d || !configReady() || HasGridLayout(DmFrm->ADOConnConfig, modType, key, tabType))
        return;
    QString error;
    if (!WriteMissingGridDesignRows(DmFrm->ADOConnConfig, *d, &error))
        qWarning().noquote() << "layout rows not written:" << modType << key << error;
}
} // namespace

bool LoadGridCols(DbGrid* grid, const QString& modType, const QString& key, bool rowNumber,
                  int tabType)
{
    if (!grid)
        return false;
    ensureFactoryRows(modType, key, tabType);
    // Autoid breaks ties between rows with equal Colnum values, such as several fixed columns
    // stored as 99.
    QSqlQuery q = OpenSqlCF(QStringLiteral("SELECT * FROM Sys_DevpTabCol") + LayoutWhere +
                                QStringLiteral(" ORDER BY Colnum, Autoid"),
                            layoutBinds(modType, key, tabType));
    std::vector<QSqlRecord> rows;
    while (q.next())
        rows.push_back(q.record());
    // With no rows, the grid is returned untouched, before any of its columns are cleared.
    if (rows.empty())
        return false;

    // Inside Begin/EndColumnUpdate, the widths and moves made here are not reported as the
    // operator's changes.
    grid->BeginColumnUpdate();
    grid->ClearColumns();
    // A requested row-number column becomes logical column 0 and is therefore the one that gets
    // the 合计: footer below.
    if (rowNumber) {
        GridColumn n;
        n.Title = QStringLiteral("序号");
        n.Width = 30;
        n.ReadOnly = true;
        n.RowNumber = true;
        n.TitleAlignment = Qt::AlignCenter;
        grid->AddColumn(n);
    }
    bool anySum = false;
    for (const QSqlRecord& r : rows) {
        GridColumn c;
        c.FieldName = field(r, "Colkey").toString().trimmed();
        c.Title = field(r, "Colname").toString().trimmed();
        c.Width = field(r, "Colwidth").toInt();
        c.TitleAlignment = Qt::AlignCenter;
        c.Color = QColor(Qt::white);
        // A column is editable only where IsEdit is set, except that a field named issel is always
        // editable and drawn as a checkbox, whatever IsEdit says.
        c.ReadOnly = !field(r, "IsEdit").toBool();
        if (field(r, "IsSum").toBool()) {
            anySum = true;
            c.FooterType = TFooterValueType::Sum;
        }
        const QString kind = field(r, "diantype").toString().trimmed();
        // A format applies only when Isdian is set and DianOfKind knows the kind; the footer sum
        // then uses the same format, and the cells align right.
        if (field(r, "Isdian").toBool() && !kind.isEmpty()) {
            const int n = DianOfKind(kind);
            if (n >= 0) {
                c.DisplayFormat = GetDianFormat(n);
                c.FooterFormat = c.DisplayFormat;
                c.Alignment = Qt::AlignRight | Qt::AlignVCenter;
            }
        }
        // The ellipsis button needs both IsSelbt and a Selbttype of "sel", which is the pair
        // insertDesignRows writes.
        if (field(r, "IsSelbt").toBool() &&
            field(r, "Selbttype")
                    .toString()
                    .trimmed()
                    .compare(QLatin1String("sel"), Qt::CaseInsensitive) == 0)
            c.EditButton = true;
        if (c.FieldName.compare(QLatin1String("issel"), Qt::CaseInsensitive) == 0) {
            c.ReadOnly = false;
            c.Checkboxes = true;
        }
        if (field(r, "IsSeecolor").toBool())
            c.Color = SeeColor(field(r, "Seecolor").toString());
        c.Visible = field(r, "IsVis").toBool();
        grid->AddColumn(c);
    }
    // With any summed column, column 0 shows 合计: in the footer: the row-number column if one was
    // requested, otherwise the first stored column.
    if (anySum) {
        GridColumn first = grid->Column(0);
        first.FooterType = TFooterValueType::StaticText;
        first.FooterText = QStringLiteral("合计:");
        grid->SetColumn(0, first);
        grid->SetSumListActive(true);
    }
    grid->EndColumnUpdate();
    grid->RecalcFooter();
    return true;
}

void ApplyGridCols(const QString& modType, const QString& key, DbGrid* grid, int tabType)
{
    if (!grid)
        return;
    QSqlQuery q = OpenSqlCF(QStringLiteral("SELECT * FROM Sys_DevpTabCol") + LayoutWhere +
                                QStringLiteral(" ORDER BY Colnum, Autoid"),
                            layoutBinds(modType, key, tabType));
    grid->BeginColumnUpdate();
    std::vector<int> order; // the grid's columns in the stored order
    while (q.next()) {
        const QSqlRecord r = q.record();
        // Rows are matched to the grid's columns by field; stored fields the grid lacks are
        // skipped, and columns not in the layout keep their settings.
        const int col = grid->ColumnByField(field(r, "Colkey").toString());
        if (col < 0)
            continue;
        grid->SetColumnWidth(col, field(r, "Colwidth").toInt());
        grid->SetColumnTitle(col, field(r, "Colname").toString().trimmed());
        grid->SetColumnVisible(col, field(r, "IsVis").toBool());
        grid->SetColumnTitleColor(col, AppliedTitleColor());
        order.push_back(col);
    }
    // A new order from the column dialog shows at once; otherwise the list
    // would write its old order back over it when it closes. The columns
    // take the places these columns hold now, so a row-number column stays.
    std::vector<int> places;
    // Example: with A at position 1, B at 2 and C at 3, and stored order C then A, the places are
    // 1 and 3. C moves from 3 to 1, then A, now at 2, moves to 3, so B stays at 2.
    for (int col : order)
        places.push_back(grid->ColumnPosition(col));
    std::sort(places.begin(), places.end());
    for (size_t i = 0; i < order.size(); ++i) {
        const int from = grid->ColumnPosition(order[i]);
        if (from != places[i])
            grid->MoveColumn(from, places[i]);
    }
    grid->EndColumnUpdate();
}

bool SaveGridCols(const QString& modType, const QString& key, DbGrid* grid, int tabType)
{
    if (!grid || !configReady())
        return false;
    // A column at 99 must not move, so its place is kept.
    const QString sql = QStringLiteral("UPDATE Sys_DevpTabCol SET Colwidth = ?, "
                                       "Colnum = CASE WHEN Colnum = 99 THEN 99 ELSE ? END") +
                        LayoutWhere + QStringLiteral(" AND Colkey = ? COLLATE NOCASE");
    QString error;
    const bool ok = TryTransaction(
        DmFrm->ADOConnConfig,
        [&] {
            // Positions are on-screen places, so moves the operator made are what gets stored,
            // along with the widths shown now.
            for (int pos = 0; pos < grid->ColumnCount(); ++pos) {
                const int col = grid->ColumnAtPosition(pos);
                const GridColumn& c = grid->Column(col);
                // A column without a field, such as the row-number column, is skipped but still
                // uses up its position, so the stored numbers then start at 1.
                if (c.FieldName.trimmed().isEmpty())
                    continue;
                // The bind order follows the SQL: width, position, the three key values, then the
                // field.
                Binds b{grid->ColumnWidth(col), pos};
                b += layoutBinds(modType, key, tabType);
                b << c.FieldName.trimmed();
                MustExec(DmFrm->ADOConnConfig, sql, b);
            }
            return true;
        },
        &error);
    // A failed save is logged and shown on the nearest status bar, and the caller gets false.
    if (!ok) {
        qWarning().noquote() << "layout not saved:" << error;
        ShowStatusWarning(grid, QStringLiteral("表格列配置保存失败！"));
    }
    return ok;
}

bool RegGridCols(const QString& modType, const QString& modName, const QString& key, bool isSetup,
                 DbGrid* grid, const QString& tabName, const QString& tabType,
                 const QString& keyName)
{
    if (!grid)
        return false;
    // The tab type arrives as text; a value that is not a number becomes 0.
    const int tab = tabType.trimmed().toInt();
    if (HasGridLayout(DmFrm->ADOConnConfig, modType, key, tab)) {
        ShowInfo(QStringLiteral("该模块表格列已存在！"));
        return false;
    }
    GridDesign d;
    d.Modtype = modType;
    d.Modname = modName;
    d.Billtype = key;
    d.Billname = keyName;
    d.Tabtype = tab;
    d.Tabname = tabName;
    d.IsColsetup = isSetup;
    // Only for a "bill" module are the edit, colour and button flags taken from the grid; other
    // modules leave them at GridColDesign's defaults.
    const bool bill = modType.trimmed().compare(QLatin1String("bill"), Qt::CaseInsensitive) == 0;
    for (int pos = 0; pos < grid->ColumnCount(); ++pos) {
        const GridColumn& c = grid->Column(grid->ColumnAtPosition(pos));
        GridColDesign cd;
        cd.Colkey = c.FieldName;
        cd.Colname = c.Title;
        // The width is what the grid shows now (ColumnWidth), not the column's Width field.
        cd.Colwidth = grid->ColumnWidth(grid->ColumnAtPosition(pos));
        cd.IsVis = c.Visible;
        if (bill) {
            cd.IsEdit = !c.ReadOnly;
            // A read-only bill column is stored with Seecolor "h", so a later LoadGridCols paints
            // it with SeeColor("h").
            if (c.ReadOnly) {
                cd.IsSeecolor = true;
                cd.Seecolor = QStringLiteral("h");
            }
            cd.IsSelbt = c.EditButton;
        }
        d.Cols.push_back(cd);
    }
    QString error;
    if (!WriteGridDesignRows(DmFrm->ADOConnConfig, d, &error)) {
        ShowInfo(QStringLiteral("数据库连接错误！请重新登录！"));
        return false;
    }
    ShowInfo(QStringLiteral("over！"));
    return true;
}

void ShowStatusWarning(QWidget* near, const QString& text)
{
    QWidget* w = near;
    // Walks up the parents to the first QMainWindow and shows the text on its status bar for 10000
    // ms; with no QMainWindow, the text only goes to the warning log.
    while (w) {
        if (auto* mw = qobject_cast<QMainWindow*>(w)) {
            mw->statusBar()->showMessage(text, 10000);
            return;
        }
        w = w->parentWidget();
    }
    qWarning().noquote() << text;
}
