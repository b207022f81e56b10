#pragma once

// Services of the common unit that need windows: number boxes, help, desktop
// tools, Excel export of grids, category trees, grid editors, the PC's address.
#include <QString>
#include <QStringList>

class QAbstractItemModel;
class QAbstractItemView;
class QLineEdit;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

void NumKeyPress(QLineEdit* edit, QChar& key, int inputType, int decimals);

bool GetLocalIp(QString& address);

// ---- Help and tools ----

// Opens "htm/<topic>.htm" of the help pages in the help window.
void OpenHelpTopic(const QString& topic);
// Starts the desktop's calculator or text editor; says so when none is found.
void OpenCalculator();
void OpenTextEditor();
// Opens a web page in the desktop's browser; says so when that fails.
void OpenWebPage(const QString& url);
// The program and arguments OpenTextEditor starts: the desktop's default for
// text/plain (mimeapps.list), else the first known editor on PATH; empty when
// there is none. Editors that run in a terminal are passed over.
QStringList TextEditorCommand();

// ---- Excel export ----

// Header role of a grid model that gives a column's field name; a column whose
// field name is empty is the row-number column "序号".
inline constexpr int FieldNameRole = 0x0100 + 100; // Qt::UserRole + 100

// Writes the rows of a grid's model to an .xlsx workbook and opens it with
// the desktop's default program. `fileName` empty asks where to save (the
// test double answers with a path, or a temporary file is used). Returns
// the file written, empty when nothing was written.
QString GridToExcel(QTableView* grid, const QString& title, const QString& dateText,
                    const QString& unused = {}, const QString& fileName = {});
// The same on a bare model (all columns).
QString ModelToExcel(const QAbstractItemModel* model, const QString& title, const QString& dateText,
                     const QString& fileName);

// ---- Category trees ----

// Fills a tree from the Z_Sort rows of one kind ("GS", "KH", "GYS") in Autoid
// order; a row whose parent has not come yet is left out. Each node carries
// its category code in Qt::UserRole. False when a database error stopped it.
bool LoadSortTree(QTreeWidget* tree, const QString& kind);
QTreeWidgetItem* AddSortNode(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& name,
                             const QString& sortnum);
QTreeWidgetItem* FindSortNode(QTreeWidget* tree, const QString& sortnum);

// The in-place editor of a grid cell and the text being typed into it.
QWidget* FindGridEditor(QAbstractItemView* grid);
QString GetGridEditText(QAbstractItemView* grid);
