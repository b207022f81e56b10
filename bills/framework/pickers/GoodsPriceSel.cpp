/*
 * Holds two modal dialogs: the reference-price picker and the bar-code entry. The price picker
 * fills an in-memory data set of price type and price from GoodsPriceRows, and Choose returns the
 * price of the current row. The bar-code entry passes each code read, on Return, to BarInCode
 * together with its context and the bill's BillLineTarget, which changes the lines. The dialog
 * itself only shows the outcome, clears the box and stays open until Esc.
 */
#include "BillLineTarget.h"
#include "BillPickers.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "PickerForms.h"
#include "PubState.h"
#include "SysPub.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// ---------------------------------------------------------------- prices

TOth_goodspricefrm::TOth_goodspricefrm(const QString& goodsnum, const QString& partner,
                                       const QString& side, const QString& units, QWidget* parent)
    : TBaseModfrm(parent)
{
    setObjectName(QStringLiteral("TOth_goodspricefrm"));
    setWindowTitle(QStringLiteral("参考价格查询"));
    resize(360, 330);
    auto* v = new QVBoxLayout(this);
    auto* head = new QGridLayout;
    v->addLayout(head);
    goodsname = new QLineEdit(this);
    goodsname->setObjectName(QStringLiteral("goodsname"));
    goodsname->setReadOnly(true);
    // The unit is shown trimmed, while GoodsPriceRows receives it as the caller passed it.
    Units = new QLineEdit(units.trimmed(), this);
    Units->setObjectName(QStringLiteral("Units"));
    Units->setReadOnly(true);
    head->addWidget(new QLabel(QStringLiteral("商品："), this), 0, 0);
    head->addWidget(goodsname, 0, 1);
    head->addWidget(new QLabel(QStringLiteral("单位："), this), 1, 0);
    head->addWidget(Units, 1, 1);
    grid = new DbGrid(this);
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->SetGridReadOnly(true);
    v->addWidget(grid, 1);
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    Btsel = new QPushButton(QStringLiteral("选择(&A)"), this);
    Btsel->setObjectName(QStringLiteral("Btsel"));
    btclose = new QPushButton(QStringLiteral("取消(&X)"), this);
    btclose->setObjectName(QStringLiteral("btclose"));
    bar->addWidget(Btsel);
    bar->addWidget(btclose);
    v->addLayout(bar);

    ADOQuery1 = new DataSet(this);
    // The two columns exist before any row is appended, and the rows keep the order in which
    // GoodsPriceRows returns them.
    ADOQuery1->OpenMemory({QStringLiteral("pricetype"), QStringLiteral("Price")});
    RunAction([&] {
        goodsname->setText(ScalarOn(DmFrm->ADOConnMain,
                                    QStringLiteral("SELECT Goodsname FROM Z_Goods WHERE "
                                                   "Goodsnum = ?"),
                                    {goodsnum.trimmed()})
                               .toString()
                               .trimmed());
        for (const RefPrice& p : GoodsPriceRows(goodsnum, partner, side, units))
            ADOQuery1->AppendRow({p.pricetype, p.price});
    });
    // The price column and its footer both use the price decimals in PubState.PriceDian.
    const QString fmt = GetDianFormat(PubState.PriceDian);
    GridColumn type;
    type.FieldName = QStringLiteral("pricetype");
    type.Title = QStringLiteral("价格类型");
    type.Width = 150;
    grid->AddColumn(type);
    GridColumn price;
    price.FieldName = QStringLiteral("Price");
    price.Title = QStringLiteral("参考价格");
    price.Width = 120;
    price.DisplayFormat = fmt;
    price.FooterFormat = fmt;
    price.Alignment = Qt::AlignRight | Qt::AlignVCenter;
    grid->AddColumn(price);
    grid->SetDataSet(ADOQuery1);
    // The first price is made current so that 选择 picks it at once.
    if (ADOQuery1->RecordCount() > 0)
        grid->SetCurrentRecord(0);
    connect(Btsel, &QPushButton::clicked, this, [this] { Choose(); });
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] { Choose(); });
    connect(btclose, &QPushButton::clicked, this, [this] {
        Result = 0;
        reject();
    });
    AddHelpKey(this);
}

void TOth_goodspricefrm::Choose()
{
    const int r = grid->CurrentRecord();
    // With no valid row the dialog is still accepted but with 0, so the caller cannot tell this
    // from a cancel.
    Result = r >= 0 && r < ADOQuery1->RecordCount()
                 ? ADOQuery1->Value(r, QStringLiteral("Price")).toDouble()
                 : 0;
    accept();
}

double SelectGoodsPrice(const QString& /*callerName*/, const QString& goodsnum,
                        const QString& partner, const QString& side, const QString& units)
{
    TOth_goodspricefrm f(goodsnum, partner, side, units);
    ExecDialog(f);
    return f.result() == QDialog::Accepted ? f.Result : 0;
}

// ---------------------------------------------------------------- bar codes

TOth_BarInFrm::TOth_BarInFrm(const BarInContext& c, BillLineTarget& lines, QWidget* parent)
    : TBaseModfrm(parent), m_ctx(c), m_lines(lines)
{
    setObjectName(QStringLiteral("TOth_BarInFrm"));
    setWindowTitle(QStringLiteral("条码录入"));
    resize(380, 110);
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("请扫描或录入条码(按Esc键关闭)："), this));
    Bar = new QLineEdit(this);
    Bar->setObjectName(QStringLiteral("Bar"));
    v->addWidget(Bar);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Hidden until a code is not found; then it is shown in red.
    Label1->setStyleSheet(QStringLiteral("color: red;"));
    Label1->setVisible(false);
    v->addWidget(Label1);
    connect(Bar, &QLineEdit::returnPressed, this, [this] { Enter(); });
    AddHelpKey(this);
    Bar->setFocus();
}

void TOth_BarInFrm::Enter()
{
    // Starting at Empty means a thrown error changes neither the label nor its visibility.
    BarInResult r = BarInResult::Empty;
    try {
        r = BarInCode(Bar->text(), m_ctx, m_lines);
    } catch (const std::exception&) {
        ShowInfo(QStringLiteral("数据库连接错误"));
    }
    // An unknown code shows the warning; any other result except Empty hides it; Empty leaves the
    // label as it was.
    if (r == BarInResult::Unknown) {
        Label1->setText(QStringLiteral("商品中无此条码数据！！"));
        Label1->setVisible(true);
    } else if (r != BarInResult::Empty) {
        Label1->setVisible(false);
    }
    // The box is cleared and refocused after every code, so the next scan goes straight into it.
    Bar->clear();
    Bar->setFocus();
}

void TOth_BarInFrm::keyPressEvent(QKeyEvent* e)
{
    // Enter belongs to the code box; only Esc closes.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    TBaseModfrm::keyPressEvent(e);
}

void ShowBarIn(const QString& /*callerName*/, const QString& cknum, const QString& ckname,
               bool rebateOn, bool taxOn, BillLineTarget& lines)
{
    // The context carries the warehouse and the bill's rebate and tax switches into every
    // BarInCode call.
    BarInContext c;
    c.cknum = cknum;
    c.ckname = ckname;
    c.rebateOn = rebateOn;
    c.taxOn = taxOn;
    TOth_BarInFrm f(c, lines);
    ExecDialog(f);
}
