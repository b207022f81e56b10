// The funds family's windows of their own: the receivable, payable and
// account ledgers with their filter bars.
#include "FilterBarWindow.h"

#include "DataSet.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "Dm.h"
#include "FormEvents.h"
#include "GysForms.h"
#include "KhForms.h"
#include "PlaceForms.h"
#include "ReportEngine.h"
#include "SysPub.h"
#include "SysPubUi.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace Reports;

namespace {

// nameOf picks its query with int(m_kind), so the order here must stay Customer, Supplier, Account
// to match that table's entries 0, 1 and 2.
enum class LedgerKind { Customer, Supplier, Account };

// A partner or account ledger. Its box is filled by the picker only: typing
// does nothing, and Backspace or Delete empties the box and the code, so the
// figures never stand under a name other than the partner's they are for.
class TFindZjLedgerfrm : public TBaseFilterBarfrm
{
public:
    // Adds one read-only box with a picker button just before 查询, and wires the box's key filter
    // and the picker click so that only a pick can fill it. The type label and the time-range
    // control are hidden.
    TFindZjLedgerfrm(const ReportDef* def, LedgerKind kind) : TBaseFilterBarfrm(def), m_kind(kind)
    {
        switch (kind) {
        case LedgerKind::Customer:
            box = addBox("kh", QStringLiteral("客    户："), true, &picker,
                         QStringLiteral("选择客户"));
            break;
        case LedgerKind::Supplier:
            box = addBox("gys", QStringLiteral("供 应 商："), true, &picker,
                         QStringLiteral("选择供应商"));
            btfind->setObjectName(QStringLiteral("BtFind"));
            break;
        case LedgerKind::Account:
            box = addBox("bank", QStringLiteral("结算账户："), true, &picker,
                         QStringLiteral("选择结算账户"));
            break;
        }
        box->installEventFilter(this);
        OnClick(picker, this, [this] { pick(); });
        typeLab->hide();
        timefw->hide();
    }

    QLineEdit* box = nullptr;
    QToolButton* picker = nullptr;

    // The clearing must happen before the base FormShow. A bare open leaves the bar's boxes
    // untouched, so a reused window would otherwise keep a previous partner's name and code. Focus
    // then goes to the empty box, or to the grid once results are shown.
    void FormShow() override
    {
        // Opened bare (the menu): the month's dates, the box emptied and
        // focused, waiting for a pick.
        if (!conditionsComplete(m_conds)) {
            box->clear();
            m_code.clear();
        }
        TBaseFilterBarfrm::FormShow();
        if (box->text().isEmpty())
            box->setFocus();
        else
            DBGridEh1->setFocus();
    }

protected:
    // Returning true swallows Backspace and Delete, so the read-only box only ever goes from a
    // full name to empty, never to part of a name. All other keys and objects go on to the base
    // filter.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == box && e->type() == QEvent::KeyPress) {
            const auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete) {
                box->clear();
                m_code.clear();
                return true;
            }
        }
        return TBaseFilterBarfrm::eventFilter(watched, e);
    }
    void BMxSeeClick() override { BseeClick(); }
    // The partner check runs only when the dates are in order. With reversed dates, the base call
    // shows the date message first. A blank box also drops the code, so a stale pick cannot be
    // read later.
    void btfindClick() override
    {
        if (eDate->date() >= sDate->date() && box->text().trimmed().isEmpty()) {
            m_code.clear();
            ShowInfo(m_kind == LedgerKind::Customer ? QStringLiteral("必须选择一个客户！")
                     : m_kind == LedgerKind::Supplier ? QStringLiteral("必须选择一个供应商！")
                                                      : QStringLiteral("必须选择一个结算账户！"));
            box->setFocus();
            return;
        }
        TBaseFilterBarfrm::btfindClick();
    }
    // Complete means a code is found, either from a key condition or from the partner field, as
    // codeOf decides.
    bool conditionsComplete(const ConditionSet& c) const override { return !codeOf(c).isEmpty(); }
    void fillBar(const ConditionSet& c) override
    {
        m_code = codeOf(c);
        box->setText(nameOf(m_code));
    }
    // The code counts only while the box shows text, so an emptied box sends no code. The box text
    // travels as the condition's caption.
    ConditionSet readBar() const override
    {
        ConditionSet c;
        const QString code = box->text().trimmed().isEmpty() ? QString() : m_code;
        switch (m_kind) {
        case LedgerKind::Customer:
            c.kh.code = code;
            c.kh.text = box->text();
            break;
        case LedgerKind::Supplier:
            c.gys.code = code;
            c.gys.text = box->text();
            break;
        case LedgerKind::Account:
            c.bank.code = code;
            c.bank.text = box->text();
            break;
        }
        return c;
    }
    // Customer and supplier captions are prefixed to the date range. The account caption is the
    // fallthrough after the switch.
    QString dateText() const override
    {
        const QString range = sDate->date().toString(Qt::ISODate) + QStringLiteral("至") +
                              eDate->date().toString(Qt::ISODate);
        switch (m_kind) {
        case LedgerKind::Customer:
            return QStringLiteral(" 客户：") + box->text() + QStringLiteral(" 日期范围:") + range;
        case LedgerKind::Supplier:
            return QStringLiteral(" 供应商：") + box->text() + QStringLiteral("日期范围:") + range;
        case LedgerKind::Account:
            break;
        }
        return QStringLiteral("结算账户：") + box->text() + QStringLiteral(" 日期范围:") + range;
    }

private:
    QString keyColumn() const
    {
        return m_kind == LedgerKind::Customer   ? QStringLiteral("khnum")
               : m_kind == LedgerKind::Supplier ? QStringLiteral("gysnum")
                                                : QStringLiteral("banknum");
    }
    // A drill-down key on this kind's number column, matched without regard to case, wins over the
    // field. For example, keys {khnum: " K01 "} give "K01" for a customer ledger even when kh.code
    // is empty.
    QString codeOf(const ConditionSet& c) const
    {
        for (const KeyCondition& k : c.keys)
            if (k.column.compare(keyColumn(), Qt::CaseInsensitive) == 0)
                return k.value.toString().trimmed();
        return (m_kind == LedgerKind::Customer   ? c.kh.code
                : m_kind == LedgerKind::Supplier ? c.gys.code
                                                 : c.bank.code)
            .trimmed();
    }
    QString nameOf(const QString& code) const
    {
        static const char* const sql[] = {
            "SELECT khname FROM Z_Kh WHERE khnum = ?",
            "SELECT gysname FROM Z_Gys WHERE gysnum = ?",
            "SELECT Bankname FROM Z_Bank WHERE Banknum = ?",
        };
        return ScalarOn(DmFrm->ADOConnMain, QLatin1String(sql[int(m_kind)]), {code})
            .toString()
            .trimmed();
    }
    // Customer and supplier pickers return both name and code. The account picker returns only a
    // code, so its name is looked up. An empty code means nothing was picked, and the box and
    // m_code keep their values.
    void pick()
    {
        QString name, code;
        switch (m_kind) {
        case LedgerKind::Customer:
            SelectKh(0, name, code);
            break;
        case LedgerKind::Supplier:
            SelectGys(0, name, code);
            break;
        case LedgerKind::Account:
            code = SelectBank(objectName());
            name = nameOf(code);
            break;
        }
        if (code.isEmpty())
            return;
        m_code = code;
        box->setText(name.trimmed());
        box->setFocus();
    }

    LedgerKind m_kind;
    // The picked code behind the name in the box. The box shows only the name, and readBar sends
    // this code only while the box is non-empty.
    QString m_code;
};

} // namespace

// Registers the funds family's extra buttons and ledger windows with the report engine, each under
// its report key.
void RegisterFundsReportWindows()
{
    // 汇总数据 of the receivables balance list: the row's customer in the
    // receivables summary of the server's month, write-offs counted.
    RegisterReportButton(
        QStringLiteral("zj_yskye"), QStringLiteral("Bhzsj"), [](TBaseMdifindGofrm* w) {
            // Without an open, non-empty result there is no current row to read a customer from.
            if (!w->Adofind->IsOpen() || w->Adofind->IsEmpty()) {
                ShowInfo(QStringLiteral("无明细数据可以查看！"));
                return;
            }
            // The summary covers the first of the server's month through the server's date, not
            // the client clock's.
            const QDate today = QDate::fromString(GetServerDate(), QStringLiteral("yyyy-MM-dd"));
            ConditionSet c;
            c.sdate = QDate(today.year(), today.month(), 1);
            c.edate = today;
            // The current row's customer number, trimmed, becomes a khnum key condition, so the
            // summary opens on that one customer.
            c.keys = {{QStringLiteral("khnum"),
                       w->Adofind->Value(w->DBGridEh1->CurrentRecord(), QStringLiteral("khnum"))
                           .toString()
                           .trimmed()}};
            c.checks[QStringLiteral("WithHx")] = true;
            c.checks[QStringLiteral("IsStopSee")] = true;
            OpenReportList(QStringLiteral("zj_yskhz"), c);
        });
    // 项目汇总 of the expense summary by category: the items of the current
    // row's category, in the same window.
    RegisterReportButton(
        QStringLiteral("zj_farehz"), QStringLiteral("xmhz"), [](TBaseMdifindGofrm* w) {
            // The button does nothing unless grouping 0 is shown.
            if (w->GroupingShown() != 0)
                return;
            if (!w->Adofind->IsOpen() || w->Adofind->IsEmpty()) {
                ShowInfo(QStringLiteral("无费用项目类别"));
                return;
            }
            // The window's own conditions are kept, so the dates and other choices carry over.
            // Only the key and the list item change.
            ConditionSet c = w->Conditions();
            const QString sort =
                w->Adofind->Value(w->DBGridEh1->CurrentRecord(), QStringLiteral("Sortnum"))
                    .toString()
                    .trimmed();
            c.keys = {{QStringLiteral("Sortnum"), sort}};
            // List 0 is switched to item 1 with its caption. The conditions are then applied to
            // this same window and rerun through FormShow, rather than opening another window.
            c.SetList(0, 1, QStringLiteral("费用支出项目"));
            w->SetConditions(c, 1);
            w->FormShow();
        });
    // One ledger window class serves all three ledger keys, differing only by LedgerKind.
    RegisterReportWindow(QStringLiteral("zj_yskmx"), [](const ReportDef* d) {
        return new TFindZjLedgerfrm(d, LedgerKind::Customer);
    });
    RegisterReportWindow(QStringLiteral("zj_yfkmx"), [](const ReportDef* d) {
        return new TFindZjLedgerfrm(d, LedgerKind::Supplier);
    });
    RegisterReportWindow(QStringLiteral("zj_bankmx"), [](const ReportDef* d) {
        return new TFindZjLedgerfrm(d, LedgerKind::Account);
    });
}
