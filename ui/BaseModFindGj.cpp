/*
 * Builds the shared advanced-search dialog. A tab page stacks four panels: the business date
 * range, two empty panels that derived searches fill, and the entry-date range with the operator
 * and the approver. Below it sits a bar with the search, cancel and clear buttons. On the first
 * show FormShow fills the business range with the current month so far and loads the operator
 * list, and every resize anchors the search and cancel buttons to the right edge again. An event
 * filter on the four date boxes lets only digits and keys without printable text through, and "查询"
 * hands over to the derived onSearch.
 */
#include "BaseModFindGj.h"

#include "DataSet.h"
#include "Dialogs.h"
#include "Dm.h"
#include "FormEvents.h"
#include "Icons.h"
#include "SqlDialect.h"

#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// A masked box of fixed width for one year-month-day date; the four date boxes sdate, edate,
// sindate and eindate are all made here, so they share mask and width.
QLineEdit* dateBox(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    // Digits only; an empty box shows the bare mask.
    e->setInputMask(QStringLiteral("9999-99-99; "));
    e->setFixedWidth(90);
    return e;
}
} // namespace

// The panels are created first and added to the page's vertical layout last, so each can get its
// own grid layout in between; moreFieldsPanel takes the spare height (stretch 1).
TBaseModFindGjfrm::TBaseModFindGjfrm(QWidget* parent) : TBaseModfrm(parent)
{
    resize(476, 392);
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("PageControl1"));
    auto* page = new QWidget;
    tabs->addTab(page, QStringLiteral("查询条件"));
    auto panel = [page](const char* name) {
        auto* f = new QFrame(page);
        f->setObjectName(QLatin1String(name));
        return f;
    };
    dateRangePanel = panel("p1");
    fieldsPanel = panel("p2");
    moreFieldsPanel = panel("p3");
    entryPanel = panel("p4");

    sdate = dateBox(dateRangePanel, "sdate");
    edate = dateBox(dateRangePanel, "edate");
    auto* g1 = new QGridLayout(dateRangePanel);
    g1->addWidget(new QLabel(QStringLiteral("日期范围："), dateRangePanel), 0, 0);
    g1->addWidget(sdate, 0, 1);
    g1->addWidget(new QLabel(QStringLiteral("至"), dateRangePanel), 0, 2);
    g1->addWidget(edate, 0, 3);
    // Column 4 takes all extra width, which keeps the date boxes and their labels packed at the
    // left of the panel.
    g1->setColumnStretch(4, 1);

    sindate = dateBox(entryPanel, "sindate");
    eindate = dateBox(entryPanel, "eindate");
    czy = new QComboBox(entryPanel);
    czy->setObjectName(QStringLiteral("czy"));
    entmen = new QLineEdit(entryPanel);
    entmen->setObjectName(QStringLiteral("entmen"));
    Selentmen = new QPushButton(QStringLiteral("…"), entryPanel);
    Selentmen->setObjectName(QStringLiteral("Selentmen"));
    Selentmen->setAutoDefault(false);
    Selentmen->setFixedWidth(24);
    auto* g4 = new QGridLayout(entryPanel);
    g4->addWidget(new QLabel(QStringLiteral("录入日期："), entryPanel), 0, 0);
    g4->addWidget(sindate, 0, 1);
    g4->addWidget(new QLabel(QStringLiteral("至"), entryPanel), 0, 2);
    g4->addWidget(eindate, 0, 3);
    g4->addWidget(new QLabel(QStringLiteral("操 作 员："), entryPanel), 1, 0);
    g4->addWidget(czy, 1, 1);
    g4->addWidget(new QLabel(QStringLiteral("批准人："), entryPanel), 1, 2);
    auto* ent = new QHBoxLayout;
    ent->addWidget(entmen);
    ent->addWidget(Selentmen);
    g4->addLayout(ent, 1, 3);
    g4->setColumnStretch(4, 1);

    auto* pv = new QVBoxLayout(page);
    pv->addWidget(dateRangePanel);
    pv->addWidget(fieldsPanel);
    pv->addWidget(moreFieldsPanel, 1);
    pv->addWidget(entryPanel);

    buttonBar = new QFrame(this);
    buttonBar->setObjectName(QStringLiteral("Panel2"));
    buttonBar->setFixedHeight(40);
    buttonBar->setFrameShape(QFrame::StyledPanel);
    // The buttons are placed by hand, not by a layout: each is 75 by 25 at y 8, and its x is set
    // later by FormResize (search and cancel) or fixed at 10 (clear).
    auto button = [this](const char* name, const char* text, const char* icon) {
        auto* b = new QPushButton(QString::fromUtf8(text), buttonBar);
        b->setObjectName(QLatin1String(name));
        SetIcon(b, QLatin1String(icon));
        b->setAutoDefault(false);
        b->resize(75, 25);
        b->move(b->x(), 8);
        return b;
    };
    Btent = button("Btent", "查询", "system-search");
    Btclose = button("Btclose", "取消", "process-stop");
    btclear = button("btclear", "清空条件", "edit-clear");
    btclear->move(10, 8);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 0);
    v->addWidget(tabs, 1);
    v->addWidget(buttonBar);
    ADOFind = new DataSet(this);

    // From here on the filter sees every key pressed in the four date boxes; see eventFilter.
    for (QLineEdit* e : {sdate, edate, sindate, eindate})
        e->installEventFilter(this);
    OnClick(Btent, this, [this] { BtentClick(); });
    OnClick(Btclose, this, [this] { BtcloseClick(); });
    OnClick(btclear, this, [this] { btclearClick(); });
    OnClick(Selentmen, this, [this] { SelentmenClick(); });
    // The entry-date range starts empty, unlike the business range, which FormShow fills.
    sindate->setText(QString());
    eindate->setText(QString());
}

void TBaseModFindGjfrm::resetDates()
{
    // The business range defaults to the first day of the current month through today, both
    // written in the masked year-month-day form.
    const QDate today = QDate::currentDate();
    sdate->setText(today.toString(QStringLiteral("yyyy-MM-01")));
    edate->setText(today.toString(QStringLiteral("yyyy-MM-dd")));
}

void TBaseModFindGjfrm::FormShow()
{
    resetDates();
    // The operator list is rebuilt on each call: an empty first item, then every user name from
    // Sys_Users in Autoid order, trimmed of padding.
    czy->clear();
    czy->addItem(QString());
    QSqlQuery q = OpenSql(QStringLiteral("SELECT Username FROM Sys_Users ORDER BY Autoid"));
    while (q.next())
        czy->addItem(q.value(0).toString().trimmed());
    FormResize();
}

void TBaseModFindGjfrm::showEvent(QShowEvent* e)
{
    TBaseModfrm::showEvent(e);
    // m_shown limits FormShow to the first show, so a search that is hidden and shown again keeps
    // the conditions already entered.
    if (!m_shown) {
        m_shown = true;
        RunAction([this] { FormShow(); });
    }
}

void TBaseModFindGjfrm::FormResize()
{
    // Anchors both buttons to the bar's right edge: cancel 90 px in, search 80 px left of it,
    // leaving a 5-px gap between the 75-px buttons. In a bar 468 px wide (476 less the 4-px side
    // margins) they land at x 378 and 298.
    const int w = buttonBar->width();
    Btclose->move(w - 90, Btclose->y());
    Btent->move(w - 170, Btent->y());
}

void TBaseModFindGjfrm::resizeEvent(QResizeEvent* e)
{
    TBaseModfrm::resizeEvent(e);
    // The layout is activated first, so buttonBar already has the new width when FormResize reads
    // it.
    if (layout())
        layout()->activate();
    FormResize();
}

bool TBaseModFindGjfrm::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        auto* box = qobject_cast<QLineEdit*>(watched);
        // Only the four date boxes are filtered; keys in any other watched object go to the base
        // filter.
        if (box && (box == sdate || box == edate || box == sindate || box == eindate)) {
            if (k->key() == Qt::Key_Backspace) {
                // The business range always holds a date; an entry date is
                // either whole or empty.
                if (box == sindate || box == eindate)
                    box->clear();
                // Backspace never reaches the box: in the business range it does nothing, and in
                // the entry range it empties the whole box at once.
                return true;
            }
            const QString t = k->text();
            // A printable character that is not a digit is swallowed. Keys without text or with a
            // control character (arrows, Delete, Tab) pass on to the box.
            if (!t.isEmpty() && t.at(0).isPrint() && !t.at(0).isDigit())
                return true;
        }
    }
    return TBaseModfrm::eventFilter(watched, e);
}

void TBaseModFindGjfrm::BtentClick()
{
    onSearch();
}

void TBaseModFindGjfrm::btclearClick()
{
    // Clears every line edit of the window, including those that derived searches put in their
    // panels. It skips the business range and the edit boxes inside combo boxes, whose text
    // follows the combo's index.
    for (QLineEdit* e : findChildren<QLineEdit*>()) {
        if (e == sdate || e == edate || qobject_cast<QComboBox*>(e->parentWidget()))
            continue;
        e->clear();
    }
    // Every combo box, the operator list too, is first set to no selection.
    for (QComboBox* c : findChildren<QComboBox*>())
        c->setCurrentIndex(-1);
    // The defaults then come back: the business range goes to this month, the operator to the
    // empty first item when the list is filled, and the entry dates to empty.
    resetDates();
    if (czy->count() > 0)
        czy->setCurrentIndex(0);
    sindate->clear();
    eindate->clear();
}

void TBaseModFindGjfrm::BtcloseClick()
{
    close();
}

void TBaseModFindGjfrm::SelentmenClick()
{
    // ParaText is read as an employee code; with no code, or no Z_yg table, the approver box is
    // left as it is.
    const QString code = ParaText.trimmed();
    if (code.isEmpty() || !Dialect::TableExists(DmFrm->ADOConnMain, QStringLiteral("Z_yg")))
        return;
    // The code goes in as a bound parameter, not spliced into the SQL text.
    const QVariant name = ScalarOn(
        DmFrm->ADOConnMain, QStringLiteral("SELECT ygname FROM Z_yg WHERE ygnum = ?"), {code});
    // Only a valid result replaces the approver's name; otherwise entmen keeps its text.
    if (name.isValid())
        entmen->setText(name.toString().trimmed());
}
