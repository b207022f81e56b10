// The trade reports' windows of their own: the ranking's chart dialog and
// the list of the money recorded against one bill, with the buttons of the
// result windows that open them.
#include "TradeWindows.h"

#include "BaseMdiFindGo.h"
#include "BillDispatch.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "Dm.h"
#include "FormEvents.h"
#include "RichText.h"
#include "TradeReports.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>

using Trade::S;

namespace {

// The chart dialog: one series, a pie or bars, over the window's rows.
class TFindXS_OutPHBPhotofrm : public QDialog
{
public:
    // The rows are held by reference, so the data set must outlive the dialog. ShowRankChart runs
    // it modally over the calling window's results.
    TFindXS_OutPHBPhotofrm(const DataSet& rows, int grouping, QWidget* parent = nullptr)
        : QDialog(parent), m_rows(rows), m_grouping(grouping)
    {
        setObjectName(QStringLiteral("TFindXS_OutPHBPhotofrm"));
        setWindowTitle(S("图形分布"));
        resize(760, 520);
        auto* v = new QVBoxLayout(this);
        auto* bar = new QHBoxLayout;
        bar->addWidget(new QLabel(S("图形样式："), this));
        cb1 = new QComboBox(this);
        cb1->setObjectName(QStringLiteral("cb1"));
        cb1->addItems({S("饼形图"), S("柱形图")});
        bar->addWidget(cb1);
        bar->addSpacing(20);
        bar->addWidget(new QLabel(S("划分依据："), this));
        cb2 = new QComboBox(this);
        cb2->setObjectName(QStringLiteral("cb2"));
        cb2->addItems({S("销售数量"), S("销售金额"), S("利润金额")});
        bar->addWidget(cb2);
        bar->addStretch();
        Btclose = new QPushButton(S("关闭(&C)"), this);
        Btclose->setObjectName(QStringLiteral("Btclose"));
        bar->addWidget(Btclose);
        v->addLayout(bar);
        dbtx = new QChartView(this);
        dbtx->setObjectName(QStringLiteral("dbtx"));
        dbtx->setRenderHint(QPainter::Antialiasing);
        v->addWidget(dbtx, 1);
        // Either combo redraws. The constructor's own call draws the first chart with both combos
        // at item 0.
        connect(cb1, &QComboBox::currentIndexChanged, this, [this] { draw(); });
        connect(cb2, &QComboBox::currentIndexChanged, this, [this] { draw(); });
        connect(Btclose, &QPushButton::clicked, this, &QDialog::accept);
        draw();
    }

    QComboBox* cb1 = nullptr;
    QComboBox* cb2 = nullptr;
    QPushButton* Btclose = nullptr;
    QChartView* dbtx = nullptr;

private:
    // Builds a whole new chart each time from RankChart's labels, values, percents and pulled
    // index, using the chosen basis and style. It then swaps the chart into the view.
    void draw()
    {
        const bool pie = cb1->currentIndex() == 0;
        const Trade::RankChartData d =
            Trade::RankChart(m_rows, m_grouping, cb2->currentIndex(), pie);
        auto* chart = new QChart;
        chart->legend()->hide();
        if (pie) {
            auto* s = new QPieSeries(chart);
            // Half the plot area's height across: the largest slice pulled out
            // by 45% of the radius, with its label outside it, still fits, in
            // whatever direction it points (downwards when it is alone).
            s->setPieSize(0.5);
            // Small slices of a crowded pie stay unlabelled.
            const double minLabelled = d.values.size() > 12 ? 2.0 : 0.0;
            // With more than 12 slices, those under 2% lose their labels. For example, a 1.5%
            // slice of 13 is unlabelled, while every slice of 12 keeps its label.
            for (int i = 0; i < d.values.size(); ++i) {
                // The chart reads its labels as rich text: names go in as typed.
                QPieSlice* slice = s->append(
                    RichTextOf(d.labels[i]) + QStringLiteral(" %1%").arg(d.percents[i], 0, 'f', 1),
                    d.values[i]);
                slice->setLabelVisible(d.percents[i] >= minLabelled);
                // Only the slice at d.pulled is exploded. An index that matches no slice pulls
                // none.
                if (i == d.pulled) {
                    slice->setExploded(true);
                    slice->setExplodeDistanceFactor(0.45);
                }
            }
            chart->addSeries(s);
        } else {
            // The single bar set is named after the chosen basis. Its labels go in as rich text,
            // the same as the pie's.
            auto* set = new QBarSet(cb2->currentText());
            for (double x : d.values)
                *set << x;
            auto* s = new QBarSeries(chart);
            s->append(set);
            chart->addSeries(s);
            auto* x = new QBarCategoryAxis(chart);
            for (const QString& label : d.labels)
                x->append(RichTextOf(label));
            chart->addAxis(x, Qt::AlignBottom);
            s->attachAxis(x);
            auto* y = new QValueAxis(chart);
            chart->addAxis(y, Qt::AlignLeft);
            s->attachAxis(y);
        }
        // setChart comes before the delete, so the old chart is freed only after the view has let
        // go of it. On the first draw this frees whatever chart the view started with.
        QChart* old = dbtx->chart();
        dbtx->setChart(chart);
        delete old;
    }

    const DataSet& m_rows;
    int m_grouping;
};

// The settling lines of one bill.
class TFindOth_SFKListfrm : public QDialog
{
public:
    // Loads the bill's money lines once, at construction, by type code and number. Kind "get"
    // shows the Getsum column as receipts, and any other kind shows paysum as payments.
    TFindOth_SFKListfrm(const QString& kind, const QString& code, const QString& typeName,
                        const QString& number, QWidget* parent = nullptr)
        : QDialog(parent)
    {
        setObjectName(QStringLiteral("TFindOth_SFKListfrm"));
        setWindowTitle(S("收付款明细数据"));
        resize(640, 360);
        auto* v = new QVBoxLayout(this);
        auto* top = new QHBoxLayout;
        top->addWidget(new QLabel(S("单据编码："), this));
        billnum = new QLineEdit(number, this);
        billnum->setObjectName(QStringLiteral("billnum"));
        billnum->setReadOnly(true);
        top->addWidget(billnum);
        top->addWidget(new QLabel(S("单据类型："), this));
        typename_ = new QLineEdit(typeName, this);
        typename_->setObjectName(QStringLiteral("typename"));
        typename_->setReadOnly(true);
        top->addWidget(typename_);
        v->addLayout(top);
        ADOQuery1 = new DataSet(this);
        Trade::BillPayments(DmFrm->ADOConnMain, code, number, *ADOQuery1);
        DBGridEh1 = new DbGrid(this);
        DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
        const bool get = kind == QLatin1String("get");
        // A row-number column comes first, ahead of the table-driven columns.
        GridColumn rowNo;
        rowNo.RowNumber = true;
        rowNo.Width = 30;
        DBGridEh1->AddColumn(rowNo);
        const struct
        {
            QString field;
            QString title;
            int width;
            bool amount;
        } cols[] = {{QStringLiteral("billnum"), S("单据编号"), 150, false},
                    {QStringLiteral("billtype"), S("单据类型"), 80, false},
                    {get ? QStringLiteral("Getsum") : QStringLiteral("paysum"),
                     get ? S("收款金额") : S("付款金额"), 90, true},
                    {QStringLiteral("dates"), S("日期"), 130, false},
                    {QStringLiteral("Rem"), S("摘要"), 150, false}};
        for (const auto& c : cols) {
            GridColumn g;
            g.FieldName = c.field;
            g.Title = c.title;
            g.Width = c.width;
            // Only the amount column gets the two-decimal format and right alignment.
            if (c.amount) {
                g.DisplayFormat = QStringLiteral("#0.00");
                g.Alignment = Qt::AlignRight | Qt::AlignVCenter;
            }
            DBGridEh1->AddColumn(g);
        }
        DBGridEh1->SetDataSet(ADOQuery1);
        v->addWidget(DBGridEh1, 1);
        auto* bottom = new QHBoxLayout;
        bottom->addStretch();
        FlatSpeedButton1 = new QPushButton(S("查看原单"), this);
        FlatSpeedButton1->setObjectName(QStringLiteral("FlatSpeedButton1"));
        bottom->addWidget(FlatSpeedButton1);
        Btclose = new QPushButton(S("关闭"), this);
        Btclose->setObjectName(QStringLiteral("Btclose"));
        bottom->addWidget(Btclose);
        v->addLayout(bottom);
        OnClick(FlatSpeedButton1, this, [this] { openBill(); });
        connect(Btclose, &QPushButton::clicked, this, &QDialog::accept);
    }

    QLineEdit* billnum = nullptr;
    QLineEdit* typename_ = nullptr;
    DataSet* ADOQuery1 = nullptr;
    DbGrid* DBGridEh1 = nullptr;
    QPushButton* FlatSpeedButton1 = nullptr;
    QPushButton* Btclose = nullptr;

private:
    // With no current row, row 0 is used. Lines with an empty type code have no bill to open, and
    // the click does nothing for them.
    void openBill()
    {
        if (ADOQuery1->IsEmpty()) {
            ShowInfo(S("无数据"));
            return;
        }
        const int row = qMax(0, DBGridEh1->CurrentRecord());
        const QString code = ADOQuery1->Value(row, QStringLiteral("billtypenum")).toString();
        // A stored-value payment has no bill of its own.
        if (!code.trimmed().isEmpty())
            OpenBillByType(code.trimmed(),
                           ADOQuery1->Value(row, QStringLiteral("billnum")).toString().trimmed(),
                           false);
    }
};

// Trimmed text of a field in the current row, with row 0 when none is current.
QString rowText(TBaseMdifindGofrm* w, const char* field)
{
    return w->Adofind->Value(qMax(0, w->DBGridEh1->CurrentRecord()), QLatin1String(field))
        .toString()
        .trimmed();
}

} // namespace

// Runs the chart dialog modally over rows it does not own.
void ShowRankChart(const DataSet& rows, int grouping)
{
    TFindXS_OutPHBPhotofrm dlg(rows, grouping);
    ExecDialog(dlg);
}

// Runs the money-lines dialog modally for one bill.
void ShowBillPayments(const QString& kind, const QString& code, const QString& typeName,
                      const QString& billnum)
{
    TFindOth_SFKListfrm dlg(kind, code, typeName, billnum);
    ExecDialog(dlg);
}

// Adds the chart button to the ranking report and a money-lines button to the receipt and payment
// lists. Each needs an open, non-empty result to read its current row.
void RegisterTradeReportWindows()
{
    RegisterReportButton(QStringLiteral("xs_outphb"), QStringLiteral("BChart"),
                         [](TBaseMdifindGofrm* w) {
                             if (!w->Adofind->IsOpen() || w->Adofind->IsEmpty()) {
                                 ShowInfo(S("无数据可以显示！"));
                                 return;
                             }
                             // The grouping currently shown is passed on so RankChart reads the
                             // matching columns.
                             ShowRankChart(*w->Adofind, w->GroupingShown());
                         });
    for (const auto& [key, kind] : {std::pair{"xs_outsklist", "get"}, {"cg_cgfklist", "pay"}}) {
        // kind is copied into a QString that each lambda captures by value, so each button keeps
        // its own "get" or "pay".
        const QString k = QLatin1String(kind);
        RegisterReportButton(QLatin1String(key), QStringLiteral("BtList"),
                             [k](TBaseMdifindGofrm* w) {
                                 if (!w->Adofind->IsOpen() || w->Adofind->IsEmpty()) {
                                     ShowInfo(S("无单据信息，无法查询！"));
                                     return;
                                 }
                                 // The current row supplies the bill's type code, type caption and
                                 // number.
                                 ShowBillPayments(k, rowText(w, "billtypenum"),
                                                  rowText(w, "billtype"), rowText(w, "Billnum"));
                             });
    }
}
