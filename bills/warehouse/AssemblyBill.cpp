// The assembly and disassembly bill's main-goods grid: one line with its
// own pickers, key filter and arithmetic, above the components, which are
// the goods-bill base's line grid.
#include "BillOps.h"
#include "BillPickers.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "Dm.h"
#include "FormEvents.h"
#include "GoodsForms.h"
#include "MasterLookup.h"
#include "PlaceForms.h"
#include "PubState.h"
#include "SysPub.h"
#include "WarehouseBills.h"
#include "WarehouseLines.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>

// Builds the window from the "ZZCX" spec, then wires the main-goods grid (DBGridEh2 over
// ADOList2): cell-leave tracking, edit flags, pickers on the edit button and on double click,
// Enter chaining into the component grid, and a one-item delete menu.
TBill_CkZZCXFrm::TBill_CkZZCXFrm(QWidget* parent)
    : TBasemdibillywfrm(WarehouseBillSpec(QStringLiteral("ZZCX")), parent)
{
    setObjectName(QStringLiteral("Bill_CkZZCXFrm"));
    DBGridEh2->setObjectName(QStringLiteral("DBGridMain"));
    DBGridEh2->installEventFilter(this);
    connect(DBGridEh2->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& cur, const QModelIndex&) {
                // The old cell is captured before m_mainRow and m_mainField are overwritten, so
                // MainCellLeft finishes the cell being left, once per change of row or column; an
                // old row of -1 (no cell yet, or just deleted) skips it.
                const int oldRow = m_mainRow;
                const QString oldField = m_mainField;
                m_mainRow = cur.isValid() ? cur.row() : -1;
                m_mainField =
                    cur.isValid() ? DBGridEh2->Column(cur.column()).FieldName.toLower() : QString();
                if (oldRow >= 0 && (oldRow != m_mainRow || oldField != m_mainField))
                    RunAction([&] { MainCellLeft(oldRow, oldField); });
            });
    // The window's own writes run with m_mainBusy set, so only user edits reach here and mark the
    // line dirty; a Goodsnum edit also sets m_mainTyped, which tells the cell-leave recalculation
    // that the goods code was typed rather than picked.
    connect(ADOList2, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& i) {
        if (m_mainBusy)
            return;
        m_mainDirty = true;
        IsModified = 1;
        if (ADOList2->FieldName(i.column())
                .compare(QLatin1String("Goodsnum"), Qt::CaseInsensitive) == 0)
            m_mainTyped = true;
    });
    connect(DBGridEh2, &DbGrid::EditButtonClick, this, [this](int col) {
        RunAction([&] { DBGridMainEditButtonClick(DBGridEh2->Column(col).FieldName); });
    });
    connect(DBGridEh2, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        RunAction([&] { DBGridMainEditButtonClick(DBGridEh2->Column(i.column()).FieldName); });
    });
    // Enter goes through the main line's cells and from its last one to the
    // components' goods cell.
    DBGridEh2->SetEnterMovesOn(true);
    // With no component line grid there is nowhere to move, so Enter at the line end does nothing
    // more.
    connect(DBGridEh2, &DbGrid::EnterAtLineEnd, this, [this] {
        if (!LineGrid)
            return;
        DBGridEh1->setFocus();
        LineGrid->ShowEmptyLine();
    });
    Pop2 = new QMenu(this);
    Pop2->setObjectName(QStringLiteral("Pop2"));
    QAction* del = Pop2->addAction(QStringLiteral("删除明细"));
    connect(del, &QAction::triggered, this, [this] { RunAction([this] { MenuItem2Click(); }); });
    DBGridEh2->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu opens only while the grid is editable, so a read-only bill can't lose its main
    // line.
    connect(DBGridEh2, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        if (!DBGridEh2->GridReadOnly())
            Pop2->popup(DBGridEh2->viewport()->mapToGlobal(p));
    });
}

// Sets the main line's price and recomputes the amounts from its quantity; a row out of range or
// without goods is left alone. For example, a disassembly with stock price 2.5 and Fzsf 12 gets
// Price 30, and with Fzsf 0 it gets 2.5; with no warehouse on the line, or for an assembly, the
// price is 0.
void TBill_CkZZCXFrm::repriceMain(int row)
{
    if (row < 0 || row >= ADOList2->RecordCount())
        return;
    const QString goods = ADOList2->Value(row, QStringLiteral("Goodsnum")).toString().trimmed();
    if (goods.isEmpty())
        return;
    double price = 0;
    // What is taken apart leaves at its stock cost; what is assembled is
    // worth its components, known at the save.
    if (!Assembly()) {
        const QString ck = ADOList2->Value(row, QStringLiteral("Cknum")).toString().trimmed();
        const double fzsf = ADOList2->Value(row, QStringLiteral("Fzsf")).toDouble();
        if (!ck.isEmpty())
            price = Engine::GetStockPrice(
                        DmFrm->ADOConnMain, goods, ck,
                        ADOList2->Value(row, QStringLiteral("Batchnum")).toString().trimmed(),
                        ADOList2->Value(row, QStringLiteral("Hstypenum")).toInt()) *
                    (fzsf != 0 ? fzsf : 1);
    }
    ADOList2->SetValue(row, QStringLiteral("Price"), price);
    Calc2->CalcByQuan(row);
}

// Runs the picker for the clicked field on the main line. m_mainBusy is held by the Done guard so
// the picker's writes don't mark the line dirty, and the guard clears it on every return, thrown
// exceptions included.
void TBill_CkZZCXFrm::DBGridMainEditButtonClick(const QString& fieldName)
{
    const QString field = fieldName.toLower();
    m_mainField = field;
    CheckRight(Spec().code, Right::IsEdit);
    if (BillMode == BillMode::Browse || DBGridEh2->GridReadOnly())
        return;
    Calc2->SetDb(DmFrm->ADOConnMain);
    // The grid keeps at most one main line, so row 0 is used whatever record is current.
    int row = ADOList2->RecordCount() > 0 ? 0 : -1;
    const bool goods =
        row >= 0 &&
        !ADOList2->Value(row, QStringLiteral("Goodsnum")).toString().trimmed().isEmpty();
    const int col = DBGridEh2->ColumnByField(field);
    const bool colEditable = col >= 0 && !DBGridEh2->Column(col).ReadOnly;
    m_mainBusy = true;
    struct Done
    {
        bool& b;
        ~Done() { b = false; }
    } done{m_mainBusy};
    // A missing goods column still allows the pick; only a column shown read-only blocks it.
    if (field == QLatin1String("goodsnum")) {
        if (col >= 0 && !colEditable)
            return;
        QString name, code;
        SelectGoods(QString(), 0, 0, name, code);
        if (code.trimmed().isEmpty())
            return;
        // One main line: a second goods replaces the first.
        if (row < 0)
            row = Calc2->AppendLine();
        Calc2->FillGoods(row, code.trimmed(), QString(), QString());
        repriceMain(row);
    } else if (!goods) {
        return;
    } else if (field == QLatin1String("units")) {
        const QString g = ADOList2->Value(row, QStringLiteral("Goodsnum")).toString().trimmed();
        if (!SelectUnits(g, ADOList2->Value(row, QStringLiteral("Units")).toString(), QString(),
                         ADOList2, row))
            return;
        repriceMain(row);
    } else if (field == QLatin1String("ckname")) {
        if (!colEditable)
            return;
        const QString ck = SelectCk(objectName());
        if (ck.isEmpty())
            return;
        ADOList2->SetValue(row, QStringLiteral("Cknum"), ck);
        ADOList2->SetValue(row, QStringLiteral("Ckname"),
                           MasterLookup::FindByCode(DmFrm->ADOConnMain, MasterLookup::Kind::Ck, ck,
                                                    MasterLookup::Deactivated::Match)
                               .name);
        repriceMain(row);
    } else if (field == QLatin1String("batchnum")) {
        // The batch picker is offered only for goods whose Hstypenum is 1.
        if (ADOList2->Value(row, QStringLiteral("Hstypenum")).toInt() != 1)
            return;
        QString bck, bckn;
        const QString batch = SelectBatchnum(
            QStringLiteral("sel"), ADOList2->Value(row, QStringLiteral("Goodsnum")).toString(),
            ADOList2->Value(row, QStringLiteral("Cknum")).toString().trimmed(), &bck, &bckn);
        if (batch.isEmpty())
            return;
        ADOList2->SetValue(row, QStringLiteral("Batchnum"), batch);
        // The picker may return the warehouse that holds the chosen batch; the line then moves to
        // it.
        if (!bck.isEmpty()) {
            ADOList2->SetValue(row, QStringLiteral("Cknum"), bck);
            ADOList2->SetValue(row, QStringLiteral("Ckname"), bckn);
        }
        repriceMain(row);
    } else {
        return;
    }
    // The pick already repriced and recalculated the line, so the dirty and typed flags are
    // cleared and the next cell-leave does not redo it.
    IsModified = 1;
    m_mainDirty = false;
    m_mainTyped = false;
    DBGridEh2->RecalcFooter();
    DBGridEh2->SetCurrentRecord(row);
}

// Finishes a main-line cell when it is left or flushed. m_mainDirty is read and cleared first, so
// the same edit is not recalculated twice. Goods and warehouse cells go through RecalcLine with
// the typed flag and are repriced only when edited; other cells get RecalcLine's range checks and,
// when edited, MainLineSide's assembly or disassembly arithmetic.
void TBill_CkZZCXFrm::MainCellLeft(int row, const QString& fieldName)
{
    if (row < 0 || row >= ADOList2->RecordCount() || DBGridEh2->GridReadOnly())
        return;
    const QString field = fieldName.toLower();
    const bool dirty = m_mainDirty;
    m_mainDirty = false;
    Calc2->SetDb(DmFrm->ADOConnMain);
    m_mainBusy = true;
    struct Done
    {
        bool& b;
        ~Done() { b = false; }
    } done{m_mainBusy};
    if (field == QLatin1String("goodsnum") || field == QLatin1String("ckname")) {
        Calc2->goodsTyped = m_mainTyped;
        Calc2->RecalcLine(row, field, dirty);
        m_mainTyped = false;
        if (dirty)
            repriceMain(row);
    } else {
        // The cell's range checks; then this line's own arithmetic.
        Calc2->RecalcLine(row, field, false);
        if (dirty)
            WarehouseLines::MainLineSide(*ADOList2, row, field, Assembly());
    }
    if (dirty)
        IsModified = 1;
    DBGridEh2->RecalcFooter();
}

// Deletes the current main line, or row 0 when there is no current record. Clearing the tracked
// cell keeps a later cell change from finishing a row that no longer exists.
void TBill_CkZZCXFrm::MenuItem2Click()
{
    if (DBGridEh2->GridReadOnly() || ADOList2->RecordCount() == 0)
        return;
    const int row = qMax(0, DBGridEh2->CurrentRecord());
    ADOList2->RemoveRow(row);
    m_mainRow = -1;
    m_mainField.clear();
    m_mainDirty = false;
    IsModified = 1;
    DBGridEh2->RecalcFooter();
}

// The base flushes the component lines first; then the open editor is posted into ADOList2 and the
// current main cell is finished as if left. With no tracked cell, m_mainRow is -1 and MainCellLeft
// returns at once.
void TBill_CkZZCXFrm::FlushLines()
{
    TBasemdibillywfrm::FlushLines();
    if (DBGridEh2->GridReadOnly())
        return;
    DBGridEh2->PostEdit();
    MainCellLeft(m_mainRow, m_mainField);
}

void TBill_CkZZCXFrm::SetLinesEditable(bool on)
{
    TBasemdibillywfrm::SetLinesEditable(on);
    Pop2->setEnabled(on);
}

void TBill_CkZZCXFrm::CheckBeforeSave()
{
    // An assembly's main line is worth what its components cost.
    if (Assembly() && ADOList2->RecordCount() > 0) {
        m_mainBusy = true;
        WarehouseLines::ValueAssembly(*ADOList2, 0, ADOList->Sum(QStringLiteral("Unitsum")));
        m_mainBusy = false;
        DBGridEh2->RecalcFooter();
    }
}

// On the editable main grid, Enter on a line with no goods (and no cell, or the goods cell) opens
// the goods picker, and Enter on an empty warehouse cell opens the warehouse picker; both keys are
// consumed. So Enter in the warehouse cell of a line with no goods opens the goods picker.
// Printable keys are dropped when there is no line, or when AcceptKey rejects the character for
// that field's current text.
bool TBill_CkZZCXFrm::eventFilter(QObject* o, QEvent* e)
{
    if (o == DBGridEh2 && e->type() == QEvent::KeyPress && !DBGridEh2->GridReadOnly()) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        const int row = ADOList2->RecordCount() > 0 ? qMax(0, DBGridEh2->CurrentRecord()) : -1;
        const QString field = m_mainField;
        if (enter) {
            const QString goods =
                row >= 0 ? ADOList2->Value(row, QStringLiteral("Goodsnum")).toString().trimmed()
                         : QString();
            const QString ck =
                row >= 0 ? ADOList2->Value(row, QStringLiteral("Ckname")).toString().trimmed()
                         : QString();
            if ((goods.isEmpty() &&
                 (row < 0 || field == QLatin1String("goodsnum") || field.isEmpty())) ||
                (field == QLatin1String("ckname") && ck.isEmpty())) {
                RunAction([&] {
                    DBGridMainEditButtonClick(goods.isEmpty() ? QStringLiteral("goodsnum")
                                                              : QStringLiteral("ckname"));
                });
                return true;
            }
            // An Enter that is passed on clears m_mainTyped, so the next cell-leave does not treat
            // the goods code as typed.
            m_mainTyped = false;
        }
        if (!k->text().isEmpty() && !enter) {
            // No second main line: nothing is typed below the first.
            if (row < 0)
                return true;
            if (!Calc2->AcceptKey(row, field, k->text().at(0),
                                  ADOList2->Value(row, field).toString()))
                return true;
        }
    }
    return TBasemdibillywfrm::eventFilter(o, e);
}
