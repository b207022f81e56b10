/*
 * Builds a three-tab window for configuring tables. The first tab is a catalogue tree of tables,
 * views, stored procedures and functions read from Sys_Table, which shows a table's columns from
 * Sys_TabCol or another object's definition text. The second tab is an editable grid over
 * Sys_DevpTabCol, filtered by three cascading combo boxes (module, bill type, table type). The
 * third tab is a read-only grid over the same Sys_DevpTabCol table, filtered by bill type and
 * table type. Most button and signal handlers are wired in the constructor and run through
 * RunAction, while helper functions such as AddDesignColumn, SaveLayoutRow and CopyLayoutRow do
 * the database work. Edited layout rows are written back by saveChangedLayoutRows when the grid's
 * current row changes, on save, and before ListLayout reopens the data set.
 */
#include "SysSetForms.h"

#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "GridLayout.h"
#include "GridPrint.h"
#include "PubState.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Resets to null when the form is destroyed. OpenDevpTabSet hands it to ShowMdiForm.
QPointer<TOth_DevpTabSetfrm> g_devp;

// Item-data roles on tree nodes, placed above Qt::UserRole so they stay clear of Qt's own roles.
// KindRole holds the one-letter kind (T, Q, C or H) on group and object nodes. TabnameRole holds
// the trimmed object name only on object nodes. The top node carries neither.
enum NodeRole { TabnameRole = Qt::UserRole + 1, KindRole };

// Creates the button with an owner before the layout takes it, and gives it an object name so it
// can be found by name.
QPushButton* button(QWidget* parent, QLayout* into, const char* object, const char* text)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QLatin1String(object));
    into->addWidget(b);
    return b;
}

// Paired boxes (code and name) that select each other: the code box
// carries the value, the name is its text.
void fillPairs(QComboBox* box, const QString& sql, const Binds& binds = {})
{
    // Signals stay blocked while the box is refilled, so clearing, adding and resetting to index 0
    // never fire the currentIndexChanged handlers. Without this, those handlers would query and
    // relist the grids. The blocker lifts at the end of the function.
    const QSignalBlocker b(box);
    box->clear();
    // The leading blank item carries an empty code, which callers read as "no filter". This is why
    // each count label shows count() - 1.
    box->addItem(QString(), QString());
    QSqlQuery q = RunQuery(DmFrm->ADOConnConfig, sql, binds);
    while (q.next()) {
        const QString code = q.value(0).toString().trimmed();
        const QString name = q.value(1).toString().trimmed();
        // For example, a row with code "A1" and name "Sales" becomes the item "A1 Sales" with data
        // "A1". An empty name leaves the text as just "A1".
        box->addItem(name.isEmpty() ? code : code + QStringLiteral(" ") + name, code);
    }
    box->setCurrentIndex(0);
}

// Returns the code stored as item data. The blank first item yields an empty string, which callers
// test for.
QString chosen(const QComboBox* box)
{
    return box->currentData().toString();
}
} // namespace

// Builds the three pages, loads the grids' saved column layouts, wires the handlers, and finally
// loads the lists through FormShow.
TOth_DevpTabSetfrm::TOth_DevpTabSetfrm(QWidget* parent) : TBaseMdifrm(parent)
{
    setObjectName(QStringLiteral("TOth_DevpTabSetfrm"));
    setWindowTitle(QStringLiteral("多表配置"));
    ModKey = QStringLiteral("devpCol");
    ModName = QStringLiteral("多表配置");
    auto* root = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    root->addWidget(pages, 1);

    // ---- 数据库创建配置
    auto* cat = new QWidget(pages);
    auto* catLayout = new QHBoxLayout(cat);
    auto* split = new QSplitter(cat);
    tree = new QTreeWidget(split);
    tree->setObjectName(QStringLiteral("TreeView1"));
    tree->setHeaderHidden(true);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* right = new QWidget(split);
    auto* rl = new QVBoxLayout(right);
    catalogueView = new QStackedWidget(right);
    colGrid = new DbGrid(catalogueView);
    colGrid->setObjectName(QStringLiteral("ColGrid"));
    colGrid->SetGridReadOnly(true);
    colGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ADOCols = new DataSet(this);
    colGrid->SetDataSet(ADOCols);
    definition = new QPlainTextEdit(catalogueView);
    definition->setObjectName(QStringLiteral("Memo1"));
    definition->setReadOnly(true);
    catalogueView->addWidget(colGrid);
    catalogueView->addWidget(definition);
    auto* addRow = new QHBoxLayout;
    newColkey = new QLineEdit(right);
    newColkey->setObjectName(QStringLiteral("Colkey"));
    newColkey->setPlaceholderText(QStringLiteral("字段字"));
    newColname = new QLineEdit(right);
    newColname->setObjectName(QStringLiteral("Colname"));
    newColname->setPlaceholderText(QStringLiteral("字段名称"));
    newColtype = new QComboBox(right);
    newColtype->setObjectName(QStringLiteral("Coltype"));
    newColtype->addItems(DesignColumnTypes());
    addRow->addWidget(newColkey);
    addRow->addWidget(newColname);
    addRow->addWidget(newColtype);
    btAddCol = button(right, addRow, "btAddCol", "新增字段");
    auto* catButtons = new QHBoxLayout;
    btAddTable = button(right, catButtons, "btAddTable", "新增表");
    btBuild = button(right, catButtons, "btBuild", "生成表");
    btDropCol = button(right, catButtons, "btDropCol", "删除字段");
    btDynamic = button(right, catButtons, "btDynamic", "动态列表生成");
    btPrintCols = button(right, catButtons, "btPrintCols", "打印");
    catButtons->addStretch();
    rl->addWidget(catalogueView, 1);
    rl->addLayout(addRow);
    rl->addLayout(catButtons);
    split->addWidget(tree);
    split->addWidget(right);
    split->setSizes({220, 600});
    catLayout->addWidget(split);

    // ---- Sys_DevpTabCol动态创建表格列配置
    auto* lay = new QWidget(pages);
    auto* ll = new QVBoxLayout(lay);
    auto* pick = new QGridLayout;
    modtypeBox = new QComboBox(lay);
    modtypeBox->setObjectName(QStringLiteral("Modtype"));
    billtypeBox = new QComboBox(lay);
    billtypeBox->setObjectName(QStringLiteral("Billtype"));
    tabtypeBox = new QComboBox(lay);
    tabtypeBox->setObjectName(QStringLiteral("Tabtype"));
    modCount = new QLabel(QStringLiteral("0"), lay);
    billCount = new QLabel(QStringLiteral("0"), lay);
    tabCount = new QLabel(QStringLiteral("0"), lay);
    rowCount = new QLabel(lay);
    pick->addWidget(new QLabel(QStringLiteral("主分类"), lay), 0, 0);
    pick->addWidget(modtypeBox, 0, 1);
    pick->addWidget(modCount, 0, 2);
    pick->addWidget(new QLabel(QStringLiteral("模块类型"), lay), 0, 3);
    pick->addWidget(billtypeBox, 0, 4);
    pick->addWidget(billCount, 0, 5);
    pick->addWidget(new QLabel(QStringLiteral("表格类型"), lay), 0, 6);
    pick->addWidget(tabtypeBox, 0, 7);
    pick->addWidget(tabCount, 0, 8);
    pick->setColumnStretch(1, 1);
    pick->setColumnStretch(4, 1);
    layoutGrid = new DbGrid(lay);
    layoutGrid->setObjectName(QStringLiteral("LayoutGrid"));
    ADOLayout = new DataSet(this);
    layoutGrid->SetDataSet(ADOLayout);
    auto* tools = new QHBoxLayout;
    batchField = new QComboBox(lay);
    batchField->setObjectName(QStringLiteral("BatchField"));
    batchField->addItem(QString());
    batchField->addItems(LayoutBatchFields());
    batchValue = new QLineEdit(lay);
    batchValue->setObjectName(QStringLiteral("BatchValue"));
    tools->addWidget(new QLabel(QStringLiteral("字段批量修改"), lay));
    tools->addWidget(batchField);
    tools->addWidget(batchValue);
    btBatch = button(lay, tools, "btBatch", "修改");
    copyField = new QComboBox(lay);
    copyField->setObjectName(QStringLiteral("CopyField"));
    copyField->addItems({QString(), QStringLiteral("modtype"), QStringLiteral("billtype"),
                         QStringLiteral("tabtype")});
    copyValue = new QLineEdit(QStringLiteral("新单据类型名称"), lay);
    copyValue->setObjectName(QStringLiteral("CopyValue"));
    tools->addWidget(new QLabel(QStringLiteral("全部复制"), lay));
    tools->addWidget(copyField);
    tools->addWidget(copyValue);
    btCopyAll = button(lay, tools, "btCopyAll", "复制");
    auto* tools2 = new QHBoxLayout;
    btSave = button(lay, tools2, "btSave", "保存");
    btDelete = button(lay, tools2, "btDelete", "删除");
    btRenumber = button(lay, tools2, "btRenumber", "序号重排");
    btCopyRow = button(lay, tools2, "btCopyRow", "复制当前条(选中最后一条序号可自动加）");
    btDefaults = button(lay, tools2, "btDefaults", "保存表格列配置默认");
    btRowDefault = button(lay, tools2, "btRowDefault", "当前列配置默认");
    tools2->addStretch();
    tools2->addWidget(rowCount);
    auto* tools3 = new QHBoxLayout;
    sqlText = new QLineEdit(QStringLiteral("select * from Sys_DevpTabCol"), lay);
    sqlText->setObjectName(QStringLiteral("SqlText"));
    tools3->addWidget(sqlText, 1);
    btQuery = button(lay, tools3, "btQuery", "语句查询");
    btClose = button(lay, tools3, "btClose", "退出");
    ll->addLayout(pick);
    ll->addWidget(layoutGrid, 1);
    ll->addLayout(tools);
    ll->addLayout(tools2);
    ll->addLayout(tools3);

    // ---- Sys_TabColSetup 动态读取表格列（Congfigs数据库）
    auto* read = new QWidget(pages);
    auto* rdl = new QVBoxLayout(read);
    auto* rpick = new QHBoxLayout;
    readBilltype = new QComboBox(read);
    readBilltype->setObjectName(QStringLiteral("ReadBilltype"));
    readTabtype = new QComboBox(read);
    readTabtype->setObjectName(QStringLiteral("ReadTabtype"));
    rpick->addWidget(new QLabel(QStringLiteral("单据类型"), read));
    rpick->addWidget(readBilltype, 1);
    rpick->addWidget(new QLabel(QStringLiteral("表格类型"), read));
    rpick->addWidget(readTabtype);
    readGrid = new DbGrid(read);
    readGrid->setObjectName(QStringLiteral("ReadGrid"));
    readGrid->SetGridReadOnly(true);
    ADORead = new DataSet(this);
    readGrid->SetDataSet(ADORead);
    auto* rtools = new QHBoxLayout;
    readBatchField = new QComboBox(read);
    readBatchField->addItems({QString(), QStringLiteral("modtype"), QStringLiteral("billtype"),
                              QStringLiteral("billname"), QStringLiteral("tabtype"),
                              QStringLiteral("colname"), QStringLiteral("colkey"),
                              QStringLiteral("colwidth")});
    readBatchValue = new QLineEdit(read);
    rtools->addWidget(new QLabel(QStringLiteral("字段批量修改"), read));
    rtools->addWidget(readBatchField);
    rtools->addWidget(readBatchValue);
    btReadBatch = button(read, rtools, "btReadBatch", "修改");
    btReadDelete = button(read, rtools, "btReadDelete", "删除");
    rtools->addStretch();
    rdl->addLayout(rpick);
    rdl->addWidget(readGrid, 1);
    rdl->addLayout(rtools);

    pages->addTab(cat, QStringLiteral("数据库创建配置  "));
    pages->addTab(lay, QStringLiteral("Sys_DevpTabCol动态创建表格列配置"));
    pages->addTab(read, QStringLiteral("Sys_TabColSetup 动态读取表格列（Congfigs数据库）"));
    // The window opens on the Sys_DevpTabCol layout page.
    pages->setCurrentIndex(1);

    LoadGridCols(layoutGrid, QStringLiteral("Oth"), ModKey, true, 0);
    LoadGridCols(readGrid, QStringLiteral("Oth"), ModKey, true, 2);
    // After the saved layout is loaded, every layout-grid column except the row-number column and
    // Autoid is made editable. compare() returns nonzero when the field is not Autoid, ignoring
    // case. Autoid keeps its loaded setting because it is the key used for saves, deletes and
    // copies.
    for (int c = 0; c < layoutGrid->ColumnCount(); ++c) {
        GridColumn col = layoutGrid->Column(c);
        if (!col.RowNumber && col.FieldName.compare(QLatin1String("Autoid"), Qt::CaseInsensitive))
            col.ReadOnly = false;
        layoutGrid->SetColumn(c, col);
    }

    // ---- behaviour
    auto act = [this](QPushButton* b, std::function<void()> fn) {
        connect(b, &QPushButton::clicked, this, [fn] { RunAction(fn); });
    };
    connect(tree, &QTreeWidget::currentItemChanged, this,
            [this] { RunAction([this] { ListColumns(); }); });
    // The menu appears only on the 数据表 group node: kind T with no table name. Object nodes and the
    // other groups get no menu. Its action clicks btAddTable, so it goes through the same rights
    // check as the button. The menu deletes itself when it closes.
    connect(tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        QTreeWidgetItem* n = tree->itemAt(p);
        if (!n || n->data(0, KindRole).toString() != QLatin1String("T") ||
            !n->data(0, TabnameRole).toString().isEmpty())
            return;
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(QStringLiteral("新增类别"), btAddTable, &QPushButton::click);
        menu->popup(tree->viewport()->mapToGlobal(p));
    });
    // The dialog is modal and lives on the stack. The tree is reloaded only when the dialog
    // reports that a table was added.
    act(btAddTable, [this] {
        CheckDesignerRight();
        TOth_DevpTabAddfrm f;
        ExecDialog(f);
        if (f.Added)
            LoadTree();
    });
    // The table comes from the tree's current node. After the column is added, the two text inputs
    // are cleared and the column list is read again.
    act(btAddCol, [this] {
        const QString t = SelectedTable();
        if (t.isEmpty())
            Refuse(QStringLiteral("请先选择数据表！"));
        const ActionOutcome o =
            AddDesignColumn(t, newColkey->text(), newColname->text(), newColtype->currentText());
        if (!o.done)
            Refuse(o.message);
        newColkey->clear();
        newColname->clear();
        ListColumns();
    });
    // The question asked depends on whether Sys_Table on the main connection has a row for this
    // table with IsStat=1. Either way, any answer other than OK (1) leaves without building.
    act(btBuild, [this] {
        const QString t = SelectedTable();
        if (t.isEmpty() || ADOCols->IsEmpty())
            Refuse(QStringLiteral("无数据！"));
        CheckDesignerRight();
        const bool created = HasRow(DmFrm->ADOConnMain,
                                    QStringLiteral("SELECT 1 FROM Sys_Table WHERE Tabname=? AND "
                                                   "IsStat=1"),
                                    {t});
        if (created ? MsgBox(MsgButtons::OkCancel, MsgIcon::Question,
                             QStringLiteral("该表已生成，是否使用未生成插入数据处理！！！"),
                             QStringLiteral("提示")) != 1
                    : MsgBox(MsgButtons::OkCancel, MsgIcon::Question,
                             QStringLiteral("确定生成表吗？"), QStringLiteral("提示")) != 1)
            return;
        const ActionOutcome o = BuildDesignTable(t);
        // The columns are relisted before the outcome is checked, so the grid reflects whatever
        // the build changed even when it reports failure.
        ListColumns();
        if (!o.done)
            Refuse(o.message);
        ShowInfo(QStringLiteral("生成表完成！"));
    });
    // qMax turns a negative current record into the first row. The column key is used only in the
    // prompt; the delete itself goes by the row's Autoid.
    act(btDropCol, [this] {
        if (ADOCols->IsEmpty())
            Refuse(QStringLiteral("无数据！"));
        CheckDesignerRight();
        const int row = qMax(0, colGrid->CurrentRecord());
        const QString key = ADOCols->Value(row, QStringLiteral("Colkey")).toString().trimmed();
        if (MsgBox(MsgButtons::OkCancel, MsgIcon::Question,
                   QStringLiteral("确认删除字段：") + key + QStringLiteral("吗？"),
                   QStringLiteral("删除提示")) != 1)
            return;
        const ActionOutcome o =
            DropDesignColumn(ADOCols->Value(row, QStringLiteral("Autoid")).toLongLong());
        ListColumns();
        if (!o.done)
            Refuse(o.message);
    });
    act(btDynamic, [this] {
        if (MsgBox(MsgButtons::OkCancel, MsgIcon::Question, QStringLiteral("是否生成动态列？"),
                   QStringLiteral("提示")) != 1)
            return;
        // SelectedTable() is empty unless a table node is current, and it is passed on unchanged
        // in that case.
        const ActionOutcome o = MakeTableLayout(SelectedTable());
        if (!o.done)
            Refuse(o.message);
        ShowInfo(QStringLiteral("完成"));
    });
    act(btPrintCols, [this] {
        if (ADOCols->IsEmpty())
            Refuse(QStringLiteral("无数据，无法打印！"));
        // Printdbgrid returns a shared printer object. Settings made here therefore stay on it,
        // and clearing BeforeGridText drops any text left by an earlier print job.
        GridPrinter& p = Printdbgrid();
        p.Grid = colGrid;
        p.PageHeaderCenter = SelectedTable();
        p.BeforeGridText.clear();
        p.PageFooterRight = QStringLiteral("打印日期：&[date]");
        p.Preview();
    });

    // A module change refills the bill types for that module. It then empties the table-type box
    // with its signals blocked and resets that count to 0. fillPairs also blocks billtypeBox, so
    // neither dependent handler fires, and ListLayout runs exactly once.
    connect(modtypeBox, &QComboBox::currentIndexChanged, this, [this] {
        RunAction([this] {
            fillPairs(billtypeBox,
                      QStringLiteral("SELECT Billtype, Billname FROM Sys_DevpTabCol WHERE "
                                     "Modtype=? GROUP BY Billtype, Billname ORDER BY Billtype"),
                      {chosen(modtypeBox)});
            billCount->setText(QString::number(billtypeBox->count() - 1));
            const QSignalBlocker b(tabtypeBox);
            tabtypeBox->clear();
            tabCount->setText(QStringLiteral("0"));
            ListLayout();
        });
    });
    // Table types are the distinct Tabtype values for the chosen module and bill type, listed
    // after a blank item. Each item's data is the raw value, which ListLayout binds when an item
    // past index 0 is chosen.
    connect(billtypeBox, &QComboBox::currentIndexChanged, this, [this] {
        RunAction([this] {
            const QSignalBlocker b(tabtypeBox);
            tabtypeBox->clear();
            tabtypeBox->addItem(QString(), QVariant());
            QSqlQuery q = RunQuery(DmFrm->ADOConnConfig,
                                   QStringLiteral("SELECT Tabtype FROM Sys_DevpTabCol WHERE "
                                                  "Modtype=? AND Billtype=? GROUP BY Tabtype"),
                                   {chosen(modtypeBox), chosen(billtypeBox)});
            while (q.next())
                tabtypeBox->addItem(q.value(0).toString(), q.value(0));
            tabCount->setText(QString::number(tabtypeBox->count() - 1));
            ListLayout();
        });
    });
    connect(tabtypeBox, &QComboBox::currentIndexChanged, this,
            [this] { RunAction([this] { ListLayout(); }); });
    // Leaving a row refreshes the count label. Any rows the grid has marked as changed are then
    // saved.
    connect(layoutGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        rowCount->setText(QStringLiteral("数据条数：%1").arg(ADOLayout->RecordCount()));
        // A row's changes are written when it is left.
        RunAction([this] { saveChangedLayoutRows(ADOLayout); });
    });
    act(btSave, [this] {
        // PostEdit first commits the open editor's value into the data set, so ChangedRows
        // includes the cell still being edited. The list is then reopened to show the stored
        // values.
        layoutGrid->PostEdit();
        saveChangedLayoutRows(ADOLayout);
        ListLayout();
    });
    act(btDelete, [this] {
        if (ADOLayout->IsEmpty())
            return;
        if (MsgBox(MsgButtons::OkCancel, MsgIcon::Question, QStringLiteral("确定删除数据吗？"),
                   QStringLiteral("删除确认")) != 1)
            return;
        // Only the current row is deleted, by Autoid.
        DeleteLayoutRow(currentId(layoutGrid, ADOLayout));
        ListLayout();
    });
    // The field is set on every row currently listed, because autoids() collects every record, not
    // just the selected ones.
    act(btBatch, [this] {
        const ActionOutcome o =
            SetLayoutField(autoids(ADOLayout), batchField->currentText(), batchValue->text());
        if (!o.done)
            Refuse(o.message);
        ListLayout();
    });
    // A module is required. If no bill type is chosen, a second prompt warns that every listed row
    // of the whole module will be renumbered.
    act(btRenumber, [this] {
        if (chosen(modtypeBox).isEmpty())
            Refuse(QStringLiteral("必须选择模块类别！"));
        if (MsgBox(MsgButtons::OkCancel, MsgIcon::Question, QStringLiteral("确定重排序号？？"),
                   QStringLiteral("序号重排提示")) != 1)
            return;
        if (chosen(billtypeBox).isEmpty() &&
            MsgBox(MsgButtons::YesNo, MsgIcon::Question,
                   QStringLiteral("单据类型为空，重排将会把所有大类数据重新排列顺序是否继续？？"),
                   QStringLiteral("提示")) != 1)
            return;
        RenumberLayoutRows(autoids(ADOLayout));
        ListLayout();
    });
    // The copy is keyed on the chosen module and bill codes plus the field name and new value. The
    // grid is not reloaded, which is why the message asks the user to choose the module and bill
    // type again.
    act(btCopyAll, [this] {
        const ActionOutcome o = CopyLayoutRows(chosen(modtypeBox), chosen(billtypeBox),
                                               copyField->currentText(), copyValue->text());
        if (!o.done)
            Refuse(o.message);
        ShowInfo(QStringLiteral("完成，请重新选择模块和单据类别，用来刷新"));
    });
    act(btCopyRow, [this] {
        if (ADOLayout->IsEmpty())
            Refuse(QStringLiteral("无数据"));
        // After the copy the list is reopened and the selection moves to its last record.
        CopyLayoutRow(currentId(layoutGrid, ADOLayout));
        ListLayout();
        layoutGrid->SetCurrentRecord(ADOLayout->RecordCount() - 1);
    });
    // Saves every listed row, by Autoid, as the default column configuration.
    act(btDefaults, [this] {
        if (MsgBox(MsgButtons::OkCancel, MsgIcon::Question,
                   QStringLiteral("确定将数据保存为默认表格列配置？？"),
                   QStringLiteral("提示信息")) != 1)
            return;
        ShowWait(QStringLiteral("正在执行，稍后...."));
        SaveLayoutDefaults(autoids(ADOLayout));
        ShowInfo(QStringLiteral("完成"));
    });
    // The default is saved only for the current row (row 0 when none is current). Its Colkey
    // appears in the prompt.
    act(btRowDefault, [this] {
        if (ADOLayout->IsEmpty())
            return;
        const int row = qMax(0, layoutGrid->CurrentRecord());
        if (MsgBox(MsgButtons::OkCancel, MsgIcon::Question,
                   ADOLayout->Value(row, QStringLiteral("Colkey")).toString() +
                       QStringLiteral("生成默认？"),
                   QStringLiteral("提示")) != 1)
            return;
        SaveLayoutDefaults({currentId(layoutGrid, ADOLayout)});
        ShowInfo(QStringLiteral("完成"));
    });
    act(btQuery, [this] {
        // Free SQL on the configuration database: administrators only.
        CheckDesignerRight();
        // A statement that fails leaves the rows shown before; its error
        // (with the statement) is shown as every failed query's is.
        const QString before = ADOLayout->SqlText();
        // The previous statement is reopened only if there was one. The exception is then rethrown
        // so that RunAction's handling still sees it.
        try {
            ADOLayout->Open(DmFrm->ADOConnConfig, sqlText->text());
        } catch (...) {
            if (!before.isEmpty())
                ADOLayout->Open(DmFrm->ADOConnConfig, before);
            throw;
        }
        // Fields the layout's columns do not show: the grid shows the
        // statement's own.
        bool known = false;
        // The loop stops at the first grid column whose field exists in the new result. The
        // default columns are used only when none match.
        for (int c = 0; c < layoutGrid->ColumnCount() && !known; ++c)
            known = ADOLayout->FieldIndex(layoutGrid->Column(c).FieldName) >= 0;
        if (!known)
            layoutGrid->SetDefaultColumns();
    });
    // Closing runs directly, not through RunAction.
    connect(btClose, &QPushButton::clicked, this, [this] { CloseMdiChild(this); });

    // Lists the read-only grid for the chosen bill type. The table-type filter applies only when
    // an item past the blank one is chosen. With the blank bill type, an empty string is bound.
    auto listRead = [this] {
        const QString key = chosen(readBilltype);
        if (readTabtype->currentIndex() > 0)
            ADORead->Open(DmFrm->ADOConnConfig,
                          QStringLiteral("SELECT * FROM Sys_DevpTabCol WHERE Billtype=? AND "
                                         "Tabtype=? ORDER BY Colnum"),
                          {key, readTabtype->currentData()});
        else
            ADORead->Open(DmFrm->ADOConnConfig,
                          QStringLiteral("SELECT * FROM Sys_DevpTabCol WHERE Billtype=? "
                                         "ORDER BY Colnum"),
                          {key});
    };
    // Table types are refilled with the box's signals blocked, so its own handler does not list as
    // well. The grid is listed once at the end.
    connect(readBilltype, &QComboBox::currentIndexChanged, this, [this, listRead] {
        RunAction([this, listRead] {
            const QSignalBlocker b(readTabtype);
            readTabtype->clear();
            readTabtype->addItem(QString(), QVariant());
            QSqlQuery q = RunQuery(DmFrm->ADOConnConfig,
                                   QStringLiteral("SELECT Tabtype FROM Sys_DevpTabCol WHERE "
                                                  "Billtype=? GROUP BY Tabtype"),
                                   {chosen(readBilltype)});
            while (q.next())
                readTabtype->addItem(q.value(0).toString(), q.value(0));
            listRead();
        });
    });
    connect(readTabtype, &QComboBox::currentIndexChanged, this,
            [listRead] { RunAction(listRead); });
    // Deletes the current read-grid row by Autoid, then lists again with the same filters.
    act(btReadDelete, [this, listRead] {
        if (ADORead->IsEmpty())
            return;
        if (MsgBox(MsgButtons::OkCancel, MsgIcon::Question, QStringLiteral("确定删除数据吗？"),
                   QStringLiteral("删除确认")) != 1)
            return;
        DeleteLayoutRow(currentId(readGrid, ADORead));
        listRead();
    });
    // Refuses when the grid has never been opened or is empty. Otherwise every listed row gets the
    // field value.
    act(btReadBatch, [this, listRead] {
        if (!ADORead->IsOpen() || ADORead->IsEmpty())
            Refuse(QStringLiteral("数据未激活"));
        const ActionOutcome o =
            SetLayoutField(autoids(ADORead), readBatchField->currentText(), readBatchValue->text());
        if (!o.done)
            Refuse(o.message);
        listRead();
    });

    // Initial loading goes through RunAction like the handlers, so a failure while the window is
    // first filled is handled the same way.
    resize(980, 600);
    RunAction([this] { FormShow(); });
}

// Fills the tree, the module box and the read tab's bill-type box, all with signals blocked, so no
// cascade runs. The layout bill-type box stays empty until a module is chosen. The layout grid
// opens on every row ordered by Modtype, the same query ListLayout uses when no module is chosen.
void TOth_DevpTabSetfrm::FormShow()
{
    LoadTree();
    fillPairs(modtypeBox, QStringLiteral("SELECT Modtype, Modname FROM Sys_DevpTabCol "
                                         "GROUP BY Modtype, Modname"));
    modCount->setText(QString::number(modtypeBox->count() - 1));
    billCount->setText(QStringLiteral("0"));
    tabCount->setText(QStringLiteral("0"));
    fillPairs(readBilltype, QStringLiteral("SELECT Billtype, Billname FROM Sys_DevpTabCol "
                                           "GROUP BY Billtype, Billname"));
    ADOLayout->Open(DmFrm->ADOConnConfig,
                    QStringLiteral("SELECT * FROM Sys_DevpTabCol ORDER BY Modtype"));
}

// Signals are blocked so that clearing and rebuilding the tree does not fire currentItemChanged,
// which would run ListColumns while the items are being replaced.
void TOth_DevpTabSetfrm::LoadTree()
{
    const QSignalBlocker b(tree);
    tree->clear();
    auto* top = new QTreeWidgetItem(tree, {QStringLiteral("我的数据库")});
    const std::pair<const char*, const char*> groups[] = {
        {"T", "数据表"}, {"Q", "视图"}, {"C", "存储过程"}, {"H", "自定义函数"}};
    // One group node per kind, tagged with KindRole but not TabnameRole, and one query per kind,
    // matching Sys_Table's Modtype. Each object node shows "Tabname(Tabs)". The group caption gets
    // the row count, for example three tables gives "数据表(3)".
    for (const auto& [kind, caption] : groups) {
        auto* g = new QTreeWidgetItem(top);
        g->setData(0, KindRole, QLatin1String(kind));
        QSqlQuery q = OpenSql(
            QStringLiteral("SELECT Tabname, Tabs FROM Sys_Table WHERE Modtype=? ORDER BY Autoid"),
            {QLatin1String(kind)});
        int n = 0;
        while (q.next()) {
            ++n;
            auto* node =
                new QTreeWidgetItem(g, {q.value(0).toString().trimmed() + QLatin1Char('(') +
                                        q.value(1).toString().trimmed() + QLatin1Char(')')});
            node->setData(0, KindRole, QLatin1String(kind));
            node->setData(0, TabnameRole, q.value(0).toString().trimmed());
        }
        g->setText(0, QString::fromUtf8(caption) + QStringLiteral("(%1)").arg(n));
    }
    top->setExpanded(true);
}

// Returns a name only for a current table node. The 数据表 group node has kind T but no TabnameRole,
// so it yields an empty string, as do every other node and no selection.
QString TOth_DevpTabSetfrm::SelectedTable() const
{
    const QTreeWidgetItem* n = tree->currentItem();
    if (!n || n->data(0, KindRole).toString() != QLatin1String("T"))
        return {};
    return n->data(0, TabnameRole).toString();
}

// Table nodes, the 数据表 group node and the top node (empty kind) show the column grid. For nodes
// without a name, Sys_TabCol is queried with an empty name. Views, procedures and functions switch
// to the text view, which stays blank on their group nodes. For a named object, its definition
// text is shown, or a note when no definition is returned.
void TOth_DevpTabSetfrm::ListColumns()
{
    const QTreeWidgetItem* n = tree->currentItem();
    if (!n)
        return;
    const QString kind = n->data(0, KindRole).toString();
    const QString name = n->data(0, TabnameRole).toString();
    if (kind == QLatin1String("T") || kind.isEmpty()) {
        catalogueView->setCurrentWidget(colGrid);
        ADOCols->Open(QStringLiteral("SELECT * FROM Sys_TabCol WHERE Tabname=? ORDER BY Autoid"),
                      {name});
        return;
    }
    catalogueView->setCurrentWidget(definition);
    definition->clear();
    if (name.isEmpty())
        return;
    ShowWait(QStringLiteral("查询中。。。。"));
    const QString text = ObjectDefinition(name);
    definition->setPlainText(
        text.isEmpty() ? QStringLiteral("-- %1：数据库中没有该对象的定义（由程序实现）").arg(name)
                       : text);
}

// Pending edits are saved first, because reopening the data set would discard them. The query is
// then chosen by how many filters are set. For example, a module with no bill type filters on
// Modtype ordered by Modtype, while a module plus bill type is ordered by Colnum and adds Tabtype
// only when a table type past the blank item is chosen.
void TOth_DevpTabSetfrm::ListLayout()
{
    saveChangedLayoutRows(ADOLayout);
    const QString kind = chosen(modtypeBox);
    const QString key = chosen(billtypeBox);
    if (kind.isEmpty()) {
        ADOLayout->Open(DmFrm->ADOConnConfig,
                        QStringLiteral("SELECT * FROM Sys_DevpTabCol ORDER BY Modtype"));
    } else if (key.isEmpty()) {
        ADOLayout->Open(DmFrm->ADOConnConfig,
                        QStringLiteral("SELECT * FROM Sys_DevpTabCol WHERE Modtype=? "
                                       "ORDER BY Modtype"),
                        {kind});
    } else if (tabtypeBox->currentIndex() > 0) {
        ADOLayout->Open(DmFrm->ADOConnConfig,
                        QStringLiteral("SELECT * FROM Sys_DevpTabCol WHERE Modtype=? AND "
                                       "Billtype=? AND Tabtype=? ORDER BY Colnum"),
                        {kind, key, tabtypeBox->currentData()});
    } else {
        ADOLayout->Open(DmFrm->ADOConnConfig,
                        QStringLiteral("SELECT * FROM Sys_DevpTabCol WHERE Modtype=? AND "
                                       "Billtype=? ORDER BY Colnum"),
                        {kind, key});
    }
    rowCount->setText(QStringLiteral("数据条数：%1").arg(ADOLayout->RecordCount()));
}

// Does nothing when the data set is closed or has no Autoid field, for example after a free query
// without it. Each changed row is written with all of its field values keyed by field name.
void TOth_DevpTabSetfrm::saveChangedLayoutRows(DataSet* ds)
{
    if (!ds->IsOpen() || ds->FieldIndex(QStringLiteral("Autoid")) < 0)
        return;
    const QList<int> rows = ds->ChangedRows();
    for (int r : rows) {
        QVariantMap values;
        for (const QString& f : ds->Fields())
            values.insert(f, ds->Value(r, f));
        SaveLayoutRow(ds->Value(r, QStringLiteral("Autoid")).toLongLong(), values);
    }
}

// Autoids in listed order. The list is empty when the set is closed or has no Autoid field.
QList<qint64> TOth_DevpTabSetfrm::autoids(DataSet* ds) const
{
    QList<qint64> ids;
    if (!ds->IsOpen() || ds->FieldIndex(QStringLiteral("Autoid")) < 0)
        return ids;
    for (int r = 0; r < ds->RecordCount(); ++r)
        ids << ds->Value(r, QStringLiteral("Autoid")).toLongLong();
    return ids;
}

// With no current record, the first row's Autoid is used. Callers check for an empty set before
// calling.
qint64 TOth_DevpTabSetfrm::currentId(DbGrid* g, DataSet* ds) const
{
    const int r = qMax(0, g->CurrentRecord());
    return ds->Value(r, QStringLiteral("Autoid")).toLongLong();
}

// Uses the single tracked instance, g_devp.
TOth_DevpTabSetfrm* OpenDevpTabSet()
{
    return ShowMdiForm(g_devp);
}

// ---------------------------------------------------------------- 新增表

TOth_DevpTabAddfrm::TOth_DevpTabAddfrm(QWidget* parent) : TBaseModZlAddfrm(parent)
{
    // The inherited cb1 control is hidden. The three inputs sit in the base class's fieldsPanel.
    setObjectName(QStringLiteral("TOth_DevpTabAddfrm"));
    setWindowTitle(QStringLiteral("新增表"));
    cb1->hide();
    auto* f = new QFormLayout(fieldsPanel);
    Tabname = new QLineEdit(fieldsPanel);
    Tabname->setObjectName(QStringLiteral("Tabname"));
    Tabs = new QLineEdit(fieldsPanel);
    Tabs->setObjectName(QStringLiteral("Tabs"));
    Rem = new QLineEdit(fieldsPanel);
    Rem->setObjectName(QStringLiteral("Rem"));
    f->addRow(QStringLiteral("表名"), Tabname);
    f->addRow(QStringLiteral("名称"), Tabs);
    f->addRow(QStringLiteral("备注"), Rem);
}

void TOth_DevpTabAddfrm::onSave()
{
    // Added is set and the dialog accepted only after the outcome check. The caller relies on
    // Added to decide whether to reload the tree.
    const ActionOutcome o = AddDesignTable(Tabname->text(), Tabs->text(), Rem->text());
    if (!o.done)
        Refuse(o.message);
    Added = true;
    accept();
}
