/*
 * The query-condition dialog for a report, built from its ReportDef. It creates every base panel
 * plus the definition's lists, check boxes, pick boxes and quantity comparison, places the panels
 * the definition's filters name in that order, and hides the rest. Picker buttons and the key
 * filter keep hidden codes (CondKhnum, CondCknum, CondPicks and the like) paired with the visible
 * text. FormShow fills the defaults on first show from the server date, the user table and the
 * definition. GoFindChecks turns the widgets and codes into a ConditionSet and checks it with
 * CheckConditions; TReportCondfrm::onGoFind then accepts and opens the report window, and
 * ShowReportCond runs the dialog and returns its IsOk.
 */
#include "BaseModfindCond.h"
#include "SelectMember.h"

#include "BaseMdiFindGo.h"
#include "CategoryForms.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "FormEvents.h"
#include "GoodsForms.h"
#include "GysForms.h"
#include "Icons.h"
#include "KhForms.h"
#include "PlaceForms.h"
#include "ReportEngine.h"
#include "ReportFamilies.h"
#include "SysPub.h"
#include "YgForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleValidator>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Reports;

namespace {

// The fixed minimum width and right alignment line the captions up in one column, so the boxes
// start at the same x.
QLabel* caption(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setMinimumWidth(80);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Pick buttons take no focus, so Tab moves from box to box and skips the "..." buttons.
QToolButton* pickButton(QWidget* parent, const char* name, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(QStringLiteral("..."));
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Keys that still pass in boxes whose typing is otherwise blocked: the date boxes and the
// pick-only boxes.
bool isNavigation(int key)
{
    return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return ||
           key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Left ||
           key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down ||
           key == Qt::Key_Home || key == Qt::Key_End;
}

} // namespace

// def may be null. The dialog then falls back to its default name and caption, leaves ModKey unset
// and shows a fixed set of panels. The width is fixed at 455.
TBaseModfindcondfrm::TBaseModfindcondfrm(const ReportDef* def, QWidget* parent)
    : TBaseModfrm(parent), m_def(def)
{
    setObjectName(def && !def->dialogObjectName.isEmpty() ? def->dialogObjectName
                                                          : QStringLiteral("TBaseModfindcondfrm"));
    setWindowTitle(def && !def->dialogCaption.isEmpty() ? def->dialogCaption
                                                        : QStringLiteral("查询条件选择"));
    if (def)
        ModKey = def->key;
    setFixedWidth(455);
    buildPanels();
}

// In buildPanels `into` is the temporary holder, and panels are moved to their final place
// afterwards; the frame's parent is the dialog, so it survives the holder.
QFrame* TBaseModfindcondfrm::panel(const QString& name, QVBoxLayout* into)
{
    auto* f = new QFrame(this);
    f->setObjectName(name);
    auto* h = new QHBoxLayout(f);
    h->setContentsMargins(6, 1, 6, 1);
    into->addWidget(f);
    return f;
}

// Builds top to bottom: the date bar, a tab bar used as a heading, the filter panels, the bottom
// bar and the buttons. Which parts are visible is decided here from the definition's filters.
void TBaseModfindcondfrm::buildPanels()
{
    auto* v = new QVBoxLayout(this);
    v->setSpacing(2);

    dateBar = new QFrame(this);
    dateBar->setObjectName(QStringLiteral("PDate"));
    {
        auto* h = new QHBoxLayout(dateBar);
        h->setContentsMargins(6, 4, 6, 4);
        sdate = new QDateEdit(dateBar);
        sdate->setObjectName(QStringLiteral("sdate"));
        edate = new QDateEdit(dateBar);
        edate->setObjectName(QStringLiteral("edate"));
        // The event filter restricts the date boxes to digits and navigation keys.
        for (QDateEdit* d : {sdate, edate}) {
            d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            d->installEventFilter(this);
        }
        const QString sc = m_def && !m_def->sdateCaption.isEmpty() ? m_def->sdateCaption
                                                                   : QStringLiteral("日期范围：");
        const QString ec =
            m_def && !m_def->edateCaption.isEmpty() ? m_def->edateCaption : QStringLiteral("至：");
        h->addWidget(caption(dateBar, sc));
        // Year-and-month reports get spin boxes instead of date boxes; GoFindChecks computes the
        // dates from them.
        if (m_def && m_def->dateBar == DateBar::YearMonths) {
            // The year and its months; the dates stay hidden and follow them.
            auto spin = [&](const char* name, int lo, int hi, const QString& after) {
                auto* b = new QSpinBox(dateBar);
                b->setObjectName(QLatin1String(name));
                b->setRange(lo, hi);
                h->addWidget(b, 1);
                h->addWidget(new QLabel(after, dateBar));
                return b;
            };
            Years = spin("Years", 1900, 9999, QStringLiteral("年"));
            sYue = spin("sYue", 1, 12, QStringLiteral("月 至"));
            eYue = spin("eYue", 1, 12, QStringLiteral("月"));
            sdate->hide();
            edate->hide();
        } else {
            h->addWidget(sdate, 1);
            h->addWidget(new QLabel(ec, dateBar));
            h->addWidget(edate, 1);
        }
    }
    v->addWidget(dateBar);
    auto* tab = new QTabBar(this);
    tab->addTab(QStringLiteral("高级查询条件选择：为空时表示全部"));
    // The tab bar is only a heading, so it takes no focus and Tab does not stop on it.
    tab->setFocusPolicy(Qt::NoFocus);
    v->addWidget(tab);

    auto* panels = new QVBoxLayout;
    panels->setSpacing(1);
    v->addLayout(panels);
    // Every base panel exists; those the definition does not name stay
    // hidden and take no room.
    auto* holder = new QVBoxLayout;

    auto line = [this](QFrame* p, const char* name) {
        auto* e = new QLineEdit(p);
        e->setObjectName(QLatin1String(name));
        p->layout()->addWidget(e);
        return e;
    };
    auto radio = [](QFrame* p, const char* name, const char* text) {
        auto* r = new QRadioButton(QString::fromUtf8(text), p);
        r->setObjectName(QLatin1String(name));
        r->setFocusPolicy(Qt::NoFocus);
        p->layout()->addWidget(r);
        return r;
    };

    // Each base panel is recorded under its Box value in m_panels, so filters, listChange and the
    // null-definition case find it by kind.
    QFrame* p = panel(QStringLiteral("PBillnum"), holder);
    p->layout()->addWidget(caption(p, QStringLiteral("单号\\票号：")));
    billnum = line(p, "billnum");
    m_panels[Box::Billnum] = p;

    p = panel(QStringLiteral("Pkh"), holder);
    khCaption = caption(p, QStringLiteral("客    户："));
    p->layout()->addWidget(khCaption);
    kh = line(p, "kh");
    btkh = pickButton(p, "btkh", QStringLiteral("选择客户"));
    p->layout()->addWidget(btkh);
    rbkh = radio(p, "rbkh", "按客户名称");
    rbkhsort = radio(p, "rbkhsort", "按客户类别");
    m_panels[Box::Kh] = p;

    p = panel(QStringLiteral("PGys"), holder);
    gysCaption = caption(p, QStringLiteral("供 应 商："));
    p->layout()->addWidget(gysCaption);
    gys = line(p, "gys");
    btgys = pickButton(p, "btgys", QStringLiteral("选择供应商"));
    p->layout()->addWidget(btgys);
    rbgys = radio(p, "rbgys", "按供应商名称");
    rbgyssort = radio(p, "rbgyssort", "按供应商类别");
    m_panels[Box::Gys] = p;

    p = panel(QStringLiteral("PHy"), holder);
    hyCaption = caption(p, QStringLiteral("会员卡号："));
    p->layout()->addWidget(hyCaption);
    Hy = line(p, "Hy");
    hysel = pickButton(p, "hysel", QStringLiteral("选择会员"));
    p->layout()->addWidget(hysel);
    rbhycard = radio(p, "rbhycard", "按会员卡号");
    rbhysort = radio(p, "rbhysort", "按会员卡类型");
    m_panels[Box::Hy] = p;

    p = panel(QStringLiteral("PGoods"), holder);
    goodsCaption = caption(p, QStringLiteral("商品名称："));
    p->layout()->addWidget(goodsCaption);
    goods = line(p, "goods");
    btgoods = pickButton(p, "btgoods", QStringLiteral("选择商品"));
    p->layout()->addWidget(btgoods);
    rbgoods = radio(p, "rbgoods", "按商品名称");
    rbgoodssort = radio(p, "rbgoodssort", "按商品类别");
    m_panels[Box::Goods] = p;

    p = panel(QStringLiteral("PSpec"), holder);
    p->layout()->addWidget(caption(p, QStringLiteral("规格型号：")));
    spec = line(p, "spec");
    m_panels[Box::Spec] = p;

    p = panel(QStringLiteral("pbank"), holder);
    p->layout()->addWidget(caption(p, QStringLiteral("结算账户：")));
    bank = line(p, "bank");
    btbank = pickButton(p, "btbank", QStringLiteral("选择账户"));
    p->layout()->addWidget(btbank);
    m_panels[Box::Bank] = p;

    p = panel(QStringLiteral("PCk"), holder);
    ckCaption = caption(p, QStringLiteral("仓    库："));
    p->layout()->addWidget(ckCaption);
    ck = line(p, "ck");
    btck = pickButton(p, "btck", QStringLiteral("选择仓库"));
    p->layout()->addWidget(btck);
    m_panels[Box::Ck] = p;

    p = panel(QStringLiteral("PSh"), holder);
    p->layout()->addWidget(caption(p, QStringLiteral("审核状态：")));
    IsShSet = new QComboBox(p);
    IsShSet->setObjectName(QStringLiteral("IsShSet"));
    // The item order must stay 全部, 已审核, 未审核: GoFindChecks turns the index straight into a ShState.
    IsShSet->addItems({QStringLiteral("全部"), QStringLiteral("已审核"), QStringLiteral("未审核")});
    p->layout()->addWidget(IsShSet);
    m_panels[Box::Sh] = p;

    // The definition's lists: the first is Gtype of panel Ptype.
    const size_t nLists = m_def ? m_def->lists.size() : 1;
    // At least one list is always built; without a definition that one is an empty Gtype in Ptype.
    // Every list panel is recorded as "list<i>", which is how List filters and listChange find it.
    for (size_t i = 0; i < qMax<size_t>(nLists, 1); ++i) {
        const ListDef* ld = m_def && i < m_def->lists.size() ? &m_def->lists[i] : nullptr;
        const QString obj = ld && !ld->objectName.isEmpty()
                                ? ld->objectName
                                : (i == 0 ? QStringLiteral("Gtype") : QStringLiteral("billtype"));
        p = panel(i == 0 ? QStringLiteral("Ptype") : QStringLiteral("P") + obj, holder);
        p->layout()->addWidget(
            caption(p, ld && !ld->caption.isEmpty() ? ld->caption : QStringLiteral("类别：")));
        auto* cb = new QComboBox(p);
        cb->setObjectName(obj);
        p->layout()->addWidget(cb);
        lists.push_back(cb);
        m_namedPanels[QStringLiteral("list%1").arg(i)] = p;
        // Any list change lets the definition enable, disable or empty other panels.
        connect(cb, &QComboBox::currentIndexChanged, this, [this] { applyListChange(); });
    }

    // Check boxes, pick boxes and the quantity comparison of the definition.
    if (m_def) {
        for (const Filter& f : m_def->filters) {
            if (f.box == Box::Check) {
                p = panel(QStringLiteral("P") + f.name, holder);
                auto* c = new QCheckBox(f.caption, p);
                c->setObjectName(f.name);
                c->setChecked(f.defaultChecked);
                p->layout()->addWidget(c);
                checkBoxes[f.name] = c;
                m_namedPanels[f.name] = p;
            } else if (f.box == Box::Pick) {
                p = panel(QStringLiteral("P") + f.name, holder);
                p->layout()->addWidget(caption(p, f.caption));
                // Created with an empty name and named after the filter at once, so findChild and
                // listChange can reach it by that name.
                auto* e = line(p, "");
                e->setObjectName(f.name);
                e->installEventFilter(this);
                auto* b = pickButton(p, "", QStringLiteral("选择"));
                b->setObjectName(QStringLiteral("bt") + f.name);
                p->layout()->addWidget(b);
                pickBoxes[f.name] = e;
                m_namedPanels[f.name] = p;
                // The name and picker kind are copied into the lambda. CondPicks[name] is created
                // on the first pick, and the chosen code is written there.
                const QString name = f.name, kind = f.picker;
                OnClick(b, this,
                        [this, name, kind] { pickPlace(kind, pickBoxes[name], &CondPicks[name]); });
            } else if (f.box == Box::QuanCmp) {
                p = panel(QStringLiteral("PQuan"), holder);
                p->layout()->addWidget(
                    caption(p, f.caption.isEmpty() ? QStringLiteral("数量条件：") : f.caption));
                quanOp = new QComboBox(p);
                quanOp->setObjectName(QStringLiteral("Quantype"));
                // The empty first item means no comparison. The indexes of the other items are
                // cast to QuanOp in GoFindChecks, so their order must match that enum.
                quanOp->addItems({QString(), QStringLiteral(">"), QStringLiteral(">="),
                                  QStringLiteral("="), QStringLiteral("<="), QStringLiteral("<")});
                p->layout()->addWidget(quanOp);
                quanValue = line(p, "Quan");
                quanValue->setValidator(new QDoubleValidator(quanValue));
                m_panels[Box::QuanCmp] = p;
            }
        }
    }

    // The panels in the definition's order; the rest hidden.
    std::vector<QFrame*> shown;
    if (m_def) {
        // Filters not shown in the dialog are skipped. A panel named by more than one filter is
        // placed once, at its first position. A list whose definition sets dialogOnly is left out
        // of the shown panels.
        for (const Filter& f : m_def->filters) {
            if (!f.shownInDialog)
                continue;
            QFrame* fp = nullptr;
            if (f.box == Box::List) {
                const auto it = m_namedPanels.find(QStringLiteral("list%1").arg(f.list));
                if (it != m_namedPanels.end() && !(size_t(f.list) < m_def->lists.size() &&
                                                   m_def->lists[size_t(f.list)].dialogOnly))
                    fp = it->second;
            } else if (f.box == Box::Check || f.box == Box::Pick) {
                fp = m_namedPanels[f.name];
            } else if (m_panels.count(f.box)) {
                fp = m_panels[f.box];
            }
            if (fp && std::find(shown.begin(), shown.end(), fp) == shown.end())
                shown.push_back(fp);
            // Only the warehouse and goods captions can be renamed by a filter.
            if (!f.caption.isEmpty()) {
                if (f.box == Box::Ck)
                    ckCaption->setText(f.caption);
                else if (f.box == Box::Goods)
                    goodsCaption->setText(f.caption);
            }
        }
    } else {
        // Without a definition a fixed set of panels is shown in this order; the member, account
        // and list panels stay hidden.
        for (Box b : {Box::Billnum, Box::Kh, Box::Gys, Box::Goods, Box::Spec, Box::Ck, Box::Sh})
            shown.push_back(m_panels[b]);
    }
    for (QFrame* fp : shown)
        panels->addWidget(fp);
    // Every panel leaves the holder. Panels not shown are hidden and put after the shown ones, so
    // they keep their place in a layout but take no room. Only the layout items and the parentless
    // holder are deleted; the frames belong to the dialog.
    while (QLayoutItem* it = holder->takeAt(0)) {
        if (QWidget* w = it->widget()) {
            if (std::find(shown.begin(), shown.end(), w) == shown.end()) {
                w->hide();
                panels->addWidget(w);
            }
        }
        delete it;
    }
    delete holder;

    bottomBar = new QFrame(this);
    bottomBar->setObjectName(QStringLiteral("Pbottom"));
    {
        auto* g = new QGridLayout(bottomBar);
        g->setContentsMargins(6, 4, 6, 4);
        ygname = new QLineEdit(bottomBar);
        ygname->setObjectName(QStringLiteral("ygname"));
        Selyg = pickButton(bottomBar, "Selyg", QStringLiteral("选择业务员"));
        bmname = new QLineEdit(bottomBar);
        bmname->setObjectName(QStringLiteral("bmname"));
        SelBm = pickButton(bottomBar, "SelBm", QStringLiteral("选择部门"));
        czy = new QComboBox(bottomBar);
        czy->setObjectName(QStringLiteral("czy"));
        Entmen = new QComboBox(bottomBar);
        Entmen->setObjectName(QStringLiteral("Entmen"));
        g->addWidget(caption(bottomBar, QStringLiteral("业务员：")), 0, 0);
        g->addWidget(ygname, 0, 1);
        g->addWidget(Selyg, 0, 2);
        g->addWidget(caption(bottomBar, QStringLiteral("部  门：")), 0, 3);
        g->addWidget(bmname, 0, 4);
        g->addWidget(SelBm, 0, 5);
        g->addWidget(caption(bottomBar, QStringLiteral("操作员：")), 1, 0);
        g->addWidget(czy, 1, 1, 1, 2);
        g->addWidget(caption(bottomBar, QStringLiteral("审核人：")), 1, 3);
        g->addWidget(Entmen, 1, 4, 1, 2);
    }
    v->addWidget(bottomBar);
    // The salesperson, department, operator and checker row appears only when a filter uses one of
    // them, or when there is no definition.
    bool anyBottom = !m_def;
    if (m_def)
        for (const Filter& f : m_def->filters)
            anyBottom = anyBottom || f.box == Box::Yg || f.box == Box::Bm || f.box == Box::Czy ||
                        f.box == Box::Entmen;
    bottomBar->setVisible(anyBottom);
    // The date bar's visibility also decides whether dates are sent: GoFindChecks clears them when
    // the bar is hidden.
    bool dates = !m_def;
    if (m_def)
        for (const Filter& f : m_def->filters)
            dates = dates || f.box == Box::Dates;
    dateBar->setVisible(dates && !(m_def && m_def->dateBar == DateBar::Hidden));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    GoFind = new QPushButton(QStringLiteral("查询(&A)"), this);
    GoFind->setObjectName(QStringLiteral("GoFind"));
    // As the default button, GoFind is triggered by Enter in the boxes; the pick-box filter lets
    // Enter through for this reason.
    GoFind->setDefault(true);
    SetIcon(GoFind, QStringLiteral("system-search"));
    Btclose = new QPushButton(QStringLiteral("取消(&C)"), this);
    Btclose->setObjectName(QStringLiteral("Btclose"));
    SetIcon(Btclose, QStringLiteral("process-stop"));
    buttons->addWidget(GoFind);
    buttons->addSpacing(5);
    buttons->addWidget(Btclose);
    buttons->addSpacing(15);
    v->addLayout(buttons);

    // These boxes go through eventFilter: the place and person boxes become pick-only, and typing
    // in the customer, supplier and goods boxes drops a picked code.
    for (QLineEdit* e : {kh, gys, goods, Hy, ck, bank, ygname, bmname})
        e->installEventFilter(this);

    // Switching mode empties the box and clears the code of the mode being left. Name modes for
    // customer, supplier and goods stay editable; category modes and both member modes are
    // read-only, so they take picks only.
    connect(rbkh, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setDualMode(kh, false, khCaption, QStringLiteral("客    户："), &CondKhSortnum, false);
    });
    connect(rbkhsort, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setDualMode(kh, true, khCaption, QStringLiteral("客户类别："), &CondKhnum, true);
    });
    connect(rbgys, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setDualMode(gys, false, gysCaption, QStringLiteral("供 应 商："), &CondGysSortnum,
                        false);
    });
    connect(rbgyssort, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setDualMode(gys, true, gysCaption, QStringLiteral("供应商类别："), &CondGysnum, true);
    });
    connect(rbgoods, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setDualMode(goods, false, goodsCaption, QStringLiteral("商    品："), &CondGoodsSortnum,
                        false);
    });
    connect(rbgoodssort, &QRadioButton::toggled, this, [this](bool on) {
        // Typed text never counts in category mode: the box takes picks only.
        if (on)
            setDualMode(goods, true, goodsCaption, QStringLiteral("商品类别："), &CondGoodsnum,
                        true);
    });
    connect(rbhycard, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setDualMode(Hy, false, hyCaption, QStringLiteral("会员卡号："), &CondHySortnum, true);
    });
    // The member-type mode clears no code here, because card mode keeps no code of its own.
    connect(rbhysort, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setDualMode(Hy, true, hyCaption, QStringLiteral("会员类型："), nullptr, true);
    });

    OnClick(btkh, this, [this] { pickKh(); });
    OnClick(btgys, this, [this] { pickGys(); });
    OnClick(btgoods, this, [this] { pickGoods(); });
    OnClick(hysel, this, [this] { pickHy(); });
    OnClick(btck, this, [this] { pickPlace(QStringLiteral("ck"), ck, &CondCknum); });
    OnClick(btbank, this, [this] { pickPlace(QStringLiteral("bank"), bank, &CondBanknum); });
    OnClick(Selyg, this, [this] { pickPlace(QStringLiteral("yg"), ygname, &CondYgnum); });
    OnClick(SelBm, this, [this] { pickPlace(QStringLiteral("bm"), bmname, &CondBmnum); });
    OnClick(GoFind, this, [this] { GoFindClick(); });
    connect(Btclose, &QPushButton::clicked, this, &QDialog::reject);
}

void TBaseModfindcondfrm::showEvent(QShowEvent* e)
{
    TBaseModfrm::showEvent(e);
    // Defaults are filled only on the first show, so reopening keeps what the user set.
    if (!m_shown) {
        m_shown = true;
        RunAction([this] { FormShow(); });
    }
}

// The start is the first of the server month, or 1 January for StartOfYear and YearMonths
// definitions. In month 7 the spin boxes read month 1 to month 7 of the server year.
void TBaseModfindcondfrm::FormShow()
{
    const QDate today = QDate::fromString(GetServerDate(), QStringLiteral("yyyy-MM-dd"));
    QDate start(today.year(), today.month(), 1);
    if (m_def && (m_def->dateBar == DateBar::StartOfYear || m_def->dateBar == DateBar::YearMonths))
        start = QDate(today.year(), 1, 1);
    sdate->setDate(start);
    edate->setDate(today);
    if (Years) {
        Years->setValue(today.year());
        sYue->setValue(1);
        eYue->setValue(today.month());
    }
    // Both user combos start with an empty item; choosing it leaves the operator or checker
    // condition empty.
    czy->clear();
    Entmen->clear();
    czy->addItem(QString());
    Entmen->addItem(QString());
    QSqlQuery q = OpenSql(QStringLiteral("SELECT Username FROM Sys_Users ORDER BY Autoid"));
    while (q.next()) {
        czy->addItem(q.value(0).toString().trimmed());
        Entmen->addItem(q.value(0).toString().trimmed());
    }
    // Checking the name and card modes fires their toggled handlers, which empty the boxes and
    // stale category codes.
    rbkh->setChecked(true);
    rbgys->setChecked(true);
    rbgoods->setChecked(true);
    rbhycard->setChecked(true);
    if (m_def) {
        for (size_t i = 0; i < m_def->lists.size() && i < lists.size(); ++i) {
            QComboBox* cb = lists[i];
            // Signals are blocked while a list is filled, so applyListChange runs once, below,
            // after all lists and the checking state are set.
            const QSignalBlocker block(cb);
            cb->clear();
            for (const ListItem& it : m_def->lists[i].items)
                cb->addItem(it.text);
            cb->setCurrentIndex(m_def->lists[i].defaultIndex);
        }
        IsShSet->setCurrentIndex(m_def->defaultSh);
        applyListChange();
    }
}

// The second parameter is unused; the mode is told by which radio button is checked.
void TBaseModfindcondfrm::setDualMode(QLineEdit* box, bool, QLabel* cap, const QString& text,
                                      QString* clearedCode, bool readOnly)
{
    box->setReadOnly(readOnly);
    box->clear();
    if (clearedCode)
        clearedCode->clear();
    cap->setText(text);
}

// Gives the definition only the lists' current values and applies the panel states it returns.
// Check and pick panels are found by name and the others by Box; a state naming no panel is
// skipped. An emptied panel loses its text and the matching hidden codes, so no stale code is
// sent.
void TBaseModfindcondfrm::applyListChange()
{
    if (!m_def || !m_def->listChange)
        return;
    ConditionSet c;
    for (size_t i = 0; i < lists.size(); ++i)
        c.SetList(i, lists[i]->currentIndex(), lists[i]->currentText());
    for (const PanelState& ps : m_def->listChange(c)) {
        QFrame* p = ps.box == Box::Check || ps.box == Box::Pick
                        ? m_namedPanels[ps.name]
                        : (m_panels.count(ps.box) ? m_panels[ps.box] : nullptr);
        if (!p)
            continue;
        p->setEnabled(ps.enabled);
        if (ps.emptied) {
            for (QLineEdit* e : p->findChildren<QLineEdit*>())
                e->clear();
            if (ps.box == Box::Kh)
                CondKhnum.clear(), CondKhSortnum.clear();
            else if (ps.box == Box::Gys)
                CondGysnum.clear(), CondGysSortnum.clear();
            else if (ps.box == Box::Goods)
                CondGoodsnum.clear(), CondGoodsSortnum.clear();
            else if (ps.box == Box::Ck)
                CondCknum.clear();
            else if (ps.box == Box::Bank)
                CondBanknum.clear();
            else if (ps.box == Box::Pick)
                CondPicks[ps.name].clear();
        }
    }
}

// An empty code means the picker was cancelled, and the box and codes stay as they were. With
// onePartner set, picking a customer drops any supplier condition; pickGys does the reverse.
void TBaseModfindcondfrm::pickKh()
{
    QString name, code;
    if (rbkhsort->isChecked()) {
        SelectSort(QStringLiteral("KH"), name, code);
        if (code.isEmpty())
            return;
        CondKhSortnum = code;
        kh->setText(name.trimmed());
    } else {
        SelectKh(0, name, code);
        if (code.isEmpty())
            return;
        CondKhnum = code;
        kh->setText(name);
    }
    if (m_def && m_def->onePartner) {
        gys->clear();
        CondGysnum.clear();
        CondGysSortnum.clear();
    }
    // The box gets focus with its text selected, so typing replaces the picked name; the key
    // filter then drops the code.
    kh->setFocus();
    kh->selectAll();
}

void TBaseModfindcondfrm::pickGys()
{
    QString name, code;
    if (rbgyssort->isChecked()) {
        SelectSort(QStringLiteral("GYS"), name, code);
        if (code.isEmpty())
            return;
        CondGysSortnum = code;
        gys->setText(name.trimmed());
    } else {
        SelectGys(0, name, code);
        if (code.isEmpty())
            return;
        CondGysnum = code;
        gys->setText(name);
    }
    if (m_def && m_def->onePartner) {
        kh->clear();
        CondKhnum.clear();
        CondKhSortnum.clear();
    }
    gys->setFocus();
    gys->selectAll();
}

void TBaseModfindcondfrm::pickGoods()
{
    QString name, code;
    if (rbgoodssort->isChecked()) {
        SelectSort(QStringLiteral("GS"), name, code);
        if (code.isEmpty())
            return;
        CondGoodsSortnum = code;
        goods->setText(name.trimmed());
    } else {
        SelectGoods(QString(), 0, 0, name, code);
        if (code.isEmpty())
            return;
        CondGoodsnum = code;
        goods->setText(name);
    }
    goods->setFocus();
    goods->selectAll();
}

void TBaseModfindcondfrm::pickHy()
{
    // Card mode takes the card number chosen in the member picker; the
    // card-type mode picks from the card types.
    if (!rbhysort->isChecked()) {
        // The card number itself becomes the text; no code is stored, so GoFindChecks matches the
        // member by text.
        QString name, card;
        SelectMember(0, name, card);
        if (card.isEmpty())
            return;
        Hy->setText(card);
        Hy->setFocus();
        return;
    }
    QString name, code;
    SelectSort(QStringLiteral("HY"), name, code);
    if (code.isEmpty())
        return;
    CondHySortnum = code;
    Hy->setText(name);
}

// Each kind opens its picker and then looks up the display name by code in its table. An unknown
// kind or a cancelled pick changes nothing. If the code is not found, the box is emptied but the
// code is kept. The code is passed as a bound parameter; only the table and column names are
// pasted into the SQL.
void TBaseModfindcondfrm::pickPlace(const QString& kind, QLineEdit* box, QString* code)
{
    QString picked;
    QString table, codeCol, nameCol;
    if (kind == QLatin1String("ck")) {
        picked = SelectCk(objectName());
        table = QStringLiteral("Z_Ck"), codeCol = QStringLiteral("cknum"),
        nameCol = QStringLiteral("ckname");
    } else if (kind == QLatin1String("bank")) {
        picked = SelectBank(objectName());
        table = QStringLiteral("Z_Bank"), codeCol = QStringLiteral("banknum"),
        nameCol = QStringLiteral("bankname");
    } else if (kind == QLatin1String("yg")) {
        SelectYg(0, objectName(), picked);
        table = QStringLiteral("Z_Yg"), codeCol = QStringLiteral("ygnum"),
        nameCol = QStringLiteral("ygname");
    } else if (kind == QLatin1String("bm")) {
        picked = SelectBm(objectName());
        table = QStringLiteral("Z_Bm"), codeCol = QStringLiteral("bmnum"),
        nameCol = QStringLiteral("bmname");
    } else if (kind == QLatin1String("fare")) {
        picked = SelectFareItem(objectName());
        // The fare item's id is cast to text, so it compares with the picked code string.
        table = QStringLiteral("Z_Fare"), codeCol = QStringLiteral("CAST(Autoid AS TEXT)"),
        nameCol = QStringLiteral("Farename");
    }
    if (picked.isEmpty() || table.isEmpty())
        return;
    *code = picked;
    QSqlQuery q = OpenSql(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(nameCol, table, codeCol), {picked});
    box->setText(q.next() ? q.value(0).toString().trimmed() : QString());
    box->setFocus();
    box->selectAll();
}

bool TBaseModfindcondfrm::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return TBaseModfrm::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    // In the date boxes Backspace is swallowed, and any printable non-digit is dropped unless it
    // is a navigation key: typing "a" is ignored, while "5" passes.
    if (watched == sdate || watched == edate) {
        // A date is overtyped digit by digit.
        if (k->key() == Qt::Key_Backspace)
            return true;
        const QString t = k->text();
        return !t.isEmpty() && !t.at(0).isDigit() && !isNavigation(k->key());
    }
    // Boxes that take picks only: Backspace empties them, nothing is typed.
    QString* pickCode = nullptr;
    if (watched == ck)
        pickCode = &CondCknum;
    else if (watched == bank)
        pickCode = &CondBanknum;
    else if (watched == ygname)
        pickCode = &CondYgnum;
    else if (watched == bmname)
        pickCode = &CondBmnum;
    for (auto& [name, box] : pickBoxes)
        if (watched == box)
            pickCode = &CondPicks[name];
    // Navigation keys go through to normal handling. Backspace empties the box and its code
    // together. Every other key, Delete included, is swallowed.
    if (pickCode) {
        if (isNavigation(k->key()))
            return false;
        if (k->key() == Qt::Key_Backspace) {
            static_cast<QLineEdit*>(watched)->clear();
            pickCode->clear();
        }
        return true;
    }
    // A typed character drops a picked code: the name as typed is matched.
    if (!k->text().isEmpty() || k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete) {
        if (watched == kh)
            CondKhnum.clear(), CondKhSortnum.clear();
        else if (watched == gys)
            CondGysnum.clear(), CondGysSortnum.clear();
        else if (watched == goods)
            CondGoodsnum.clear(), CondGoodsSortnum.clear();
    }
    return TBaseModfrm::eventFilter(watched, e);
}

// Returns false, leaving the dialog open, when the date range is reversed or the definition
// refuses the conditions. Otherwise m_cond holds the new ConditionSet.
bool TBaseModfindcondfrm::GoFindChecks()
{
    // A span of months becomes its first and last day; a start month after
    // the end month is not refused and gives no rows.
    if (Years) {
        sdate->setDate(QDate(Years->value(), sYue->value(), 1));
        edate->setDate(QDate(Years->value(), eYue->value(), 1).addMonths(1).addDays(-1));
    }
    // Only plain date bars check the order; a reversed range is reported and the start is set to
    // the end.
    if (!Years && edate->date() < sdate->date()) {
        ShowInfo(QStringLiteral("起始日期不能大于结束日期！"));
        sdate->setDate(edate->date());
        sdate->setFocus();
        return false;
    }
    ConditionSet c;
    c.sdate = sdate->date();
    c.edate = edate->date();
    // A hidden date bar sends null dates, so the result window then clears its date label.
    if (!dateBar->isVisible())
        c.sdate = c.edate = QDate();
    c.billnum = billnum->text().trimmed();
    // Keeps the code of the active mode and clears the other. An empty box also clears the active
    // code. In name mode, with CondKhnum set from a pick and the box showing that name, the code
    // goes out; after the box is emptied the code is cleared and nothing is sent.
    auto dual = [](QLineEdit* box, bool sortMode, QString& code, QString& sortCode) {
        DualBox b;
        b.sortMode = sortMode;
        b.text = box->text().trimmed();
        if (sortMode) {
            code.clear();
            if (b.text.isEmpty())
                sortCode.clear();
            b.code = sortCode;
        } else {
            sortCode.clear();
            if (b.text.isEmpty())
                code.clear();
            b.code = code;
        }
        return b;
    };
    c.kh = dual(kh, rbkhsort->isChecked(), CondKhnum, CondKhSortnum);
    c.gys = dual(gys, rbgyssort->isChecked(), CondGysnum, CondGysSortnum);
    c.goods = dual(goods, rbgoodssort->isChecked(), CondGoodsnum, CondGoodsSortnum);
    if (rbhysort->isChecked() && Hy->text().trimmed().isEmpty())
        CondHySortnum.clear();
    c.hy.sortMode = rbhysort->isChecked();
    c.hy.code = CondHySortnum;
    c.hy.text = Hy->text().trimmed();
    c.spec = spec->text().trimmed();
    // An emptied pick box also clears its stored code, so a code is never sent with no name behind
    // it.
    auto pick = [](QLineEdit* box, QString& code) {
        if (box->text().trimmed().isEmpty())
            code.clear();
        return PickBox{code, box->text().trimmed()};
    };
    c.ck = pick(ck, CondCknum);
    c.bank = pick(bank, CondBanknum);
    c.yg = pick(ygname, CondYgnum);
    c.bm = pick(bmname, CondBmnum);
    // qBound keeps the index inside the three ShState values, so an index of -1 becomes 0 (全部).
    c.sh = ShState(qBound(0, IsShSet->currentIndex(), 2));
    c.czy = czy->currentText().trimmed();
    c.entmen = Entmen->currentText().trimmed();
    for (size_t i = 0; i < lists.size(); ++i)
        c.SetList(i, qMax(0, lists[i]->currentIndex()), lists[i]->currentText());
    for (const auto& [name, box] : checkBoxes)
        c.checks[name] = box->isChecked();
    for (const auto& [name, box] : pickBoxes)
        c.picks[name] = pick(box, CondPicks[name]);
    // A comparison is sent only when an operator is chosen and a value is typed; the validator
    // keeps the value numeric.
    if (quanOp && quanOp->currentIndex() > 0 && !quanValue->text().trimmed().isEmpty()) {
        c.quan.op = QuanOp(quanOp->currentIndex());
        c.quan.value = quanValue->text().toDouble();
    }
    m_cond = c;
    // The definition's own rule check runs against the database; a refusal shows its text and
    // keeps the dialog open. Without a definition nothing is checked.
    if (m_def) {
        try {
            CheckConditions(DmFrm->ADOConnMain, *m_def, m_cond);
        } catch (const ReportRefused& r) {
            ShowInfo(r.text);
            return false;
        }
    }
    return true;
}

void TBaseModfindcondfrm::GoFindClick()
{
    if (!GoFindChecks())
        return;
    onGoFind();
}

TReportCondfrm::TReportCondfrm(const ReportDef* def, QWidget* parent)
    : TBaseModfindcondfrm(def, parent)
{
}

// IsOk is set and the dialog accepted before the report window opens, so ShowReportCond returns 1
// to BfindClick, whose window may already have rerun through OpenReportList.
void TReportCondfrm::onGoFind()
{
    IsOk = 1;
    accept();
    OpenReportList(m_def->key, Conditions());
}

// Returns 0 for an unknown key or a cancelled dialog, and 1 after a successful query. The dialog
// lives on the stack for the duration of the modal run.
int ShowReportCond(const QString& key, const QString& callerName)
{
    RegisterAllReports();
    const ReportDef* def = FindReport(key);
    if (!def)
        return 0;
    TReportCondfrm dlg(def);
    dlg.CallFrom = callerName;
    dlg.IsOk = 0;
    ExecDialog(dlg);
    return dlg.IsOk;
}
