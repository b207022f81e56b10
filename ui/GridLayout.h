#pragma once

#include <QColor>
#include <QSqlDatabase>
#include <QString>
#include <vector>

class DbGrid;
class QWidget;

// ---- Designed columns of the client's grids ----
//
// Each window gives the designed columns of its grids once, as a GridDesign,
// in a registration function of its library, e.g.
//
//     void RegisterMasterdataGridDesigns()
//     {
//         RegisterGridDesign({"zl", "资料", "goods", "商品资料", 0, "商品列表", true,
//                             {{"goodsnum", "商品编码", 90}, {"goodsname", "商品名称", 160}}});
//     }
//
// and names that function in its CMakeLists.txt:
//
//     velmora_grid_designs(velmora_masterdata RegisterMasterdataGridDesigns)
//
// The build then generates RegisterAllGridDesigns() (GridDesignsAll.h),
// which the program calls at start-up and the factory Configs.qdb generator
// calls before writing the rows. A PC whose Configs.qdb lacks a layout gets
// these rows when the window first loads its grid.

struct GridColDesign
{
    QString Colkey;  // field
    QString Colname; // caption
    int Colwidth = 80;
    bool IsVis = true;
    bool IsEdit = false;
    bool IsSum = false;
    QString diantype;     // "q", "p" or "s": decimals of quantities, prices, amounts
    bool IsSelbt = false; // ellipsis button
    QString Seecolor;     // colour letter ("", "h", "r", "b", "g"); IsSeecolor when set
    bool IsSeecolor = false;
    bool IsMustVis = false;  // cannot be hidden in the column dialog
    bool IsColNovis = false; // not offered in the column dialog
    bool Fixed = false;      // position 99: cannot be moved
};

struct GridDesign
{
    QString Modtype;  // layout type: "zl", "qc", "bill", "sel", "reportfind", ...
    QString Modname;  // its display name
    QString Billtype; // layout key (the form's ModKey or another name)
    QString Billname;
    int Tabtype = 0; // grid number within the form
    QString Tabname;
    bool IsColsetup = true;
    std::vector<GridColDesign> Cols;
};

// Adds a design (replacing one with the same type, key and grid number).
void RegisterGridDesign(const GridDesign& design);
// The design of a layout, compared without regard to case; null when none.
const GridDesign* FindGridDesign(const QString& modType, const QString& key, int tabType);
std::vector<GridDesign> RegisteredGridDesigns();
void ClearGridDesigns(); // tests

// Writes the layout rows of a design (with the shipped defaults in the Rep*
// columns) into a configuration database, in one transaction. False (and
// `error`) when any row could not be written; nothing is then left behind.
bool WriteGridDesignRows(const QSqlDatabase& configDb, const GridDesign& design,
                         QString* error = nullptr);
// The same when the database does not hold the layout yet, checked inside
// the transaction, so that clients loading a new layout at once write it once.
bool WriteMissingGridDesignRows(const QSqlDatabase& configDb, const GridDesign& design,
                                QString* error = nullptr);
// Writes every registered design that the database does not hold yet.
bool WriteAllGridDesignRows(const QSqlDatabase& configDb, QString* error = nullptr);
// Whether the configuration database holds rows of a layout.
bool HasGridLayout(const QSqlDatabase& configDb, const QString& modType, const QString& key,
                   int tabType);

// ---- Stored layouts (Sys_DevpTabCol of the PC's Configs.qdb) ----

// Background colour of a colour letter of the layout rows ("" , "h", "r",
// "b", "g"); white for any other letter.
QColor SeeColor(const QString& letter);
// Title colour of columns whose layout was re-applied.
QColor AppliedTitleColor();
// Decimals of a decimal kind ("q", "p", "s", case ignored) from PubState;
// -1 for any other kind.
int DianOfKind(const QString& kind);

// Builds the grid's columns from the stored layout rows (in Colnum, Autoid
// order). A PC lacking the layout first gets the factory rows of a
// registered design. Without rows the grid keeps its designed columns.
// Returns whether the layout had rows.
bool LoadGridCols(DbGrid* grid, const QString& modType, const QString& key, bool rowNumber,
                  int tabType);
// Re-applies caption, width and visibility of the existing columns.
void ApplyGridCols(const QString& modType, const QString& key, DbGrid* grid, int tabType);
// Writes each column's width and position back to its layout row. A column
// at 99 keeps its place. False (and a warning in the status bar) when the
// rows could not be written.
bool SaveGridCols(const QString& modType, const QString& key, DbGrid* grid, int tabType);
// Records a grid's current columns as a new layout (a developer's tool):
// "该模块表格列已存在！" when the layout exists, else the rows and "over！".
bool RegGridCols(const QString& modType, const QString& modName, const QString& key, bool isSetup,
                 DbGrid* grid, const QString& tabName, const QString& tabType,
                 const QString& keyName);

// Shows a warning where the operator sees it: the status bar of the grid's
// main window, or the log when there is none.
void ShowStatusWarning(QWidget* near, const QString& text);
