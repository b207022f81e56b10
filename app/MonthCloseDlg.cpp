/*
 * Runs the month-end close and its reversal through the engine of MonthClose.h, and asks the
 * operator for cost prices when the close needs them. TSys_MonBeoverfrm builds its widgets, then
 * FormShow clears a stale closing mark and shows the current period. The process button goes to
 * closeMonth or reverseMonth depending on the checked radio button. closeMonth gives the engine
 * callbacks for notices, confirmations, price entry and progress, then acts on the returned result
 * kind. TOth_MonGoodsCBInfrm, opened by the ShowMonGoodsCbIn overloads, shows a grid in one of two
 * layouts and copies the entered prices, and some batches, back into the engine's rows.
 */
#include "MonthCloseDlg.h"

#include "BillCenter.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "Dm.h"
#include "MainFrm.h"
#include "PubState.h"
#include "SysDbOps.h"
#include "SysPubUi.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Every engine call here that takes a database gets this main connection of the data module;
// QSqlDatabase is a handle, so the returned copy shares that connection.
QSqlDatabase acctDb()
{
    return DmFrm->ADOConnMain;
}

// The price cells take digits and one decimal point: no sign, no exponent.
class PriceDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override
    {
        auto* e = new QLineEdit(parent);
        // The pattern accepts "", "12", ".5" and "3.", and refuses "-1" and "1e3". The editor is
        // the validator's parent, so the validator goes with the editor.
        e->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), e));
        return e;
    }
};

QTableWidgetItem* fixedItem(const QString& text)
{
    auto* i = new QTableWidgetItem(text);
    // Only editability is removed, so the cell can still be selected and current; AllEditTriggers
    // on the grid opens editors only in cells that keep this flag.
    i->setFlags(i->flags() & ~Qt::ItemIsEditable);
    return i;
}

} // namespace

// ---------------------------------------------------------------- close dialog

TSys_MonBeoverfrm::TSys_MonBeoverfrm(QWidget* parent) : TBaseModfrm(parent)
{
    setObjectName(QStringLiteral("TSys_MonBeoverfrm"));
    setWindowTitle(QStringLiteral("月度结账"));
    ModKey = QStringLiteral("sysmonbeover");
    ModName = QStringLiteral("月度结账");
    auto* v = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    auto* box = new QGroupBox(this);
    auto* radios = new QHBoxLayout(box);
    jz = new QRadioButton(QStringLiteral("结  账"), box);
    jz->setObjectName(QStringLiteral("jz"));
    fjz = new QRadioButton(QStringLiteral("反结账"), box);
    fjz->setObjectName(QStringLiteral("fjz"));
    radios->addWidget(jz);
    radios->addWidget(fjz);
    fpb1 = new QProgressBar(this);
    fpb1->setObjectName(QStringLiteral("fpb1"));
    fpb1->setRange(0, 100);
    fpb1->hide();
    auto* buttons = new QHBoxLayout;
    bthelp = new QPushButton(QStringLiteral("帮助"), this);
    bthelp->setObjectName(QStringLiteral("bthelp"));
    Btent = new QPushButton(QStringLiteral("处理(&A)"), this);
    Btent->setObjectName(QStringLiteral("Btent"));
    Btclose = new QPushButton(QStringLiteral("取消(&D)"), this);
    Btclose->setObjectName(QStringLiteral("Btclose"));
    buttons->addWidget(bthelp);
    buttons->addStretch();
    buttons->addWidget(Btent);
    buttons->addWidget(Btclose);
    v->addWidget(Label1);
    v->addWidget(Label2);
    v->addWidget(box);
    v->addWidget(fpb1);
    v->addStretch();
    v->addLayout(buttons);
    // Processing is started only from this button; closing the dialog is a plain reject.
    connect(Btent, &QPushButton::clicked, this, [this] { RunAction([this] { BtentClick(); }); });
    connect(Btclose, &QPushButton::clicked, this, &QDialog::reject);
    connect(bthelp, &QPushButton::clicked, this,
            [] { OpenHelpTopic(QStringLiteral("htm/月度结账.htm")); });
    resize(460, 330);
    // Running FormShow from the constructor means the stale mark is cleared and the period read
    // before the dialog is ever shown.
    FormShow();
}

void TSys_MonBeoverfrm::FormShow()
{
    Label1->setText(QStringLiteral(
        " 提示：业务月末结账是对当前业务期间工作的汇总总结和确认，业务\n\n      "
        "月末结账后已结账月度将不能再录入数据，所以结账前请先确\n\n      "
        "认该月度内的所有数据都已录入并且数据正确。\n\n      "
        "若结账后发现数据有重大错误或需要调整的事项，可通过反结\n\n      账至上一月度进行处理！"));
    // Each time the dialog is prepared, closing is the preselected choice.
    jz->setChecked(true);
    // A mark left by a close whose client died is cleared here.
    Engine::ClearStaleClosingMark(acctDb());
    showPeriod();
}

void TSys_MonBeoverfrm::showPeriod()
{
    // Only year and month of the period's current date are shown.
    const Engine::AcctPeriod p = Engine::ReadAcctPeriod(acctDb());
    Label2->setText(QStringLiteral("当前业务期间：") +
                    p.nowDate.toString(QStringLiteral("yyyy年MM月")));
}

void TSys_MonBeoverfrm::BtentClick()
{
    // The two radio buttons share one group box and so exclude each other; with jz checked at
    // start, "not jz" means the reversal is chosen.
    if (jz->isChecked())
        closeMonth();
    else
        reverseMonth();
}

void TSys_MonBeoverfrm::closeMonth()
{
    // The count only changes the wording of the warning; the close goes on whether or not other
    // clients are connected.
    const int others = sysusers::OtherClients();
    ShowInfo(others > 0
                 ? QStringLiteral("当前数据库有") + QString::number(others) +
                       QStringLiteral("个用户正在连接使用，结账前请确认其他用户已退出本系统！")
                 : QStringLiteral("结账前请确认其他用户已退出本系统！"));
    // The engine asks its questions through these callbacks: plain notices, OK/Cancel
    // confirmations, the two kinds of price entry and progress reports.
    Engine::CloseQuestions ask;
    ask.notice = [](const QString& t) { ShowInfo(t); };
    ask.confirm = [](const QString& t) {
        // Only a MsgBox result of 1 counts as consent; any other answer makes the callback return
        // false.
        return MsgBox(MsgButtons::OkCancel, MsgIcon::Question, t, QStringLiteral("确认")) == 1;
    };
    // Both price callbacks fill the engine's rows in place and return false when the operator
    // cancels the price dialog.
    ask.missingPrices = [](std::vector<Engine::MissingPrice>& rows) {
        return ShowMonGoodsCbIn(rows);
    };
    ask.adjustPrices = [](std::vector<Engine::AdjustPrice>& rows) {
        return ShowMonGoodsCbIn(rows);
    };
    // Holds the text of the last progress phase; the progress lambda captures it by reference, so
    // it lives only as long as this call.
    QString shown;
    ask.progress = [this, &shown](const QString& text, int percent) {
        // One wait window per phase; they go when the action ends.
        if (text != shown)
            ShowWait(text, WaitAnim::Book);
        shown = text;
        // Values below 20 leave the bar as it was, hidden at first; from 20 on the bar is shown
        // and set.
        if (percent >= 20) {
            fpb1->show();
            fpb1->setValue(percent);
        }
        // Repaints the wait window and the bar during the long close while mouse and key input
        // stay blocked, so the dialog cannot be clicked mid-close.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    const Engine::CloseResult r =
        Engine::CloseMonth(acctDb(), PubState.Username, PubState.SumDian, ask);
    // The bar is hidden and the options reloaded on every outcome, before the result kind is
    // handled.
    fpb1->hide();
    DmFrm->OpenOptions();
    switch (r.kind) {
    case Engine::CloseResult::Done:
        showPeriod();
        client::RefreshZtStatus();
        ShowInfo(r.message);
        accept();
        return;
    // Unapproved bills block the close: the dialog is accepted and the bill centre opens filtered
    // to unapproved bills of the month the engine names.
    case Engine::CloseResult::Unapproved: {
        ShowInfo(r.message);
        Reports::ConditionSet conds;
        conds.sh = Reports::ShState::Unapproved;
        const QDate first = r.month;
        // When r.month holds the month's first day, one month on and one day back gives its last
        // day, so for a 30-day month the range runs from day 1 to day 30.
        const QDate last = first.addMonths(1).addDays(-1);
        conds.sdate = first;
        conds.edate = last;
        accept();
        OpenBillCenterList(conds, first, last, QStringLiteral("所有类型"));
        return;
    }
    // Refusal or cancellation keeps the dialog open; the period is read again so the label shows
    // what is now stored.
    case Engine::CloseResult::Refused:
    case Engine::CloseResult::Cancelled:
        if (!r.message.isEmpty())
            ShowInfo(r.message);
        showPeriod();
        return;
    }
}

void TSys_MonBeoverfrm::reverseMonth()
{
    const Engine::CloseResult r =
        Engine::ReverseMonth(acctDb(), PubState.Username, [](const QString& t) {
            return MsgBox(MsgButtons::OkCancel, MsgIcon::Question, t, QString()) == 1;
        });
    DmFrm->OpenOptions();
    if (r.kind == Engine::CloseResult::Done) {
        showPeriod();
        client::RefreshZtStatus();
        ShowInfo(r.message);
        accept();
        return;
    }
    if (!r.message.isEmpty())
        ShowInfo(r.message);
    showPeriod();
}

void ShowMonthClose(const QString& callerName)
{
    // The dialog lives on the stack; CallFrom is set before it runs modally.
    TSys_MonBeoverfrm f;
    f.CallFrom = callerName;
    ExecDialog(f);
}

// ---------------------------------------------------------------- price entry

TOth_MonGoodsCBInfrm::TOth_MonGoodsCBInfrm(bool missingMode, QWidget* parent)
    : TBaseModfrm(parent), m_missing(missingMode)
{
    setObjectName(QStringLiteral("TOth_MonGoodsCBInfrm"));
    setWindowTitle(QStringLiteral("成本价格录入"));
    ModName = QStringLiteral("成本价格录入");
    auto* v = new QVBoxLayout(this);
    // The mode chooses the prompt, the grid's object name and the column set; it is kept in
    // m_missing for Batches.
    Label1 = new QLabel(missingMode ? QStringLiteral("下列商品缺少成本价格，必须录入否则无法结账 ")
                                    : QStringLiteral("下列商品成本价格存在异常，请进行调价 "),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    grid = new QTableWidget(this);
    grid->setObjectName(missingMode ? QStringLiteral("DBGridEh1") : QStringLiteral("DBGridEh2"));
    const QStringList titles =
        missingMode ? QStringList{QStringLiteral("商品编码"), QStringLiteral("商品名称"),
                                  QStringLiteral("规格型号"), QStringLiteral("成本价格")}
                    : QStringList{QStringLiteral("商品编码"), QStringLiteral("商品名称"),
                                  QStringLiteral("规格型号"), QStringLiteral("批号"),
                                  QStringLiteral("仓库"),     QStringLiteral("原成本"),
                                  QStringLiteral("新成本")};
    grid->setColumnCount(int(titles.size()));
    grid->setHorizontalHeaderLabels(titles);
    // The price delegate goes on the last column, index 3 in missing mode and 6 in adjust mode,
    // which is the column Prices reads back.
    grid->setItemDelegateForColumn(int(titles.size()) - 1, new PriceDelegate(grid));
    grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    grid->horizontalHeader()->setStretchLastSection(true);
    auto* buttons = new QHBoxLayout;
    Btadd = new QPushButton(QStringLiteral("确定"), this);
    Btadd->setObjectName(QStringLiteral("Btadd"));
    Btclose = new QPushButton(QStringLiteral("取消(&C)"), this);
    Btclose->setObjectName(QStringLiteral("Btclose"));
    buttons->addStretch();
    buttons->addWidget(Btadd);
    buttons->addWidget(Btclose);
    v->addWidget(Label1);
    v->addWidget(grid);
    v->addLayout(buttons);
    connect(Btadd, &QPushButton::clicked, this, [this] { RunAction([this] { BtaddClick(); }); });
    connect(Btclose, &QPushButton::clicked, this, &QDialog::reject);
    resize(620, 360);
}

void TOth_MonGoodsCBInfrm::SetRows(const std::vector<Engine::MissingPrice>& rows)
{
    grid->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const Engine::MissingPrice& m = rows[size_t(i)];
        grid->setItem(i, 0, fixedItem(m.goodsnum));
        grid->setItem(i, 1, fixedItem(m.goodsname));
        grid->setItem(i, 2, fixedItem(m.spec));
        // An editable, empty price cell; the other three cells are fixed.
        grid->setItem(i, 3, new QTableWidgetItem(QString()));
    }
    // The cursor starts in the first price cell so typing can begin at once; an empty list leaves
    // no current cell.
    if (!rows.empty())
        grid->setCurrentCell(0, 3);
}

void TOth_MonGoodsCBInfrm::SetRows(const std::vector<Engine::AdjustPrice>& rows)
{
    grid->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const Engine::AdjustPrice& a = rows[size_t(i)];
        grid->setItem(i, 0, fixedItem(a.goodsnum));
        grid->setItem(i, 1, fixedItem(a.goodsname));
        grid->setItem(i, 2, fixedItem(a.spec));
        // The batch cell is editable, unlike the other descriptive cells; Batches reads it back.
        grid->setItem(i, 3, new QTableWidgetItem(a.batchnum));
        grid->setItem(i, 4, fixedItem(a.ckname));
        // The old cost is shown with two decimals, for example 3.456 as "3.46".
        grid->setItem(i, 5, fixedItem(QString::number(a.oldprice, 'f', 2)));
        grid->setItem(i, 6, new QTableWidgetItem(QString()));
    }
    if (!rows.empty())
        grid->setCurrentCell(0, 6);
}

std::vector<double> TOth_MonGoodsCBInfrm::Prices() const
{
    std::vector<double> out;
    // Reading the last column covers both layouts: 4 columns give index 3, 7 give index 6.
    const int col = grid->columnCount() - 1;
    for (int i = 0; i < grid->rowCount(); ++i) {
        const QTableWidgetItem* it = grid->item(i, col);
        out.push_back(it ? it->text().toDouble() : 0.0);
    }
    return out;
}

QStringList TOth_MonGoodsCBInfrm::Batches() const
{
    QStringList out;
    for (int i = 0; i < grid->rowCount(); ++i)
        out << (m_missing || !grid->item(i, 3) ? QString() : grid->item(i, 3)->text().trimmed());
    return out;
}

void TOth_MonGoodsCBInfrm::BtaddClick()
{
    // An open editor's text counts.
    if (QWidget* w = grid->focusWidget(); w && w != grid)
        grid->setFocus();
    // CheckCostPrices gets the prices in row order and returns a non-empty message when one is not
    // acceptable.
    const QString bad = Engine::CheckCostPrices(Prices());
    if (!bad.isEmpty())
        Refuse(bad);
    accept();
}

bool ShowMonGoodsCbIn(std::vector<Engine::MissingPrice>& rows)
{
    TOth_MonGoodsCBInfrm f(true);
    f.SetRows(rows);
    if (ExecDialog(f) != QDialog::Accepted)
        return false;
    const std::vector<double> p = f.Prices();
    // Copies only as far as the shorter of rows and prices, in row order.
    for (size_t i = 0; i < rows.size() && i < p.size(); ++i)
        rows[i].cbprice = p[i];
    return true;
}

bool ShowMonGoodsCbIn(std::vector<Engine::AdjustPrice>& rows)
{
    TOth_MonGoodsCBInfrm f(false);
    f.SetRows(rows);
    if (ExecDialog(f) != QDialog::Accepted)
        return false;
    const std::vector<double> p = f.Prices();
    const QStringList b = f.Batches();
    for (size_t i = 0; i < rows.size() && i < p.size(); ++i) {
        rows[i].cbprice = p[i];
        // Only rows whose hstypenum is 1 take the batch typed in the grid; other rows keep their
        // batch even when the cell was edited.
        if (rows[i].hstypenum == 1)
            rows[i].batchnum = b[qsizetype(i)];
    }
    return true;
}
