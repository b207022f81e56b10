// The status line and the title row of the lists, as a clerk meets them
// after the rows change, after a click on a category and after a resize:
// the count at the right edge stays whole, a long category or warehouse
// name and a long key hint are shortened with "…" and their whole text is
// the tooltip, and the parts of the title row stay apart.
#include "BillShop.h"
#include "Clerk.h"
#include "DataSet.h"
#include "Dm.h"
#include "Engine.h"
#include "GoodsForms.h"
#include "GridDesignsAll.h"
#include "PubState.h"
#include "QcGoodsForms.h"
#include "ScriptedUi.h"
#include "TestDb.h"
#include "Watchdog.h"
#include "YgForms.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>
#include <functional>
#include <memory>

namespace {

// A name of exactly `length` characters, `word` repeated.
QString nameOf(const QString& word, int length)
{
    QString s;
    while (s.size() < length)
        s += word;
    return s.left(length);
}

const QString kCategory16 = QStringLiteral("办公文具及打印耗材用品（含纸张）");
const QString kCategory60 = nameOf(QStringLiteral("进口食品饮料及日用百货类"), 60);
const QString kDepartment60 = nameOf(QStringLiteral("华南区域市场营销推广部"), 60);
const QString kWarehouse19 = QStringLiteral("上海浦东新区外高桥保税区第三号中心仓库");
const QString kWarehouse60 = nameOf(QStringLiteral("门市仓库华东长江分部"), 60);

// The pixels a label's drawn text covers, from its side of the label.
QPair<int, int> drawnSpan(const QLabel* label)
{
    const int w = label->fontMetrics().horizontalAdvance(Clerk::ShownText(label));
    const QRect r = label->geometry();
    if (label->alignment() & Qt::AlignRight)
        return {r.right() + 1 - w, r.right() + 1};
    return {r.x(), r.x() + w};
}

// A list as the test opens it: the window, and the count its line ends in
// for the rows it shows now.
struct ListUnderTest
{
    TbaseMdizlfrm* window = nullptr;
    std::function<QString(int rows)> count;
};

} // namespace

class TestCountLines : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> db;
    std::unique_ptr<ScriptedUi> ui;

    QSqlDatabase main() const { return db->dm->ADOConnMain; }
    void exec(const QString& sql, const Binds& binds = {})
    {
        QVERIFY2(ExecSqlOn(main(), sql, binds), qPrintable(sql));
    }

    static ListUnderTest open(const QString& list)
    {
        if (list == QStringLiteral("商品资料"))
            return {OpenGoodsList(),
                    [](int n) { return QStringLiteral("：共 %1 条商品资料").arg(n); }};
        if (list == QStringLiteral("商品价格资料"))
            return {OpenGoodsPriceList(), [](int n) { return QStringLiteral("共 %1 条").arg(n); }};
        if (list == QStringLiteral("客户协议价格表")) {
            TZ_GoodsPriceXYfrm* f = OpenKhPriceList();
            f->SetCustomer(QStringLiteral("KH1"), QStringLiteral("乙客户"));
            return {f, [](int n) { return QStringLiteral("共 %1 条").arg(n); }};
        }
        if (list == QStringLiteral("员工资料"))
            return {OpenYgList(), [](int n) { return QStringLiteral("共： %1 名员工").arg(n); }};
        if (list == QStringLiteral("期初库存"))
            return {OpenQcGoods(QStringLiteral("test")),
                    [](int n) { return QStringLiteral("：共有期初数据%1条").arg(n); }};
        return {};
    }

    // One step of the clerk: a width resizes the window, any other text is
    // the category, department or warehouse clicked in the tree.
    static void step(TbaseMdizlfrm* w, const QString& what)
    {
        bool isWidth = false;
        const int width = what.toInt(&isWidth);
        if (isWidth) {
            w->resize(width, w->height());
            QTRY_COMPARE(w->statusBar->width(), w->width());
            return;
        }
        const QList<QTreeWidgetItem*> items =
            w->categoryTree->findItems(what, Qt::MatchExactly | Qt::MatchRecursive);
        QVERIFY2(!items.isEmpty(), qPrintable(what));
        w->categoryTree->scrollToItem(items.first());
        const QRect r = w->categoryTree->visualItemRect(items.first());
        QTest::mouseClick(w->categoryTree->viewport(), Qt::LeftButton, {},
                          QPoint(r.x() + 8, r.center().y()));
        QTRY_COMPARE(w->categoryTree->currentItem(), items.first());
    }

    // The line as the clerk sees it: the count whole at the right edge, the
    // key hint drawn apart from it, and a text shown shortened has its
    // whole as its tooltip.
    static QString countLineFault(const ListUnderTest& l)
    {
        TbaseMdizlfrm* w = l.window;
        QLabel* line = w->statusText;
        QLabel* hint = w->keyHint;
        const QString drawn = Clerk::ShownText(line);
        const QString count = l.count(w->ADOQuery1->RecordCount());
        const auto at = QStringLiteral(" at %1 px: ").arg(w->width());
        if (line->geometry().right() + 1 != w->statusBar->width() - 15)
            return QStringLiteral("the count line ends %1 px short of the right edge")
                       .arg(w->statusBar->width() - 15 - line->geometry().right() - 1) +
                   at + drawn;
        if (!drawn.endsWith(count))
            return QStringLiteral("the count line reads \"%1\", its count is \"%2\"")
                       .arg(drawn, count) +
                   at;
        const QPair<int, int> lineSpan = drawnSpan(line);
        if (lineSpan.first < line->x())
            return QStringLiteral("\"%1\" is drawn past its label's left edge").arg(drawn) + at;
        if (!hint->isHidden() && !hint->text().isEmpty()) {
            const QPair<int, int> hintSpan = drawnSpan(hint);
            if (hintSpan.second > hint->geometry().right() + 1 || hintSpan.second >= lineSpan.first)
                return QStringLiteral("\"%1\" ends at %2, \"%3\" starts at %4")
                           .arg(Clerk::ShownText(hint))
                           .arg(hintSpan.second)
                           .arg(drawn)
                           .arg(lineSpan.first) +
                       at;
        }
        // A line is shortened only where the bar has no more room for it.
        const int roomStart =
            hint->isHidden() || hint->text().isEmpty() ? 15 : hint->geometry().right() + 1 + 12;
        if (drawn != line->text() && line->x() > roomStart)
            return QStringLiteral("\"%1\" is shortened with %2 px free left of it")
                       .arg(drawn)
                       .arg(line->x() - roomStart) +
                   at;
        for (QLabel* l2 : {line, hint}) {
            if (l2->isHidden())
                continue;
            const QString shown = Clerk::ShownText(l2);
            const QString tip = Clerk::ShownToolTip(l2);
            QToolTip::hideText();
            if (shown != l2->text() && tip != l2->text())
                return QStringLiteral("\"%1\" is shown shortened with the tooltip \"%2\"")
                           .arg(shown, tip) +
                       at;
        }
        return {};
    }

    // The parts of the title row drawn apart from each other and inside it.
    static QString titleRowFault(TbaseMdizlfrm* w)
    {
        QList<QPair<QString, QPair<int, int>>> parts;
        for (QWidget* c : w->titlePanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (c->isHidden())
                continue;
            const auto* label = qobject_cast<const QLabel*>(c);
            const QString name = label ? label->text() : c->objectName();
            parts.append(
                {name,
                 label ? QPair<int, int>{c->x(), c->x() + label->fontMetrics().horizontalAdvance(
                                                              label->text())}
                       : QPair<int, int>{c->x(), c->x() + c->width()}});
        }
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const auto& [a, spanA] = parts.at(i);
            if (spanA.first < 0 || spanA.second > w->titlePanel->width())
                return QStringLiteral("\"%1\" (%2–%3) runs out of the title row, %4 px wide")
                    .arg(a)
                    .arg(spanA.first)
                    .arg(spanA.second)
                    .arg(w->titlePanel->width());
            for (qsizetype j = i + 1; j < parts.size(); ++j) {
                const auto& [b, spanB] = parts.at(j);
                if (spanA.first < spanB.second && spanB.first < spanA.second)
                    return QStringLiteral("\"%1\" (%2–%3) and \"%4\" (%5–%6) overlap at %7 px")
                        .arg(a)
                        .arg(spanA.first)
                        .arg(spanA.second)
                        .arg(b)
                        .arg(spanB.first)
                        .arg(spanB.second)
                        .arg(w->width());
            }
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        Watchdog::Pause pause;
        Engine::InstallSqlFunctions();
        db = std::make_unique<TestDb>();
        ui = std::make_unique<ScriptedUi>();
        RegisterAllGridDesigns();
        SeedBillShop(main());
        if (QTest::currentTestFailed())
            return;
        const QString sort = QStringLiteral("INSERT INTO Z_Sort (Modname, Sortnum, Sortname, Fnum, "
                                            "Cj) VALUES ('GS', ?, ?, '00', 1)");
        exec(sort, {QStringLiteral("01"), kCategory16});
        exec(sort, {QStringLiteral("02"), kCategory60});
        const QString bm =
            QStringLiteral("INSERT INTO Z_Bm (bmnum, bmname, isstop) VALUES (?,?,0)");
        exec(bm, {QStringLiteral("D1"), QStringLiteral("销售部")});
        exec(bm, {QStringLiteral("D2"), kDepartment60});
        const QString ck = QStringLiteral(
            "INSERT INTO Z_Ck (cknum, ckname, Cktypenum, isstop) VALUES (?, ?, 0, 0)");
        exec(ck, {QStringLiteral("CK2"), kWarehouse19});
        exec(ck, {QStringLiteral("CK3"), kWarehouse60});
        QVERIFY(DmFrm->OpenOptions());
        PubState.Username = QStringLiteral("Admin");
        PubState.UserMod = 0;
        // The lists that take the area open at the area of a 1,024 x 768
        // screen.
        PubState.ChildWidth = 1016;
        PubState.ChildHeight = 694;
    }

    void cleanup()
    {
        QToolTip::hideText();
        QList<TbaseMdizlfrm*> lists;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* l = qobject_cast<TbaseMdizlfrm*>(w))
                lists << l;
        qDeleteAll(lists);
        QCOMPARE(Clerk::UnexpectedDialogs(), QStringList());
        Clerk::ResetDialogs();
        ui->clear();
    }

    void cleanupTestCase()
    {
        ui.reset();
        db.reset();
    }

    void countLineStaysWhole_data()
    {
        QTest::addColumn<QString>("list");
        // The clerk's steps: a width resizes the window, a name is clicked
        // in the tree; the line is looked at after each.
        QTest::addColumn<QStringList>("steps");
        const auto row = [](const char* name, const char* list, const QStringList& steps) {
            QTest::newRow(name) << QString::fromUtf8(list) << steps;
        };
        row("商品资料, 16-character category", "商品资料", {kCategory16});
        row("商品资料, 60-character category", "商品资料", {kCategory60, QStringLiteral("600")});
        row("商品资料, resized, then 全部商品", "商品资料",
            {kCategory16, QStringLiteral("700"), QStringLiteral("全部商品")});
        row("商品价格资料, narrow", "商品价格资料",
            {QStringLiteral("600"), QStringLiteral("402"), kCategory60});
        row("客户协议价格表, narrow", "客户协议价格表",
            {QStringLiteral("600"), QStringLiteral("520"), kCategory16});
        row("员工资料, a department, then 所有部门", "员工资料",
            {QStringLiteral("销售部"), QStringLiteral("所有部门"), kDepartment60,
             QStringLiteral("600"), QStringLiteral("所有部门")});
        row("期初库存, 60-character warehouse", "期初库存",
            {QStringLiteral("861"), kWarehouse60, QStringLiteral("600")});
        row("期初库存, 19-character warehouse", "期初库存",
            {kWarehouse19, QStringLiteral("402"), QStringLiteral("全部仓库")});
    }

    void countLineStaysWhole()
    {
        QFETCH(QString, list);
        QFETCH(QStringList, steps);
        const ListUnderTest l = open(list);
        QVERIFY(l.window);
        QVERIFY(Clerk::Show(l.window));
        QStringList faults;
        const auto look = [&](const QString& after) {
            if (const QString f = countLineFault(l); !f.isEmpty())
                faults << after + QStringLiteral(": ") + f;
            if (const QString f = titleRowFault(l.window); !f.isEmpty())
                faults << after + QStringLiteral(": ") + f;
        };
        look(QStringLiteral("opened"));
        for (const QString& s : std::as_const(steps)) {
            step(l.window, s);
            if (QTest::currentTestFailed())
                return;
            // What the step left to the event loop (a new layout) is done
            // before the clerk looks.
            QCoreApplication::sendPostedEvents();
            look(s);
        }
        if (!qEnvironmentVariableIsEmpty("VELMORA_SHOTS"))
            l.window->grab().save(qEnvironmentVariable("VELMORA_SHOTS") + QLatin1Char('/') +
                                  QString::fromUtf8(QTest::currentDataTag()) +
                                  QStringLiteral(".png"));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestCountLines)
#include "tst_countlines.moc"
