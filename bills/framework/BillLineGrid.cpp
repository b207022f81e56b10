/*
 * Adds clerk-style line editing to a DbGrid over a DataSet of bill lines: a context menu, Insert
 * and Ctrl+Delete, Enter at a line's end, and Down on the last line. The constructor wires the
 * menu actions, the grid's context-menu request, its EnterAtLineEnd signal and its current-cell
 * changes, then installs this object as the grid's key filter. Every change first asks editable(),
 * which combines the grid's read-only flag with the editable hook. New lines go through
 * appendLine() so the changed hook runs, and goToKeyCell() puts the cursor in the key column. The
 * current cell is held as a QPersistentModelIndex, so its row follows lines inserted or removed
 * before it, and leaving it reports the old row and field to cellLeft.
 */
#include "BillLineGrid.h"

#include "DataSet.h"
#include "DbGrid.h"
#include "Dialogs.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <algorithm>

BillLineGrid::BillLineGrid(DbGrid* grid, DataSet* lines, const QString& keyField, Hooks hooks,
                           QObject* parent, Keys keys)
    : QObject(parent), m_grid(grid), m_lines(lines), m_key(keyField), m_hooks(std::move(hooks)),
      m_keys(keys)
{
    // The menu is parented to the grid, so it is destroyed with the grid rather than with this
    // object.
    Pop1 = new QMenu(grid);
    Pop1->setObjectName(QStringLiteral("Pop1"));
    AddList = Pop1->addAction(QStringLiteral("新增明细"));
    AddList->setObjectName(QStringLiteral("AddList"));
    AddList->setShortcut(QKeySequence(Qt::Key_Insert));
    Dellist = Pop1->addAction(QStringLiteral("删除明细"));
    Dellist->setObjectName(QStringLiteral("Dellist"));
    Dellist->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // The keys work wherever the grid has the focus, its cell editor too.
    for (QAction* a : {AddList, Dellist}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The shortcuts work through the grid; the menu itself is only shown on a right-click.
        grid->addAction(a);
    }
    connect(AddList, &QAction::triggered, this, [this] { RunAction([this] { AddLine(); }); });
    connect(Dellist, &QAction::triggered, this, [this] { RunAction([this] { DeleteLine(); }); });

    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A read-only grid has no menu.
        if (!editable())
            return;
        // A right-click on a cell first makes that cell current, so "删除明细" acts on the line that
        // was clicked and not on the previously current one.
        const QModelIndex at = m_grid->indexAt(pos);
        if (at.isValid())
            m_grid->setCurrentIndex(at);
        // The position arrives in viewport coordinates, so it is mapped from the viewport and not
        // from the grid.
        Pop1->popup(m_grid->viewport()->mapToGlobal(pos));
    });
    grid->SetEnterMovesOn(true);
    connect(grid, &DbGrid::EnterAtLineEnd, this,
            [this](int row) { RunAction([this, row] { enterAtLineEnd(row); }); });
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& cur, const QModelIndex&) {
                // The old row is read before m_curCell is replaced, and through the persistent
                // index it is where the old line sits now; if that line was deleted the index is
                // invalid, oldRow is -1 and no cellLeft is sent.
                const int oldRow = CurRow();
                const QString oldField = m_curField;
                m_curCell = cur;
                m_curField =
                    cur.isValid() ? m_grid->Column(cur.column()).FieldName.toLower() : QString();
                // The hook fires only on a real move: going from row 2 "price" to row 2 "quantity"
                // reports (2, "price"), while a re-report of the same cell reports nothing.
                if (oldRow >= 0 && (oldRow != CurRow() || oldField != m_curField) &&
                    m_hooks.cellLeft)
                    RunAction([&] { m_hooks.cellLeft(oldRow, oldField); });
            });
    grid->installEventFilter(this);
    UpdateEditable();
}

int BillLineGrid::CurRow() const
{
    return m_curCell.isValid() ? m_curCell.row() : -1;
}

void BillLineGrid::ForgetCurrent()
{
    m_curCell = QPersistentModelIndex();
    m_curField.clear();
}

void BillLineGrid::Flush()
{
    // The open edit is posted first so the hook reads the typed value; unlike a move, the hook is
    // called even when CurRow() is -1.
    m_grid->PostEdit();
    if (m_hooks.cellLeft)
        m_hooks.cellLeft(CurRow(), m_curField);
}

bool BillLineGrid::editable() const
{
    // The grid's own read-only flag wins; without an editable hook a writable grid always counts
    // as editable.
    if (m_grid->GridReadOnly())
        return false;
    return !m_hooks.editable || m_hooks.editable();
}

void BillLineGrid::UpdateEditable()
{
    const bool on = editable();
    AddList->setEnabled(on);
    Dellist->setEnabled(on);
}

bool BillLineGrid::LineFilled(int row) const
{
    // A key made only of spaces counts as empty, and a row outside the data set counts as not
    // filled.
    return row >= 0 && row < m_lines->RecordCount() &&
           !m_lines->Value(row, m_key).toString().trimmed().isEmpty();
}

int BillLineGrid::appendLine()
{
    // A pending cell edit is committed before the row count changes.
    m_grid->PostEdit();
    const int row = m_hooks.append ? m_hooks.append() : m_lines->AppendRow();
    if (m_hooks.changed)
        m_hooks.changed();
    return row;
}

void BillLineGrid::goToKeyCell(int row)
{
    // If the key column cannot be made current, only the record is selected.
    if (!m_grid->SetCurrentCell(row, m_key))
        m_grid->SetCurrentRecord(row);
}

void BillLineGrid::AddLine()
{
    if (!editable())
        return;
    m_grid->PostEdit();
    const int last = m_lines->RecordCount() - 1;
    // With 3 lines whose last key is empty, row 2 is reused; if that key is filled, row 3 is
    // appended; with no lines, last is -1 and a line is appended.
    const int row = last >= 0 && !LineFilled(last) ? last : appendLine();
    goToKeyCell(row);
    m_grid->setFocus();
}

bool BillLineGrid::DeleteLine()
{
    if (!editable())
        return false;
    m_grid->PostEdit();
    const int row = m_grid->CurrentRecord();
    if (row < 0 || row >= m_lines->RecordCount())
        return false;
    // MsgBox returning 1 means OK; any other answer cancels. A line without a key is deleted
    // without asking.
    if (LineFilled(row) && MsgBox(MsgButtons::OkCancel, MsgIcon::Warning,
                                  QStringLiteral("确认删除第%1行明细吗？").arg(row + 1),
                                  QStringLiteral("删除确认")) != 1)
        return false;
    // Whether the line was filled is taken before RemoveRow, because afterwards that row index
    // names another line.
    const bool filled = LineFilled(row);
    m_lines->RemoveRow(row);
    if (m_hooks.changed)
        m_hooks.changed();
    if (filled && m_hooks.removed)
        m_hooks.removed();
    // A grid of typed keys keeps a line to type into.
    if (m_lines->RecordCount() == 0 && typed())
        appendLine();
    // The cursor keeps the same index, which is now the line after the deleted one: deleting row 4
    // of 5 lines leaves 4 lines and puts the cursor on row 3.
    if (m_lines->RecordCount() > 0)
        goToKeyCell(std::min(row, m_lines->RecordCount() - 1));
    return true;
}

int BillLineGrid::KeepEmptyLine()
{
    if (!editable() || !typed())
        return -1;
    m_grid->PostEdit();
    const int last = m_lines->RecordCount() - 1;
    // Reuses an empty last line or appends one, so repeated calls never stack up empty lines.
    return last >= 0 && !LineFilled(last) ? last : appendLine();
}

void BillLineGrid::ShowEmptyLine()
{
    const int row = KeepEmptyLine();
    if (row >= 0)
        goToKeyCell(row);
}

bool BillLineGrid::DropEmptyLastLine()
{
    if (!typed())
        return false;
    m_grid->PostEdit();
    const int last = m_lines->RecordCount() - 1;
    // The blank hook can keep a keyless line, for example one where a quantity was already typed.
    if (last < 0 || LineFilled(last) || (m_hooks.blank && !m_hooks.blank(last)))
        return false;
    m_lines->RemoveRow(last);
    if (m_hooks.changed)
        m_hooks.changed();
    return true;
}

void BillLineGrid::enterAtLineEnd(int row)
{
    if (!editable())
        return;
    // Enter at the end of any line but the last jumps to the next line's key cell.
    if (row + 1 < m_lines->RecordCount()) {
        goToKeyCell(row + 1);
        return;
    }
    // The last line: a filled one gets a new line after it; an empty one
    // waits for its key.
    if (LineFilled(row))
        goToKeyCell(appendLine());
    else
        goToKeyCell(row);
}

bool BillLineGrid::eventFilter(QObject* o, QEvent* e)
{
    // Only key presses on the grid itself are handled, and only while lines may change.
    if (o != m_grid || e->type() != QEvent::KeyPress || !editable())
        return QObject::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const int row = m_grid->CurrentRecord();
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    // Only when no editor is open, so while an editor is open Enter keeps its normal handling.
    if (enter && !m_grid->IsEditing() && row >= 0 && m_hooks.enterOnEmptyKey) {
        const QModelIndex cur = m_grid->currentIndex();
        const bool inKey =
            m_grid->Column(cur.column()).FieldName.compare(m_key, Qt::CaseInsensitive) == 0;
        if (inKey && !LineFilled(row)) {
            bool opened = false;
            RunAction([&] { opened = m_hooks.enterOnEmptyKey(row); });
            // A hook that returns false lets Enter go on to the grid's normal move-on.
            if (opened)
                return true;
        }
    }
    if (k->key() == Qt::Key_Down && k->modifiers() == Qt::NoModifier &&
        row == m_lines->RecordCount() - 1) {
        // Down on the last line: a new line when this one is filled (with
        // what its open cell holds); in an empty grid the first line.
        m_grid->PostEdit();
        // In an empty grid both CurrentRecord and RecordCount()-1 are -1, so Down adds the first
        // line. Down on an empty last line is consumed without adding a line, so the cursor stays
        // there.
        if (row < 0 || LineFilled(row))
            RunAction([&] { goToKeyCell(appendLine()); });
        return true;
    }
    return QObject::eventFilter(o, e);
}
