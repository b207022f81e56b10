#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QTableView>
#include <functional>
#include <vector>

class DataSet;
class GridModel;
class GridFooter;
class QScrollBar;

// What the footer shows under a column.
enum class TFooterValueType { None, Sum, StaticText };

// One column of a grid: the field it shows and how.
struct GridColumn
{
    QString FieldName; // empty: a column without a field
    QString Title;
    int Width = 64;
    bool Visible = true;
    bool ReadOnly = true;
    bool RowNumber = false;  // shows the 1-based record number
    bool Checkboxes = false; // shows a 0/1 field as a tick box
    bool EditButton = false; // ellipsis button in the current cell
    QString DisplayFormat;   // "#0", "#0.00", ... for numbers
    QColor Color;            // background; invalid is white
    QColor TitleColor;       // invalid is the style's colour
    Qt::Alignment TitleAlignment = Qt::AlignCenter;
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    TFooterValueType FooterType = TFooterValueType::None;
    QString FooterText;   // static footer text
    QString FooterFormat; // display format of the footer sum
};

// Number of decimals of a display format such as "#0.00" (-1 for none).
int FormatDecimals(const QString& displayFormat);
// A value as a column with that display format shows it.
QString FormatValue(const QVariant& value, const QString& displayFormat);
// A value as text, whatever a column would show of it: a number to fifteen
// significant digits (all a double holds reliably, so a sum's binary noise
// does not show), without exponent or trailing zeros; a date as
// "yyyy-MM-dd", a date-time as "yyyy-MM-dd HH:mm:ss", a time as "HH:mm:ss"
// (as the embedded back end stores them and the program writes them
// everywhere); empty for a null.
QString ValueText(const QVariant& value);

// A cell's text on the one line of its row, as the grid draws it and as
// it prints: a text with a line break (a name imported from a workbook
// cell, or typed on another system, may hold one) shows what comes before
// its first break and "…" for the rest. Every break counts alike: "\n",
// "\r", "\r\n", U+2028, U+2029, and vertical tab, form feed and U+0085.
QString CellLine(const QString& text);

// The colours of one row, given by a grid's row-colour rule; an invalid
// colour leaves the column's own.
struct RowColors
{
    QColor background;
    QColor text;
};
using RowColorRule = std::function<RowColors(int row)>;

// The grid every window of the client uses: a table over a DataSet whose
// columns are described by GridColumn, with a row-number column, a footer row
// of totals kept in line with the columns, coloured and read-only or
// editable cells, ellipsis buttons, the title-click sort cycle (descending,
// ascending, the data set's own order), a find dialog (Ctrl+F) and printing.
// It paints only what is visible, so it stays smooth on 100,000 rows.
class DbGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DbGrid(QWidget* parent = nullptr);
    ~DbGrid() override;

    void SetDataSet(DataSet* dataSet);
    DataSet* dataSet() const;

    // Columns, in the order they were added (logical order); the operator
    // may move them, ColumnPosition tells where a column shows now.
    int ColumnCount() const { return int(m_columns.size()); }
    const GridColumn& Column(int col) const { return m_columns.at(size_t(col)); }
    // Changes the description of a column and shows it.
    void SetColumn(int col, const GridColumn& c);
    int AddColumn(const GridColumn& c);
    void ClearColumns();
    // Columns made from every field of the data set (a grid without designed
    // columns shows all fields).
    void SetDefaultColumns();
    bool HasDefaultColumns() const { return m_defaultColumns; }
    // First column showing the field (case ignored), -1 when none.
    int ColumnByField(const QString& field) const;
    int ColumnWidth(int col) const;
    // The size that shows every column as laid out and `rows` rows without
    // scrolling (room for the vertical scroll bar included).
    QSize SizeShowing(int rows) const;
    void SetColumnWidth(int col, int width);
    bool ColumnVisible(int col) const;
    void SetColumnVisible(int col, bool visible);
    void SetColumnTitle(int col, const QString& title);
    void SetColumnTitleColor(int col, const QColor& color);
    int ColumnPosition(int col) const; // current position, 0 = leftmost
    int ColumnAtPosition(int position) const;
    void MoveColumn(int fromPosition, int toPosition);

    // Footer row (the grid's sum list): shown while active.
    void SetSumListActive(bool on);
    bool SumListActive() const { return m_sumList; }
    // The footer text of a column as shown.
    QString FooterValue(int col) const;
    void RecalcFooter();
    // The fields of the columns whose footer is a sum.
    QStringList FooterSumFields() const;
    GridFooter* Footer() const { return m_footer; }

    // Title clicks sort the data set (see GridTitleSort).
    void SetTitleSort(bool on);
    bool TitleSort() const { return m_titleSort; }
    // The sort cycle of one column: none, then descending, then ascending,
    // then none. False when the column has no field or no open data set.
    bool GridTitleSort(int col);
    // Sort marker of a column: 0 none, 1 descending, 2 ascending.
    int SortMarker(int col) const;
    // Text shown when the title sort fails, and whether it is shown with the
    // plain message box (pickers) rather than ShowInfo (lists).
    void SetTitleSortError(const QString& text, bool plainBox);

    // Background and text colour per row (by record position), shown on
    // screen and carried into printing and the Excel export. Null: none.
    void SetRowColorRule(RowColorRule rule);
    RowColors RowColorsOf(int row) const;

    // Red drawing: titles, cell texts and footer texts in red (the lines of
    // a return). A row-colour rule's text colour still wins in its rows.
    void SetRedDrawing(bool on);
    bool RedDrawing() const { return m_red; }
    // The text colour of the grid's titles, cells and footer: red while
    // drawing red, else invalid (the style's own).
    QColor TextColor() const;

    // The grid accepts no edits at all while read-only.
    void SetGridReadOnly(bool on);
    bool GridReadOnly() const { return m_readOnly; }

    // Ends a cell edit in progress, writing its text into the data set.
    // Code that adds, removes or fills rows calls it first: an editor left
    // open would take the keys meant for another line. (An editor still
    // open when rows come or go is closed without writing.)
    void PostEdit();
    // Closes an open cell editor without writing what it holds (a picker
    // is about to write the cell).
    void CancelEdit();
    bool IsEditing() const { return state() == QAbstractItemView::EditingState; }

    // Enter moves on: it ends the cell's edit and goes to the next editable
    // cell of the line; at the line's last one the grid signals
    // EnterAtLineEnd and the owner decides (next line, a new line).
    void SetEnterMovesOn(bool on) { m_enterMovesOn = on; }
    bool EnterMovesOn() const { return m_enterMovesOn; }
    // A column the operator may type into (visible, editable, with a field,
    // and the grid not read-only).
    bool CellEditable(int col) const;
    // Goes to the next editable cell right of the current one on the same
    // line; false when there is none.
    bool MoveToNextEditableCell();
    // Makes the cell of a record and field (case ignored) current; false
    // when the grid has no such row or visible column.
    bool SetCurrentCell(int row, const QString& field);

    // Current record position, -1 when none.
    int CurrentRecord() const;
    void SetCurrentRecord(int row);

    // The find dialog of the grid (non-modal).
    void ShowFindDialog();

    // Display text of a cell by record and column.
    QString CellText(int row, int col) const;
    // Rectangle of the ellipsis button of a cell in viewport coordinates.
    QRect EditButtonRect(const QModelIndex& index) const;

    // True while columns are being built or applied by code: width and move
    // signals are then not passed on as the operator's changes.
    bool LoadingColumns() const { return m_loading; }
    void BeginColumnUpdate()
    {
        ++m_loadingDepth;
        m_loading = true;
    }
    void EndColumnUpdate();

signals:
    // The operator changed a width or moved a column.
    void ColWidthsChanged();
    void ColumnMoved(int fromPosition, int toPosition);
    // The ellipsis button of a cell was clicked.
    void EditButtonClick(int col);
    // A title was clicked (before any sorting).
    void TitleClick(int col);
    // Enter on the last editable cell of a line (see SetEnterMovesOn).
    void EnterAtLineEnd(int row);

protected:
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    QList<QWidget*> openEditors() const;
    void relayoutBottom();
    void applyHeader();
    void onSectionClicked(int logical);

    QPointer<DataSet> m_dataSet;
    GridModel* m_model = nullptr;
    GridFooter* m_footer = nullptr;
    QScrollBar* m_hbar = nullptr;
    std::vector<GridColumn> m_columns;
    std::vector<QString> m_footerValues;
    std::vector<int> m_sortMarkers;
    bool m_defaultColumns = true;
    bool m_sumList = false;
    bool m_titleSort = false;
    bool m_readOnly = false;
    bool m_red = false;
    RowColorRule m_rowColors;
    bool m_loading = false;
    int m_loadingDepth = 0;
    bool m_inRelayout = false;
    bool m_enterMovesOn = false;
    QString m_sortError = QStringLiteral("数据库连接错误！请重新登录！");
    bool m_sortErrorPlain = false;
    friend class GridModel;
    bool columnsMatchFields() const;
    friend class GridFooter;
};

// Marks the first column of a grid as its row-number column: its cells show
// the 1-based record number, 3 pixels from the left and 2 from the top.
void DrawGridRowNumber(DbGrid* grid);

// Title-click sorting on every grid of a form.
void EnableTitleSort(QWidget* form, const QString& errorText, bool plainBox);

// Finds the next record (after `fromRow`, or before it going back) whose
// cell text matches. column -1 searches every visible column. match: 0 any
// part of the field, 1 the whole field, 2 the start of the field. Returns
// the record, or -1.
int GridFindNext(const DbGrid* grid, const QString& text, int column, int match, bool caseSensitive,
                 int fromRow, bool forward);

// The grid's model columns (view model), for code that reads what the grid
// shows (Excel export, printing).
class GridFooter : public QWidget
{
    Q_OBJECT
public:
    explicit GridFooter(DbGrid* grid);
    // Footer cell rectangle of a column in footer coordinates.
    QRect CellRect(int col) const;
    // Where a column's footer text is drawn, and in which font: a fixed
    // text ("合计:") wider than its cell runs on over the next cells whose
    // footers are empty, and is drawn smaller only when that is not enough.
    QRect TextRect(int col, QFont* font = nullptr) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    DbGrid* m_grid;
};
