// The business analysis family's windows of their own: the year-and-month
// statements (monthly business amounts, monthly operating condition) and
// the itemised statements (business condition, assets and liabilities),
// each with its filter bar and running when opened.
#include "FilterBarWindow.h"

#include "DataSet.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "Dm.h"
#include "FormEvents.h"
#include "MemberList.h"
#include "SysPub.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QSpinBox>
#include <functional>
#include <map>

using namespace Reports;

namespace {

const QString kReadError = QStringLiteral("数据读取错误，请重新登陆！");

// Targets of a statement's rows that are windows rather than reports, by
// the name the rows give.
const std::map<QString, std::function<void()>>& windowTargets()
{
    static const std::map<QString, std::function<void()>> t = {
        {QStringLiteral("OpenMembers"), [] { OpenMembers(); }},
    };
    return t;
}

// A year and a span of its months in the header; opening the window sets
// the whole current year and runs at once, and 查询 runs the span as set.
// A failing read says "数据读取错误，请重新登陆！" and leaves the grid empty.
class TYearMonthStatementfrm : public TBaseMdifindGofrm
{
public:
    explicit TYearMonthStatementfrm(const ReportDef* def) : TBaseMdifindGofrm(def)
    {
        Panel2->setFixedHeight(59);
        auto* bar = new QWidget(Panel2);
        bar->setObjectName(QStringLiteral("FilterBar"));
        auto* h = new QHBoxLayout(bar);
        h->setContentsMargins(15, 0, 15, 0);
        h->addWidget(new QLabel(QStringLiteral("日期范围："), bar));
        Years = new QSpinBox(bar);
        Years->setObjectName(QStringLiteral("Years"));
        Years->setRange(1900, 9999);
        h->addWidget(Years);
        h->addWidget(new QLabel(QStringLiteral("年"), bar));
        sMon = new QComboBox(bar);
        sMon->setObjectName(QStringLiteral("sMon"));
        eMon = new QComboBox(bar);
        eMon->setObjectName(QStringLiteral("eMon"));
        for (QComboBox* c : {sMon, eMon})
            for (int m = 1; m <= 12; ++m)
                c->addItem(QString::number(m));
        h->addWidget(sMon);
        h->addWidget(new QLabel(QStringLiteral("月  至"), bar));
        h->addWidget(eMon);
        h->addWidget(new QLabel(QStringLiteral("月"), bar));
        btfind = new QPushButton(QStringLiteral("查询"), bar);
        btfind->setObjectName(QStringLiteral("btfind"));
        h->addWidget(btfind);
        bar->setGeometry(0, 30, 520, 28);
        OnClick(btfind, this, [this] { run(); });
        timefw->hide();
    }

    void FormShow() override
    {
        const QDate today = QDate::fromString(GetServerDate(), QStringLiteral("yyyy-MM-dd"));
        Years->setValue(today.year());
        sMon->setCurrentIndex(0);
        eMon->setCurrentIndex(11);
        run();
        DBGridEh1->setFocus();
    }

    QSpinBox* Years = nullptr;
    QComboBox* sMon = nullptr;
    QComboBox* eMon = nullptr;
    QPushButton* btfind = nullptr;

protected:
    void openRows() override
    {
        try {
            TBaseMdifindGofrm::openRows();
        } catch (const DbError&) {
            Adofind->Close();
            ShowInfo(kReadError);
            throw SilentAbort();
        }
    }

private:
    // The months become the first day of the start month to the last day of
    // the end month; a start after the end gives no rows.
    void run()
    {
        ConditionSet c;
        const int y = Years->value();
        c.sdate = QDate(y, sMon->currentIndex() + 1, 1);
        c.edate = QDate(y, eMon->currentIndex() + 1, 1).addMonths(1).addDays(-1);
        SetConditions(c, 0);
        TBaseMdifindGofrm::FormShow();
        timefw->hide();
    }
    QString dateText() const override
    {
        return QStringLiteral("日期范围：%1-%2至%1-%3")
            .arg(Years->value())
            .arg(sMon->currentIndex() + 1)
            .arg(eMon->currentIndex() + 1);
    }
    // The monthly business amounts say so in their own words when there is
    // nothing to print.
    void BprintClick() override
    {
        if (Def()->key == QLatin1String("tj_monywje") &&
            (!Adofind->IsOpen() || Adofind->IsEmpty())) {
            CheckRight(Def()->key, Right::IsPrint);
            ShowInfo(QStringLiteral("无数据，请查询后再试！"));
            return;
        }
        TBaseMdifindGofrm::BprintClick();
    }
};

// An itemised statement: the date range in the header, the month so far
// when opened (also when already open), 查询 with the range as set. Its rows
// open the reports their items name (明细数据 or a double click).
class TItemisedStatementfrm : public TBaseFilterBarfrm
{
public:
    TItemisedStatementfrm(const ReportDef* def, bool plainReadError)
        : TBaseFilterBarfrm(def), m_plainReadError(plainReadError)
    {
        Panel2->setFixedHeight(59);
        if (QWidget* bar = Panel2->findChild<QWidget*>(QStringLiteral("FilterBar")))
            bar->setGeometry(0, 28, 520, 30);
        btfind->setObjectName(QStringLiteral("BtFind"));
        for (QDateEdit* d : {sDate, eDate})
            d->installEventFilter(this);
        typeLab->hide();
        timefw->hide();
    }

    void FormShow() override
    {
        if (!m_sized) {
            // Its designed size, once: the items and their amounts without
            // scrolling sideways, within the smaller screen's area too.
            m_sized = true;
            QWidget* frame =
                parentWidget() && parentWidget()->inherits("QMdiSubWindow") ? parentWidget() : this;
            QSize size(760, 560);
            if (QMdiArea* a = MdiArea())
                size = size.boundedTo(a->viewport()->size());
            frame->resize(size);
        }
        TBaseFilterBarfrm::FormShow();
        DBGridEh1->setFocus();
    }

protected:
    // Backspace does nothing in the date boxes.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if ((watched == sDate || watched == eDate) && e->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(e)->key() == Qt::Key_Backspace)
            return true;
        return TBaseFilterBarfrm::eventFilter(watched, e);
    }
    void openRows() override
    {
        try {
            TBaseFilterBarfrm::openRows();
        } catch (const DbError&) {
            if (!m_plainReadError)
                throw;
            Adofind->Close();
            ShowInfo(kReadError);
            throw SilentAbort();
        }
    }
    // 明细数据 (or a double click): the report the row names, or the window.
    void BMxSeeClick() override
    {
        if (Adofind->IsOpen() && !Adofind->IsEmpty()) {
            const QString target =
                Adofind->Value(DBGridEh1->CurrentRecord(), QStringLiteral("drill"))
                    .toString()
                    .trimmed();
            const auto w = windowTargets().find(target);
            if (w != windowTargets().end()) {
                w->second();
                return;
            }
        }
        TBaseFilterBarfrm::BMxSeeClick();
    }
    bool conditionsComplete(const ConditionSet&) const override { return true; }
    void fillBar(const ConditionSet&) override {}
    ConditionSet readBar() const override { return {}; }
    QString dateText() const override
    {
        return QStringLiteral("日期范围：") + sDate->date().toString(Qt::ISODate) +
               QStringLiteral("至") + eDate->date().toString(Qt::ISODate);
    }

private:
    bool m_plainReadError;
    bool m_sized = false;
};

} // namespace

void RegisterAnalysisReportWindows()
{
    for (const char* key : {"tj_monywje", "tj_monjyzk"})
        RegisterReportWindow(QLatin1String(key),
                             [](const ReportDef* d) { return new TYearMonthStatementfrm(d); });
    // The business condition analysis shows a failing query's text; the
    // assets analysis says the read failed.
    RegisterReportWindow(QStringLiteral("tj_jyzk"),
                         [](const ReportDef* d) { return new TItemisedStatementfrm(d, false); });
    RegisterReportWindow(QStringLiteral("tj_zcfz"),
                         [](const ReportDef* d) { return new TItemisedStatementfrm(d, true); });
}
