/*
 * GUI tests that drive the report condition dialog and report windows with real key and mouse
 * events on shown widgets. initTestCase builds one database loaded with the shop seed, filling
 * m_bills with fixture bill numbers, and one ScriptedUi; the tests read its lastInfo and set its
 * saveFileAnswer. Every test shares that database, so tests that write to it, such as saved column
 * widths or log rows, change what later tests see. cleanup deletes any open report window for the
 * keys in kAllKeys and resets the dialog hooks and the scripted UI. Dialogs are answered by a
 * lambda given to SetDialogRunner or to Clerk::OnNextDialog, which receives the shown QDialog.
 */
#include "BaseMdiFindGo.h"
#include "BaseModfindCond.h"
#include "BillCenter.h"
#include "BillDispatch.h"
#include "Clerk.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Engine.h"
#include "FilterBarWindow.h"
#include "ReportEngine.h"
#include "ReportFamilies.h"
#include "ReportSeed.h"
#include "ScriptedUi.h"
#include "SysPubUi.h"
#include "TestDb.h"
#include "WindowSizes.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

// The report windows as a clerk uses them: keys and clicks on the shown
// dialog and windows over a small shop's January.
class TestReportWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void reversedDatesRefused();
    void typingDropsAPick();
    void warehouseBoxTakesBackspaceOnly();
    void operatorListsOfferEveryUser();
    void billCentrePartnerBoxes_data();
    void billCentrePartnerBoxes();
    void openWindowComesForwardWithOldRows();
    void titleSortCycle_data();
    void titleSortCycle();
    void groupingLayoutSavedOnClose();
    void printEmptyResultSaysSoWithoutLog();
    void exportWritesItsLogRow();
    void billCentreListWithConditionSet();
    void goodsLedgerFilterBar();
    void stockOnHandTreeAndQuickFind();
    void stockOnHandRoadByKeys();
    void billCentreRoadByKeys();
    void everyWindowAtBothSizes_data();
    void everyWindowAtBothSizes();
    void closeLeavesNoEmptyFrame_data();
    void closeLeavesNoEmptyFrame();

private:
    // One database for the whole run; initTestCase loads the shop seed into it.
    std::unique_ptr<TestDb> m_db;
    // Created only after the seed loads without a recorded failure.
    std::unique_ptr<ScriptedUi> m_ui;
    // Fixture name to bill number, as LoadReportSeed fills it; tests look up out1 and out2.
    std::map<QString, QString> m_bills;
};

namespace {

// Only the dates are set; every other condition keeps ConditionSet's own defaults.
Reports::ConditionSet january()
{
    Reports::ConditionSet c;
    c.sdate = QDate(2024, 1, 1);
    c.edate = QDate(2024, 1, 31);
    return c;
}

// Counts the Sys_logs rows of one Edittype. Tests compare the count before and after an action, so
// rows written earlier do not matter.
int logRows(const QString& edittype)
{
    return ScalarOn(DmFrm->ADOConnMain,
                    QStringLiteral("SELECT COUNT(*) FROM Sys_logs WHERE Edittype = ?"), {edittype})
        .toInt();
}

// Every window of the bill centre and the stock reports.
const char* const kAllKeys[] = {"bill_alllist", "ck_jsstock", "ck_jsstockfb", "ck_goodsiomx",
                                "ck_goodsiohz", "ck_ywiohz",  "ck_othin",     "ck_othout",
                                "ck_db",        "ck_pd",      "ck_tj",        "ck_makein",
                                "ck_makeout",   "ck_zzcx"};

// Fails when the button is missing or hidden, otherwise sends a real left click. QVERIFY returns
// only from click, so the caller carries on after a failure.
void click(QAbstractButton* b)
{
    QVERIFY(b && b->isVisible());
    QTest::mouseClick(b, Qt::LeftButton);
}

// Clicks a column title of a grid.
void clickTitle(DbGrid* grid, int col)
{
    QHeaderView* h = grid->horizontalHeader();
    // The middle of the section in header viewport coordinates, so the column has to be in view
    // for the click to land on it.
    const int x = h->sectionViewportPosition(col) + h->sectionSize(col) / 2;
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
}

} // namespace

void TestReportWindows::initTestCase()
{
    Engine::InstallSqlFunctions();
    RegisterAllReports();
    RegisterReportGridDesigns();
    m_db = std::make_unique<TestDb>();
    LoadReportSeed(m_db->dm->ADOConnMain, "shop", &m_bills);
    // A seed failure is recorded by QTest rather than thrown, and m_ui is then left unset.
    if (QTest::currentTestFailed())
        return;
    m_ui = std::make_unique<ScriptedUi>();
}

void TestReportWindows::cleanup()
{
    // Deleting every open report window means ReportWindow(key) is empty at the start of the next
    // test.
    for (const char* key : kAllKeys)
        if (TBaseMdifindGofrm* w = ReportWindow(QLatin1String(key)))
            delete w;
    // Resets Clerk's dialog state and clears the runner, so a runner set by one test does not
    // answer the next test's dialogs.
    Clerk::ResetDialogs();
    SetDialogRunner({});
    m_ui->clear();
}

void TestReportWindows::reversedDatesRefused()
{
    // The runner copies the dialog's state at each step into these locals, so the checks can run
    // after ShowBillCenterCond returns.
    QDate afterKeys, sdate, edate;
    QString shown;
    bool stillOpen = false;
    SetDialogRunner([&](QDialog& d) -> int {
        d.show();
        auto* s = d.findChild<QDateEdit*>(QStringLiteral("sdate"));
        auto* e = d.findChild<QDateEdit*>(QStringLiteral("edate"));
        s->setDate(QDate(2024, 2, 1)); // set-up
        e->setDate(QDate(2024, 1, 31));
        // Backspace is swallowed in a date box, letters do not pass.
        s->setFocus();
        QTest::keyClick(s, Qt::Key_Backspace);
        QTest::keyClick(s, Qt::Key_A);
        afterKeys = s->date();
        // GoFind with the start date after the end date must show the refusal, leave the dialog
        // open and leave both boxes holding the same date.
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("GoFind")), Qt::LeftButton);
        shown = m_ui->lastInfo();
        sdate = s->date();
        edate = e->date();
        stillOpen = d.isVisible();
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("Btclose")), Qt::LeftButton);
        // The dialog's result after Btclose becomes ShowBillCenterCond's return value, which is
        // checked as 0.
        return d.result();
    });
    QCOMPARE(ShowBillCenterCond(QStringLiteral("MainFrm")), 0);
    QCOMPARE(afterKeys, QDate(2024, 2, 1));
    QCOMPARE(shown, QStringLiteral("起始日期不能大于结束日期！"));
    QCOMPARE(sdate, edate);
    QVERIFY(stillOpen);
    // The refused search opened no bill centre window.
    QVERIFY(!ReportWindow(QStringLiteral("bill_alllist")));
}

void TestReportWindows::typingDropsAPick()
{
    // CondKhnum holds the picked customer's code: a navigation key such as End keeps it, and typed
    // text clears it while the text stays.
    TReportCondfrm d(Reports::FindReport(QStringLiteral("bill_alllist")));
    d.show();
    d.CondKhnum = QStringLiteral("KH00001"); // picked
    d.kh->setText(QStringLiteral("乙客户"));
    d.kh->setFocus();
    QTest::keyClick(d.kh, Qt::Key_End);
    QVERIFY(!d.CondKhnum.isEmpty());
    QTest::keyClicks(d.kh, QStringLiteral("x"));
    QVERIFY(d.CondKhnum.isEmpty());
    QCOMPARE(d.kh->text(), QStringLiteral("乙客户x"));
}

void TestReportWindows::warehouseBoxTakesBackspaceOnly()
{
    // The warehouse box ignores typed letters and keeps its pick; Backspace clears both the text
    // and CondCknum at once.
    TReportCondfrm d(Reports::FindReport(QStringLiteral("ck_othout")));
    d.show();
    d.CondCknum = QStringLiteral("CK00001");
    d.ck->setText(QStringLiteral("一号库"));
    d.ck->setFocus();
    QTest::keyClicks(d.ck, QStringLiteral("ab"));
    QCOMPARE(d.ck->text(), QStringLiteral("一号库"));
    QCOMPARE(d.CondCknum, QStringLiteral("CK00001"));
    QTest::keyClick(d.ck, Qt::Key_Backspace);
    QVERIFY(d.ck->text().isEmpty());
    QVERIFY(d.CondCknum.isEmpty());
}

void TestReportWindows::operatorListsOfferEveryUser()
{
    TReportCondfrm d(Reports::FindReport(QStringLiteral("bill_alllist")));
    d.show();
    // Both operator boxes hold one blank entry first and then one entry per Sys_Users row; the
    // first user entry must be Admin.
    const int users =
        ScalarOn(DmFrm->ADOConnMain, QStringLiteral("SELECT COUNT(*) FROM Sys_Users")).toInt();
    QCOMPARE(d.czy->count(), users + 1);
    QCOMPARE(d.Entmen->count(), users + 1);
    QVERIFY(d.czy->itemText(0).isEmpty());
    QCOMPARE(d.czy->itemText(1), QStringLiteral("Admin"));
}

void TestReportWindows::billCentrePartnerBoxes_data()
{
    // type is an index into the bill-type list, reached by that many Down presses; kh and gys say
    // whether the customer and supplier boxes stay enabled.
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("kh");
    QTest::addColumn<bool>("gys");
    QTest::newRow("所有类型") << 0 << true << true;
    QTest::newRow("销售单") << 2 << true << false;
    QTest::newRow("采购单") << 6 << false << true;
    QTest::newRow("核销单") << 22 << true << true;
    QTest::newRow("库存盘点单") << 11 << false << false;
    QTest::newRow("应付款调整") << 24 << false << true;
}

void TestReportWindows::billCentrePartnerBoxes()
{
    QFETCH(int, type);
    QFETCH(bool, kh);
    QFETCH(bool, gys);
    TReportCondfrm d(Reports::FindReport(QStringLiteral("bill_alllist")));
    d.show();
    d.kh->setText(QStringLiteral("乙客户"));
    d.gys->setText(QStringLiteral("甲供应商"));
    // The first list of the bill centre's dialog must be the bill-type box.
    QComboBox* types = d.lists.front();
    QCOMPARE(types->objectName(), QStringLiteral("billtype"));
    types->setFocus();
    // Down presses from the first item, so each row's index has to match the list's item order.
    for (int i = 0; i < type; ++i)
        QTest::keyClick(types, Qt::Key_Down);
    QCOMPARE(types->currentIndex(), type);
    QCOMPARE(d.kh->isEnabled(), kh);
    QCOMPARE(d.gys->isEnabled(), gys);
    // A box switched off loses its text.
    if (!kh)
        QVERIFY(d.kh->text().isEmpty());
    if (!gys)
        QVERIFY(d.gys->text().isEmpty());
}

void TestReportWindows::openWindowComesForwardWithOldRows()
{
    TBaseMdifindGofrm* w = OpenReportList(QStringLiteral("bill_alllist"), january());
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The seed has six bills in January, and the status bar shows the same count.
    QCOMPARE(w->Adofind->RecordCount(), 6);
    QCOMPARE(w->bar->text(), QStringLiteral("共计：6张单据"));
    Reports::ConditionSet approved = january();
    approved.sh = Reports::ShState::Approved;
    // Opening the same key again returns the existing window without querying. The approved-only
    // condition takes effect only after Bref, which drops January's one unapproved bill and takes
    // the count from 6 to 5.
    QCOMPARE(OpenReportList(QStringLiteral("bill_alllist"), approved), w);
    QCOMPARE(w->Adofind->RecordCount(), 6);
    click(w->Bref);
    QCOMPARE(w->Adofind->RecordCount(), 5);
}

void TestReportWindows::titleSortCycle_data()
{
    // sorts says whether a click on a column title sorts; the goods ledger keeps its marker at 0.
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("sorts");
    QTest::newRow("bill centre") << QStringLiteral("bill_alllist") << true;
    QTest::newRow("goods ledger") << QStringLiteral("ck_goodsiomx") << false;
}

void TestReportWindows::titleSortCycle()
{
    QFETCH(QString, key);
    QFETCH(bool, sorts);
    Reports::ConditionSet c = january();
    // Set for both keys because the goods ledger needs a goods.
    c.goods.code = QStringLiteral("GS00001");
    TBaseMdifindGofrm* w = OpenReportList(key, c);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(w->Adofind->RecordCount() > 2);
    const int col = w->DBGridEh1->ColumnByField(QStringLiteral("Billnum"));
    QVERIFY(col >= 0);
    // Three clicks move the marker through 1, 2 and 0 where sorting applies. After the third
    // click, row 0 must show the same bill as before any click.
    const QString first = w->DBGridEh1->CellText(0, col);
    clickTitle(w->DBGridEh1, col);
    QCOMPARE(w->DBGridEh1->SortMarker(col), sorts ? 1 : 0);
    clickTitle(w->DBGridEh1, col);
    QCOMPARE(w->DBGridEh1->SortMarker(col), sorts ? 2 : 0);
    clickTitle(w->DBGridEh1, col);
    QCOMPARE(w->DBGridEh1->SortMarker(col), 0);
    QCOMPARE(w->DBGridEh1->CellText(0, col), first);
}

void TestReportWindows::groupingLayoutSavedOnClose()
{
    // Reads the saved Goodsname width from the config database for one layout number, stored as
    // Tabtype.
    auto width = [](int layout) {
        return ScalarOn(DmFrm->ADOConnConfig,
                        QStringLiteral("SELECT Colwidth FROM Sys_DevpTabCol WHERE Modtype = "
                                       "'reportfind' AND Billtype = 'ck_jsstock' AND Tabtype = ? "
                                       "AND Colkey = 'Goodsname'"),
                        {layout})
            .toInt();
    };
    Reports::ConditionSet merged;
    // List 0 at item 1 opens the stock window in grouping 1; only that grouping's saved width may
    // change on close.
    merged.SetList(0, 1, QStringLiteral("合仓查询"));
    TBaseMdifindGofrm* w = OpenReportList(QStringLiteral("ck_jsstock"), merged);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->GroupingShown(), 1);
    const int before0 = width(0), before1 = width(1);
    QVERIFY(before1 > 0);
    const int col = w->DBGridEh1->ColumnByField(QStringLiteral("Goodsname"));
    w->DBGridEh1->horizontalHeader()->resizeSection(col, before1 + 40); // the operator's drag
    // IsColChanged marks the layout as changed, so close writes the widths of the shown grouping.
    QCOMPARE(w->IsColChanged, 1);
    w->close();
    QCOMPARE(width(1), before1 + 40);
    QCOMPARE(width(0), before0);
}

void TestReportWindows::printEmptyResultSaysSoWithoutLog()
{
    Reports::ConditionSet none = january();
    // A bill number that no bill has gives an empty result, so printing shows a message and writes
    // no log row.
    none.billnum = QStringLiteral("NOSUCHBILL");
    TBaseMdifindGofrm* w = OpenReportList(QStringLiteral("bill_alllist"), none);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const int logs = logRows(QStringLiteral("打印数据"));
    click(w->Bprint);
    QCOMPARE(m_ui->lastInfo(), QStringLiteral("没有数据可以打印，请查询后再试！"));
    QCOMPARE(logRows(QStringLiteral("打印数据")), logs);
}

void TestReportWindows::exportWritesItsLogRow()
{
    TBaseMdifindGofrm* w = OpenReportList(QStringLiteral("ck_othin"), january());
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->Adofind->RecordCount(), 1);
    // The path the scripted save dialog answers with, under the test database's folder; the export
    // must create it and add exactly one log row.
    m_ui->saveFileAnswer = m_db->root + QStringLiteral("/othin.xlsx");
    const int logs = logRows(QStringLiteral("导出数据"));
    click(w->Bout);
    QVERIFY(QFile::exists(m_ui->saveFileAnswer));
    QCOMPARE(logRows(QStringLiteral("导出数据")), logs + 1);
    delete w;
}

void TestReportWindows::billCentreListWithConditionSet()
{
    Reports::ConditionSet c;
    // January's only unapproved bill is the fixture named out2, and the type label reflects the
    // type text passed in.
    c.sh = Reports::ShState::Unapproved;
    TBaseMdifindGofrm* w =
        OpenBillCenterList(c, QDate(2024, 1, 1), QDate(2024, 1, 31), QStringLiteral("所有类型"));
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->Adofind->RecordCount(), 1);
    QCOMPARE(w->Adofind->Value(0, QStringLiteral("Billnum")).toString(), m_bills["out2"]);
    QCOMPARE(w->typeLab->text(), QStringLiteral("查询类型：所有类型"));
}

void TestReportWindows::goodsLedgerFilterBar()
{
    // From the menu: nothing chosen, 查询 asks for a goods.
    auto* w = static_cast<TBaseFilterBarfrm*>(
        OpenReportList(QStringLiteral("ck_goodsiomx"), Reports::ConditionSet()));
    QVERIFY(QTest::qWaitForWindowExposed(w));
    click(w->btfind);
    QCOMPARE(m_ui->lastInfo(), QStringLiteral("必须选择一种商品！"));
    // The refused search leaves the grid empty.
    QCOMPARE(w->Adofind->RecordCount(), 0);
    delete w;

    // Drilled into from the summary row of 螺丝 in January.
    TBaseMdifindGofrm* hz = OpenReportList(QStringLiteral("ck_goodsiohz"), january());
    QVERIFY(QTest::qWaitForWindowExposed(hz));
    QCOMPARE(hz->Adofind->Value(0, QStringLiteral("Goodsnum")).toString(),
             QStringLiteral("GS00001"));
    // Row 0 is made current and the grid gets focus before BMxSee, which drills from the current
    // row.
    hz->DBGridEh1->SetCurrentRecord(0);
    hz->DBGridEh1->setFocus();
    click(hz->BMxSee);
    w = static_cast<TBaseFilterBarfrm*>(ReportWindow(QStringLiteral("ck_goodsiomx")));
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto* goods = w->findChild<QLineEdit*>(QStringLiteral("goods"));
    QCOMPARE(goods->text(), QStringLiteral("螺丝"));
    // Of the n rows, the first is the opening row and the last the closing row.
    const int n = w->Adofind->RecordCount();
    QCOMPARE(w->Adofind->Value(0, QStringLiteral("Billtype")).toString(),
             QStringLiteral("期初库存"));
    QCOMPARE(w->Adofind->Value(n - 1, QStringLiteral("Billtype")).toString(),
             QStringLiteral("期末结存"));
    // Closing balance agrees with the summary row.
    QCOMPARE(w->Adofind->Value(n - 1, QStringLiteral("OverQuan")).toDouble(),
             hz->Adofind->Value(0, QStringLiteral("overquan")).toDouble());

    // A typed warehouse name no warehouse has.
    auto* ck = w->findChild<QLineEdit*>(QStringLiteral("ck"));
    ck->setFocus();
    // An unknown warehouse is refused, and the rows stay as they were, still n.
    QTest::keyClicks(ck, QStringLiteral("nosuch"));
    click(w->btfind);
    QCOMPARE(m_ui->lastInfo(), QStringLiteral("数据库中无此仓库!"));
    QCOMPARE(w->Adofind->RecordCount(), n);
}

void TestReportWindows::stockOnHandTreeAndQuickFind()
{
    Reports::ConditionSet merged;
    // The merged-warehouse grouping, as in groupingLayoutSavedOnClose.
    merged.SetList(0, 1, QStringLiteral("合仓查询"));
    TBaseMdifindGofrm* w = OpenReportList(QStringLiteral("ck_jsstock"), merged);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->Adofind->RecordCount(), 4); // not the disabled goods
    auto* find = w->findChild<QLineEdit*>(QStringLiteral("Qfind"));
    find->setFocus();
    QTest::keyClicks(find, QStringLiteral("GS00002"));
    // Return runs the quick find on the goods number.
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(w->Adofind->RecordCount(), 1);
    QCOMPARE(w->Adofind->Value(0, QStringLiteral("Goodsname")).toString(), QStringLiteral("扳手"));

    // A category and its sub-categories.
    auto* tree = w->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
    // The category node is found by its code and scrolled into view, then clicked at the centre of
    // its rectangle. The click filters the rows to that category and clears Qfind.
    QTreeWidgetItem* node = FindSortNode(tree, QStringLiteral("01"));
    QVERIFY(node);
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    QCOMPARE(w->Adofind->RecordCount(), 3); // 0101 and 0102, the disabled goods left out
    QVERIFY(find->text().isEmpty());
}

namespace {

// Bills opened through the dispatcher: (type, number), in order.
std::vector<std::pair<QString, QString>>& openedBills()
{
    // A function-local static, so each recording lambda appends to the same list;
    // recordBillWindows clears it.
    static std::vector<std::pair<QString, QString>> b;
    return b;
}

void recordBillWindows()
{
    openedBills().clear();
    // Registers a recording opener for each bill code, so Enter on a row shows up as a (code, bill
    // number) pair.
    for (const char* code : {"CGRK", "XSCK", "XSTH", "CKDB", "QTRK", "QTCK"}) {
        const QString c = QLatin1String(code);
        RegisterBillWindow(c, [c](const QString&, const QString& billnum, int) {
            openedBills().push_back({c, billnum});
        });
    }
}

// Tab to a button and press it with the space bar.
bool pressByKeys(QWidget* button)
{
    // Returns false when Tab never reaches the button, so the caller's QVERIFY fails instead of
    // pressing some other control.
    if (!Clerk::TabTo(button))
        return false;
    Clerk::Key(Qt::Key_Space);
    return true;
}

// The grid's current record after moving to `row` with the arrow keys from
// the top.
int arrowTo(DbGrid* grid, int row)
{
    // Ctrl+Home first, so the number of Down presses equals the row index; callers compare the
    // returned record with it.
    Clerk::Key(Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < row; ++i)
        Clerk::Key(Qt::Key_Down);
    return grid->CurrentRecord();
}

// Types a date over a date box reached by Tab: year, month and day digits.
bool typeDate(QDateEdit* box, const QDate& d)
{
    if (!Clerk::TabTo(box))
        return false;
    // Digits only, as yyyyMMdd, so the box itself has to move from year to month to day. On a
    // mismatch, the shown text is logged before false is returned.
    Clerk::Type(d.toString(QStringLiteral("yyyyMMdd")));
    if (box->date() != d)
        qWarning("date box %s shows %s", qPrintable(box->objectName()), qPrintable(box->text()));
    return box->date() == d;
}

} // namespace

void TestReportWindows::stockOnHandRoadByKeys()
{
    recordBillWindows();
    // 即时库存查询 from the menu: the goods typed by name, 查询.
    bool ran = false;
    // The handler answers the condition dialog that ShowReportCond shows. ran proves the handler
    // ran, since a QVERIFY inside it only leaves the lambda.
    Clerk::OnNextDialog([&](QDialog& d) {
        auto* goods = d.findChild<QLineEdit*>(QStringLiteral("goods"));
        QVERIFY(Clerk::TabTo(goods));
        Clerk::Type(QStringLiteral("螺丝"));
        QVERIFY(pressByKeys(d.findChild<QPushButton*>(QStringLiteral("GoFind"))));
        ran = true;
    });
    // 1 comes back when GoFind accepts the dialog.
    QCOMPARE(ShowReportCond(QStringLiteral("ck_jsstock"), QStringLiteral("MainFrm")), 1);
    QVERIFY(ran);
    TBaseMdifindGofrm* w = ReportWindow(QStringLiteral("ck_jsstock"));
    QVERIFY(w && Clerk::Show(w));
    // 螺丝 in both warehouses (two moved by the transfer).
    QCOMPARE(w->Adofind->RecordCount(), 2);
    QVERIFY(Clerk::TabTo(w->DBGridEh1));
    QCOMPARE(arrowTo(w->DBGridEh1, 1), 1);
    Clerk::Key(Qt::Key_Up);
    QCOMPARE(w->DBGridEh1->CurrentRecord(), 0);
    QCOMPARE(w->Adofind->Value(0, QStringLiteral("Cknum")).toString(), QStringLiteral("CK00001"));

    // Enter on the row: the goods ledger of 螺丝 in the first warehouse.
    Clerk::Enter();
    auto* ledger = static_cast<TBaseFilterBarfrm*>(ReportWindow(QStringLiteral("ck_goodsiomx")));
    QVERIFY(ledger && Clerk::Show(ledger));
    QCOMPARE(ledger->findChild<QLineEdit*>(QStringLiteral("goods"))->text(),
             QStringLiteral("螺丝"));
    QCOMPARE(ledger->findChild<QLineEdit*>(QStringLiteral("ck"))->text(), QStringLiteral("一号库"));
    // January 2024 typed into the bar, 查询.
    QVERIFY(typeDate(ledger->sDate, QDate(2024, 1, 1)));
    QVERIFY(typeDate(ledger->eDate, QDate(2024, 1, 31)));
    QVERIFY(pressByKeys(ledger->btfind));
    // Opening, the receipt, the sale, the transfer out, the return, closing.
    QCOMPARE(ledger->Adofind->RecordCount(), 6);
    QVERIFY(Clerk::TabTo(ledger->DBGridEh1));
    // Index 2 counts from the opening row at 0, so it is the sale.
    QCOMPARE(arrowTo(ledger->DBGridEh1, 2), 2);
    QCOMPARE(ledger->Adofind->Value(2, QStringLiteral("Billnum")).toString(), m_bills["out1"]);

    // Enter opens the sale.
    Clerk::Enter();
    // Exactly one bill recorded, with the sale's code and out1's number.
    QCOMPARE(openedBills().size(), size_t(1));
    QCOMPARE(openedBills().front().first, QStringLiteral("XSCK"));
    QCOMPARE(openedBills().front().second, m_bills["out1"]);
    // The opening row is no bill: nothing opens.
    QVERIFY(Clerk::TabTo(ledger->DBGridEh1));
    QCOMPARE(arrowTo(ledger->DBGridEh1, 0), 0);
    Clerk::Enter();
    QCOMPARE(openedBills().size(), size_t(1));

    // Esc closes each window.
    QPointer<QWidget> l(ledger), s(w);
    // Esc closes the active ledger first; the stock window is shown again before its own Esc. A
    // QPointer turns null when its window is deleted, so a deleted window and a hidden one both
    // count as closed.
    Clerk::Key(Qt::Key_Escape);
    QTRY_VERIFY(!l || !l->isVisible());
    QVERIFY(Clerk::Show(w));
    Clerk::Key(Qt::Key_Escape);
    QTRY_VERIFY(!s || !s->isVisible());
    // No dialog came up without a handler during the whole walk.
    QVERIFY(Clerk::UnexpectedDialogs().isEmpty());
}

void TestReportWindows::billCentreRoadByKeys()
{
    recordBillWindows();
    // 单据查询中心 from the menu: January, 销售单, 查询.
    bool ran = false;
    Clerk::OnNextDialog([&](QDialog& d) {
        QVERIFY(typeDate(d.findChild<QDateEdit*>(QStringLiteral("sdate")), QDate(2024, 1, 1)));
        QVERIFY(typeDate(d.findChild<QDateEdit*>(QStringLiteral("edate")), QDate(2024, 1, 31)));
        auto* types = d.findChild<QComboBox*>(QStringLiteral("billtype"));
        QVERIFY(Clerk::TabTo(types));
        // Home, then two Downs, selects item 2 of the bill-type list, checked by its text.
        Clerk::Key(Qt::Key_Home);
        Clerk::Key(Qt::Key_Down);
        Clerk::Key(Qt::Key_Down);
        QCOMPARE(types->currentText(), QStringLiteral("销售单"));
        QVERIFY(pressByKeys(d.findChild<QPushButton*>(QStringLiteral("GoFind"))));
        ran = true;
    });
    QCOMPARE(ShowBillCenterCond(QStringLiteral("MainFrm")), 1);
    QVERIFY(ran);
    TBaseMdifindGofrm* w = ReportWindow(QStringLiteral("bill_alllist"));
    QVERIFY(w && Clerk::Show(w));
    // The two January sales, by date.
    QCOMPARE(w->Adofind->RecordCount(), 2);
    QVERIFY(Clerk::TabTo(w->DBGridEh1));
    // The second of the two sales by date is out2.
    QCOMPARE(arrowTo(w->DBGridEh1, 1), 1);
    QCOMPARE(w->Adofind->Value(1, QStringLiteral("Billnum")).toString(), m_bills["out2"]);
    Clerk::Enter();
    QCOMPARE(openedBills().size(), size_t(1));
    QCOMPARE(openedBills().front(), std::make_pair(QStringLiteral("XSCK"), m_bills["out2"]));
    QPointer<QWidget> s(w);
    Clerk::Key(Qt::Key_Escape);
    QTRY_VERIFY(!s || !s->isVisible());
    QVERIFY(Clerk::UnexpectedDialogs().isEmpty());
}

void TestReportWindows::everyWindowAtBothSizes_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QSize>("size");
    for (const char* key : kAllKeys) {
        // Each key at both screen sizes, kSmallScreen and kLargeScreen.
        QTest::addRow("%s 1024x768", key) << QString::fromLatin1(key) << kSmallScreen;
        QTest::addRow("%s 1600x1000", key) << QString::fromLatin1(key) << kLargeScreen;
    }
}

void TestReportWindows::everyWindowAtBothSizes()
{
    QFETCH(QString, key);
    QFETCH(QSize, size);
    Reports::ConditionSet c = january();
    // The goods ledger follows one goods.
    if (key == QLatin1String("ck_goodsiomx"))
        c.goods.code = QStringLiteral("GS00001");
    // CheckReportWindowAt runs the size checks on the window that OpenReportList returns.
    CheckReportWindowAt(OpenReportList(key, c), size);
}

void TestReportWindows::closeLeavesNoEmptyFrame_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("byEscape");
    // zj_faremx is not in kAllKeys, so cleanup would not delete it; the close in this test has to
    // remove it.
    for (const char* key : {"ck_jsstock", "zj_faremx", "bill_alllist", "ck_goodsiomx"}) {
        QTest::addRow("%s 关闭", key) << QString::fromLatin1(key) << false;
        QTest::addRow("%s Esc", key) << QString::fromLatin1(key) << true;
    }
}

// In the main window's area: 关闭 (or Esc) closes the report's frame with
// it, and the window that was active before the report comes back to the
// front, not the navigation page opened first.
void TestReportWindows::closeLeavesNoEmptyFrame()
{
    QFETCH(QString, key);
    QFETCH(bool, byEscape);
    // A main-window area at the large size. AddMdiChild adds a navigation page and then a bill
    // page, and the bill page is made active.
    ChildArea child(kLargeScreen);
    QMdiArea& area = child.area;
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    auto* nav = new QWidget;
    nav->setWindowTitle(QStringLiteral("导航"));
    QMdiSubWindow* navFrame = AddMdiChild(nav);
    auto* bill = new QWidget;
    bill->setWindowTitle(QStringLiteral("销售出库单"));
    QMdiSubWindow* billFrame = AddMdiChild(bill);
    area.setActiveSubWindow(billFrame);
    QCOMPARE(area.activeSubWindow(), billFrame);

    Reports::ConditionSet c = january();
    if (key == QLatin1String("ck_goodsiomx"))
        c.goods.code = QStringLiteral("GS00001");
    TBaseMdifindGofrm* w = OpenReportList(key, c);
    QVERIFY(w);
    // Points to the report's sub-window frame and turns null when the frame is deleted, which
    // QTRY_VERIFY waits for.
    QPointer<QMdiSubWindow> frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    QVERIFY(frame);
    QVERIFY(Clerk::Show(w));
    QCOMPARE(area.activeSubWindow(), frame.data());
    if (byEscape) {
        w->DBGridEh1->setFocus();
        Clerk::Key(Qt::Key_Escape);
    } else {
        Clerk::Click(w->Bclose);
    }
    QTRY_VERIFY(!frame);
    // Only the two earlier frames remain, in their order, and the bill page is active again.
    QCOMPARE(area.subWindowList(), (QList<QMdiSubWindow*>{navFrame, billFrame}));
    QCOMPARE(area.activeSubWindow(), billFrame);
    QVERIFY(!ReportWindow(key));
}

QTEST_MAIN(TestReportWindows)
#include "tst_reportwindows.moc"
