/*
 * Shows the stock batches of one goods in a read-only grid and, in "sel" mode, lets the clerk pick
 * one of them. The constructor builds the goods head and the grid columns, then fills the head
 * from Z_Goods and Z_Ck and opens the batch rows that BatchRowsSql gives. Choose copies the
 * current row's batch number and warehouse into Batch, BatchCknum and BatchCkname and sets Chosen.
 * SelectBatchnum runs the dialog modally and hands these to the caller, also through PubState when
 * it gave no warehouse.
 */
#include "BillPickers.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "GoodsForms.h"
#include "GridLayout.h"
#include "PickerForms.h"
#include "PubState.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// m_select is true only when the mode is exactly "sel". m_cknum is trimmed once here and serves
// both the warehouse name look-up and the batch query.
TSel_BatchnumFrm::TSel_BatchnumFrm(const QString& mode, const QString& goodsnum,
                                   const QString& cknum, QWidget* parent)
    : TBaseModfrm(parent), m_select(mode == QLatin1String("sel")), m_cknum(cknum.trimmed())
{
    setObjectName(QStringLiteral("TSel_BatchnumFrm"));
    ModKey = QStringLiteral("Sel_Batchnum");
    ModName = QStringLiteral("批号选择");
    setWindowTitle(m_select ? QStringLiteral("批号选择") : QStringLiteral("分批存货明细"));
    resize(640, 360);
    auto* v = new QVBoxLayout(this);
    auto* head = new QGridLayout;
    v->addLayout(head);
    const GoodsHead h = AddGoodsHead(this, head, {"Goodsnum", "Goodsname", "spec", "ckname"},
                                     QStringLiteral("存货仓库："));
    Goodsnum = h.code;
    Goodsname = h.name;
    spec = h.spec;
    ckname = h.fourth;
    grid = new DbGrid(this);
    grid->setObjectName(QStringLiteral("dbgrideh1"));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->SetGridReadOnly(true);
    v->addWidget(grid, 1);
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    Btadd = new QPushButton(QStringLiteral("选择"), this);
    Btadd->setObjectName(QStringLiteral("Btadd"));
    Btclose = new QPushButton(m_select ? QStringLiteral("取消") : QStringLiteral("关闭"), this);
    Btclose->setObjectName(QStringLiteral("Btclose"));
    bar->addWidget(Btadd);
    bar->addWidget(Btclose);
    v->addLayout(bar);
    // The choose button is built in both modes but shown only when picking; in view mode Btclose,
    // labelled 关闭, is the only way out.
    Btadd->setVisible(m_select);
    ADOQuery1 = new DataSet(this);
    // The grid columns are loaded before the data set is attached to the grid.
    LoadGridCols(grid, QStringLiteral("sel"), QStringLiteral("Sel_Batchnum"), true, 0);
    grid->SetDataSet(ADOQuery1);

    RunAction([&] {
        QSqlQuery g = RunQuery(DmFrm->ADOConnMain,
                               QStringLiteral("SELECT Goodsnum, Goodsname, spec FROM Z_Goods "
                                              "WHERE Goodsnum = ?"),
                               {goodsnum.trimmed()});
        // When no Z_Goods record matches, only the message is shown: the head and the batch grid
        // stay empty, and the dialog still opens.
        if (!g.next()) {
            ShowInfo(QStringLiteral("数据库连接错误！请关闭程序后再试！"));
            return;
        }
        Goodsnum->setText(g.value(0).toString().trimmed());
        Goodsname->setText(g.value(1).toString().trimmed());
        spec->setText(g.value(2).toString().trimmed());
        // With no warehouse the warehouse box stays empty and the batch rows cover every
        // warehouse.
        if (!m_cknum.isEmpty())
            ckname->setText(ScalarOn(DmFrm->ADOConnMain,
                                     QStringLiteral("SELECT ckname FROM Z_Ck WHERE cknum = ?"),
                                     {m_cknum})
                                .toString()
                                .trimmed());
        const SqlWithBinds q = BatchRowsSql(goodsnum, m_cknum);
        ADOQuery1->Open(q.sql, q.binds);
        // The first batch is made current so a click on 选择 picks it without another click in the
        // grid.
        if (ADOQuery1->RecordCount() > 0)
            grid->SetCurrentRecord(0);
    });
    connect(Btadd, &QPushButton::clicked, this, [this] { Choose(); });
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] { Choose(); });
    connect(Btclose, &QPushButton::clicked, this, [this] { reject(); });
    AddHelpKey(this);
}

void TSel_BatchnumFrm::Choose()
{
    // Viewing only: a double click does nothing.
    if (!m_select)
        return;
    const int r = grid->CurrentRecord();
    // An out-of-range current record still accepts the dialog, but Chosen stays false, so
    // SelectBatchnum returns an empty batch.
    if (r >= 0 && r < ADOQuery1->RecordCount()) {
        Batch = ADOQuery1->Value(r, QStringLiteral("batchnum")).toString().trimmed();
        BatchCknum = ADOQuery1->Value(r, QStringLiteral("Cknum")).toString().trimmed();
        BatchCkname = ADOQuery1->Value(r, QStringLiteral("Ckname")).toString().trimmed();
        Chosen = true;
    }
    accept();
}

QString SelectBatchnum(const QString& mode, const QString& goodsnum, const QString& cknum,
                       QString* cknumOut, QString* cknameOut)
{
    // Cleared before every run so that, after a cancel or a call with a warehouse, the caller
    // never reads the warehouse of an earlier pick.
    PubState.BatchCknum.clear();
    PubState.BatchCkname.clear();
    TSel_BatchnumFrm f(mode, goodsnum, cknum);
    ExecDialog(f);
    if (f.result() != QDialog::Accepted || !f.Chosen)
        return {};
    // Without a warehouse the caller learns where the batch lies.
    if (cknum.trimmed().isEmpty()) {
        PubState.BatchCknum = f.BatchCknum;
        PubState.BatchCkname = f.BatchCkname;
    }
    // The out pointers are filled whenever a batch was chosen, whether or not a warehouse was
    // given; null pointers are skipped.
    if (cknumOut)
        *cknumOut = f.BatchCknum;
    if (cknameOut)
        *cknameOut = f.BatchCkname;
    return f.Batch;
}
