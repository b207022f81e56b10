#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QString>
#include <functional>

class DataSet;
class DbGrid;
class QAction;
class QMenu;

// What a bill's line grid does for a clerk, on any grid over an editable
// data set of lines: the context menu ("新增明细", "删除明细"), the keys
// (Insert adds a line, Ctrl+Delete deletes the current one after a question,
// Down on the last line appends one when that line is filled), the current
// cell, which follows its line when lines before it are deleted or added,
// and the cell left, which is recomputed or checked by the bill.
//
// Enter moves on to the next editable cell and from the line's last one to
// the next line (a new one after a filled last line). A grid whose lines
// get their key typed (the goods code of a goods bill) keeps one empty line
// with the cursor in its key cell when a bill is started or edited, and
// drops it before a save. A grid whose keys come from a picker only (the
// source bill or the item of a funds bill) starts with no line.
//
// A line counts as filled when its key field holds a text; a new line
// waits until the last one is filled. The bill window base keeps one for
// its line grid; a bill with a second grid of lines makes another.
class BillLineGrid : public QObject
{
    Q_OBJECT
public:
    enum class Keys { Typed, Picked };

    struct Hooks
    {
        // Appends an empty line and returns its row (empty: the data set's
        // own AppendRow).
        std::function<int()> append;
        // Whether the lines may change now (add and edit mode).
        std::function<bool()> editable;
        // After a line was added or removed (totals).
        std::function<void()> changed;
        // After the clerk deleted a filled line (the bill is modified).
        std::function<void()> removed;
        // Enter in the key cell of a line without key (opens the picker);
        // false lets Enter move on.
        std::function<bool(int row)> enterOnEmptyKey;
        // Whether a line holds nothing the clerk entered, so that a save
        // may drop it (empty: a line without key).
        std::function<bool(int row)> blank;
        // The current cell was left, by moving to another or by Flush: the
        // row its line is at now and its field (lower case).
        std::function<void(int row, const QString& field)> cellLeft;
    };

    BillLineGrid(DbGrid* grid, DataSet* lines, const QString& keyField, Hooks hooks,
                 QObject* parent, Keys keys = Keys::Typed);

    // The context menu "Pop1" with its items "AddList" and "Dellist"; a grid
    // that has no use for one item hides it.
    QMenu* Pop1 = nullptr;
    QAction* AddList = nullptr; // "新增明细" (Insert)
    QAction* Dellist = nullptr; // "删除明细" (Ctrl+Delete)

    DbGrid* Grid() const { return m_grid; }
    const QString& KeyField() const { return m_key; }
    bool LineFilled(int row) const;

    // The current cell's line (-1 when none) and field (lower case), as the
    // grid last reported them; the row follows lines deleted or added
    // before it, which move the cell without a report.
    int CurRow() const;
    const QString& CurField() const { return m_curField; }
    // The field a picker or a header box worked on counts as the current
    // one until the cursor moves.
    void SetCurField(const QString& field) { m_curField = field.toLower(); }
    // The lines were opened afresh: no cell is current.
    void ForgetCurrent();
    // Ends the cell's edit and leaves the current cell as moving away does
    // (before a save, or a button that reads the lines).
    void Flush();

    // "新增明细": a new empty line at the end with the cursor in its key
    // cell (an empty last line is used as it is).
    void AddLine();
    // "删除明细": asks, then deletes the current line (a line without key
    // goes without a question). False when nothing was deleted.
    bool DeleteLine();
    // One empty line at the end with the cursor in its key cell; the lines
    // before stay as they are. (A grid of picked keys keeps none.)
    void ShowEmptyLine();
    // The same without moving the cursor; returns the empty line's row (-1
    // while the lines may not change, or when the grid keeps none).
    int KeepEmptyLine();
    // Drops a blank last line kept to type into (before a save); true when
    // one was dropped.
    bool DropEmptyLastLine();
    // The menu and the keys follow whether the lines may change.
    void UpdateEditable();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool editable() const;
    bool typed() const { return m_keys == Keys::Typed; }
    int appendLine();
    void goToKeyCell(int row);
    void enterAtLineEnd(int row);

    DbGrid* m_grid;
    DataSet* m_lines;
    QString m_key;
    Hooks m_hooks;
    Keys m_keys;
    QPersistentModelIndex m_curCell;
    QString m_curField;
};
