/*
 * Runs the dialog that starts the account set, which ends the editing of opening balances. The
 * constructor builds the widgets and calls FormShow, which fills the month from the server date
 * and sets the warning texts. The start button runs statClick inside RunAction. statClick asks for
 * confirmation, drives the progress bar from StartAccountSet's step callback and sets Started only
 * after a successful start. ShowAcctStart shows the dialog modally and hands Started back to its
 * caller.
 */
#include "SysSetForms.h"

#include "DialogExec.h"
#include "Dialogs.h"
#include "SysPub.h"

#include <QApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

TQc_Statrfrm::TQc_Statrfrm(QWidget* parent) : TBaseModfrm(parent)
{
    setObjectName(QStringLiteral("TQc_Statrfrm"));
    setWindowTitle(QStringLiteral("启用账套"));
    ModKey = QStringLiteral("qcstat");
    ModName = QStringLiteral("启用帐套");
    // The column holds, in order, the warning, the month row, the month hint, the backup hint, the
    // progress bar and the buttons at the foot.
    auto* v = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    auto* month = new QHBoxLayout;
    month->addWidget(new QLabel(QStringLiteral("启用月度："), this));
    Statdate = new QDateEdit(this);
    Statdate->setObjectName(QStringLiteral("Statdate"));
    Statdate->setDisplayFormat(QStringLiteral("yyyy-MM"));
    Statdate->setCalendarPopup(true);
    month->addWidget(Statdate);
    month->addStretch();
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setWordWrap(true);
    Label4 = new QLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setWordWrap(true);
    JDTbar = new QProgressBar(this);
    JDTbar->setObjectName(QStringLiteral("JDTbar"));
    JDTbar->setRange(0, 100);
    // The bar stays hidden until a start is under way; statClick shows it.
    JDTbar->hide();
    auto* buttons = new QHBoxLayout;
    BtBankup = new QPushButton(QStringLiteral("备份账套(&C)"), this);
    BtBankup->setObjectName(QStringLiteral("BtBankup"));
    // The backup is its own command of the system menu; the hint asks for it.
    BtBankup->setEnabled(false);
    stat = new QPushButton(QStringLiteral("启用账套(&A)"), this);
    stat->setObjectName(QStringLiteral("stat"));
    Btclose = new QPushButton(QStringLiteral("取消(&D)"), this);
    Btclose->setObjectName(QStringLiteral("Btclose"));
    buttons->addWidget(BtBankup);
    buttons->addStretch();
    buttons->addWidget(stat);
    buttons->addWidget(Btclose);
    v->addWidget(Label1);
    v->addLayout(month);
    v->addWidget(Label3);
    v->addWidget(Label4);
    v->addWidget(JDTbar);
    v->addStretch();
    v->addLayout(buttons);
    // statClick runs through RunAction rather than as a bare slot.
    connect(stat, &QPushButton::clicked, this, [this] { RunAction([this] { statClick(); }); });
    connect(Btclose, &QPushButton::clicked, this, &QDialog::reject);
    resize(460, 280);
    FormShow();
}

void TQc_Statrfrm::FormShow()
{
    // The month defaults to the server's date, read as yyyy-MM-dd, not the workstation's clock;
    // only year and month are shown.
    Statdate->setDate(QDate::fromString(GetServerDate(), QStringLiteral("yyyy-MM-dd")));
    Label1->setText(QStringLiteral("注意：账套启用后将进入日常业务流程阶段，期初数据将不能修\n\n"
                                   "     改，启用前请确认所有期初数据已全部录入并正确！ "));
    Label4->setText(QStringLiteral("提示：启用前请先备份数据库，如有错误可恢复数据后重新调整！"));
    Label3->setText(QStringLiteral("*启用月度用于界定帐套的启用期间，帐套启用后不能录入早于启用\n\n"
                                   "月度之前的业务数据。"));
}

void TQc_Statrfrm::statClick()
{
    const QDate month = Statdate->date();
    // Any answer other than 1 from the box leaves the dialog unchanged.
    if (MsgBox(
            MsgButtons::OkCancel, MsgIcon::Question,
            QStringLiteral("启用月度期间：") + month.toString(QStringLiteral("yyyy-MM")) +
                QStringLiteral("，确认启用账套吗？\r\r帐套启用后不能录入早于该月度的业务数据！！"),
            QStringLiteral("提示")) != 1)
        return;
    JDTbar->setValue(0);
    JDTbar->show();
    // Runs on every way out of statClick, including when Refuse leaves early, and hides the bar
    // again unless Started was set.
    const auto hideBar = qScopeGuard([this] {
        if (!Started)
            JDTbar->hide();
    });
    // Each step maps onto 0..100; with StartSteps 5, step 2 shows 40. processEvents lets the bar
    // repaint while leaving user input queued, so no click reaches the dialog mid-start.
    const StartOutcome o = StartAccountSet(month, [this](int step) {
        JDTbar->setValue(step * 100 / StartSteps);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    if (!o.started)
        Refuse(o.message);
    Started = true;
    JDTbar->hide();
    // Said only once everything is committed; the caller then ends the
    // program so that every part reads the started state at the next login.
    ShowInfo(QStringLiteral("账套启用成功！系统将自动关闭！请重新登陆！"));
    accept();
}

// The dialog is a local object, so Started is read after ExecDialog returns and before the dialog
// is destroyed.
bool ShowAcctStart(const QString& callerName)
{
    TQc_Statrfrm f;
    f.CallFrom = callerName;
    ExecDialog(f);
    return f.Started;
}
