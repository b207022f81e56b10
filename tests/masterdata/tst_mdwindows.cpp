/*
 * Drives the master-data dialogs by their buttons, as an operator would: the Excel import dialog,
 * the deactivated-records dialog opened from the customer list, and the photo viewer. Each test
 * gets a fresh ScriptedUi, which answers message boxes and file prompts and records the texts
 * shown, and a fresh TestDb. Modal dialogs run through SetDialogRunner: its lambda receives the
 * dialog, clicks and records what it sees, and returns the dialog's result. The re-enable logic is
 * also called directly for each record family through FindStopZlKind, StopZlListSql and
 * ReactivateRecords.
 */
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "KhForms.h"
#include "Oth_PhotoSee.h"
#include "Oth_inExcel.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "SourcePath.h"
#include "StopZl.h"
#include "TestDb.h"
#include "Z_StopZl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

// The import dialog, the deactivated-records dialog and the photo viewer,
// driven as an operator would from the customer list.
class TestMdWindows : public QObject
{
    Q_OBJECT
private slots:
    // The deactivated-records grid layouts are registered once for the whole run, before any test
    // opens that dialog.
    void initTestCase() { RegisterStopZlGridDesigns(); }
    void init();
    void cleanup();

    void importDialogEndToEnd();
    void deactivateThenReenableFromTheList();
    void reenableRefusedWhenAnotherOperatorWasFirst();
    void reenableByFamily_data();
    void reenableByFamily();
    void photoViewerFitsAndShowsActualSize();

private:
    std::unique_ptr<TestDb> db;
    std::unique_ptr<ScriptedUi> ui;
};

namespace {
// Returns the first column of the first row as an int, used both for COUNT(*) and for reading a
// single isstop flag.
int count(const QString& sql, const Binds& b = {})
{
    return ScalarOn(DmFrm->ADOConnMain, sql, b).toInt();
}
void addKh(const char* code, const char* name, int stop = 0)
{
    // Customers go into category '00' with balance 0; stop defaults to 0, an active customer.
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO Z_Kh (khnum, khname, khsortnum, khbal, isstop) "
                            "VALUES (?,?,'00',?,?)"),
             {QString::fromUtf8(code), QString::fromUtf8(name), 0, stop});
}
} // namespace

void TestMdWindows::init()
{
    ui = std::make_unique<ScriptedUi>();
    db = std::make_unique<TestDb>();
    PubState.Username = QStringLiteral("Admin");
    PubState.UserMod = 0;
}

void TestMdWindows::cleanup()
{
    // Windows closed during a test are deleted later; handling those deletions here destroys them
    // while the database and the scripted UI still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Clearing the runner keeps a lambda that captured this test's locals from running in the next
    // test.
    SetDialogRunner({});
    db.reset();
    ui.reset();
}

void TestMdWindows::importDialogEndToEnd()
{
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO Z_Kh (khnum, khname, khsortnum, khbal) "
                            "VALUES ('K1','旧','00',250)"));
    QStringList seen;
    // Each step appends to seen, and the checks after btin->click() read it by index, so the order
    // of appends fixes the expected values.
    SetDialogRunner([this, &seen](QDialog& d) {
        auto& f = static_cast<TOth_inExcelfrm&>(d);
        seen << f.windowTitle();
        // Refusals before a file is chosen.
        f.Btadd->click();
        seen << ui->lastInfo();
        f.readcol->click();
        seen << ui->lastInfo();
        // The next open-file prompt is answered with the committed .xls fixture.
        ui->openFileAnswer = SourcePath(QStringLiteral("tests/masterdata/data/customers.xls"));
        f.openfile->click();
        seen << QString::number(f.sheetname->count()) << f.sheetname->currentText();
        // Titles in row 3 from column B of the second sheet.
        f.sheetname->setCurrentIndex(2);
        f.StatH->setValue(3);
        f.StatL->setValue(2);
        f.readcol->click();
        seen << ui->lastInfo();
        // Automatic codes hide the code row and the duplicate choice.
        seen << QString::number(f.MatchField(QStringLiteral("khnum"), QStringLiteral("编号")))
             << QString::number(f.RbF->isEnabled());
        // The name is still unmatched, so the import is refused with the required-name text.
        f.Btadd->click();
        seen << ui->lastInfo();
        f.IsAutonum->setChecked(false);
        // If any field cannot be matched, returning 0 rejects the dialog, and the later checks
        // fail.
        if (!f.MatchField(QStringLiteral("khnum"), QStringLiteral("编号")) ||
            !f.MatchField(QStringLiteral("khname"), QStringLiteral("名称")) ||
            !f.MatchField(QStringLiteral("xysum"), QStringLiteral("额度")))
            return 0;
        // RbF chooses to overwrite duplicates, so K1 is replaced.
        f.RbF->setChecked(true);
        f.Btadd->click();
        return f.result();
    });
    QPointer<TZ_khfrm> list = OpenKhList();
    list->btin->click();
    QCOMPARE(seen.value(0), QStringLiteral("客户资料-数据导入"));
    QCOMPARE(seen.value(1), QStringLiteral("无法导入,请选择要导入的Excel文件！"));
    QCOMPARE(seen.value(2), QStringLiteral("请选择要导入数据的Excel文件，然后选择相应的工作表后再读"
                                           "取标题字段按钮！"));
    QCOMPARE(seen.value(3), QStringLiteral("3"));
    QCOMPARE(seen.value(4), QStringLiteral("说明"));
    QCOMPARE(seen.value(5),
             QStringLiteral("读取Excel标题字段完成！\r\r请在表格中匹配Excel标题字段与"
                            "被引入字段数据！"));
    QCOMPARE(seen.value(6), QStringLiteral("0"));
    QCOMPARE(seen.value(7), QStringLiteral("0"));
    QCOMPARE(seen.value(8),
             QStringLiteral("客户名称字段为必填项，必须设置相应的引入项！请重新配置！"));
    const QStringList infos = ui->texts();
    // The summary is the second-to-last text: 3 imported, counting the overwritten K1, 1 row
    // missing its name, 1 overwritten. A reminder follows it.
    QCOMPARE(infos.value(infos.size() - 2),
             QStringLiteral("Excel导入完成！共导入数据3条！有1条数据缺少必填项数据未导入!"
                            "覆盖重复数据1条!"));
    QCOMPARE(infos.last(), QStringLiteral("客户类别、等级需重新设置！"));
    // The list shows the imported customers; K1 kept its key and balance.
    QCOMPARE(list->ADOQuery1->RecordCount(), 3);
    QCOMPARE(ScalarOn(DmFrm->ADOConnMain,
                      QStringLiteral("SELECT khname FROM Z_Kh WHERE khnum='K1' AND khbal=250"))
                 .toString(),
             QStringLiteral("新甲"));
    list->close();
}

void TestMdWindows::deactivateThenReenableFromTheList()
{
    addKh("C1", "甲");
    addKh("C2", "乙");
    addKh("C3", "丙");
    QPointer<TZ_khfrm> list = OpenKhList();
    // Each pass deactivates the current first row once the confirmation is answered with 1: C1,
    // then C2, leaving only C3 listed.
    for (int i = 0; i < 2; ++i) {
        list->grid->SetCurrentRecord(0);
        ui->answer(1);
        list->isstop->click();
    }
    QCOMPARE(list->ADOQuery1->RecordCount(), 1);
    QStringList seen;
    // Message boxes already shown while deactivating; the dialog's own count is measured from
    // here.
    const qsizetype asked = ui->texts(QStringLiteral("msgbox")).size();
    SetDialogRunner([this, &seen, asked](QDialog& d) {
        auto& f = static_cast<TZ_StopZlfrm&>(d);
        seen << f.windowTitle() << QString::number(f.ADOQuery1->RecordCount());
        // The customer layout of the dialog, after the row number.
        seen << f.grid->Column(1).Title;
        // Nothing selected: told so, and nothing asked.
        f.grid->clearSelection();
        // With nothing selected, Btadd shows an info and asks nothing, so the msgbox difference is
        // 0.
        f.Btadd->click();
        seen << ui->lastInfo()
             << QString::number(ui->texts(QStringLiteral("msgbox")).size() - asked);
        // Btall toggles: the first click selects both rows and changes its text to 全清, and the
        // second clears them and restores 全选.
        f.Btall->click();
        seen << f.Btall->text() << QString::number(f.grid->selectionModel()->selectedRows().size());
        f.Btall->click();
        seen << f.Btall->text() << QString::number(f.grid->selectionModel()->selectedRows().size());
        // Row 1 is C2, the rows being ordered by code.
        f.grid->selectRow(1);
        ui->answer(0); // cancelled: nothing changes
        f.Btadd->click();
        // A cancelled confirmation must leave the dialog open; if it was accepted, returning 0
        // makes the later checks fail.
        if (f.result() == QDialog::Accepted)
            return 0;
        ui->answer(1);
        f.Btadd->click();
        return f.result();
    });
    // Fisstop opens the customers' deactivated-records dialog, driven by the runner above.
    list->Fisstop->click();
    QCOMPARE(seen, (QStringList{"禁用资料管理-客户", "2", "客户编码", "没有选中的禁用资料！", "0",
                                "全清", "2", "全选", "0"}));
    // C2 (the second by code) is back in the list, C1 is still deactivated.
    QCOMPARE(list->ADOQuery1->RecordCount(), 2);
    QCOMPARE(count(QStringLiteral("SELECT isstop FROM Z_Kh WHERE khnum='C2'")), 0);
    QCOMPARE(count(QStringLiteral("SELECT isstop FROM Z_Kh WHERE khnum='C1'")), 1);
    // The log row names the record by family and name.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs WHERE Edittype='反禁用' AND "
                                  "Rem='客户：乙'")),
             1);
    list->close();
}

void TestMdWindows::reenableRefusedWhenAnotherOperatorWasFirst()
{
    addKh("C1", "甲", 1);
    addKh("C2", "乙", 1);
    SetDialogRunner([this](QDialog& d) {
        auto& f = static_cast<TZ_StopZlfrm&>(d);
        // C1 and C2 are both selected before C2 changes underneath the dialog.
        f.Btall->click();
        // Another operator re-enables C2 meanwhile.
        MustExec(DmFrm->ADOConnMain, QStringLiteral("UPDATE Z_Kh SET isstop=0 WHERE khnum='C2'"));
        ui->answer(1);
        f.Btadd->click();
        return f.result();
    });
    // The dialog is not accepted after the failed save, so ShowStopZl returns false.
    QVERIFY(!ShowStopZl(QStringLiteral("客户资料"), QStringLiteral("KH")));
    QCOMPARE(ui->lastInfo(),
             QStringLiteral("数据保存失败，可能被其他用户修改或删除，请“刷新”数据后再试！"));
    // One action, one transaction: C1 stays deactivated and nothing is logged.
    QCOMPARE(count(QStringLiteral("SELECT isstop FROM Z_Kh WHERE khnum='C1'")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs WHERE Edittype='反禁用'")), 0);
}

void TestMdWindows::reenableByFamily_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("check"); // one row after re-enabling
    QTest::addColumn<QString>("remark");
    // Each row gives the family code, a deactivated record, its code, a query that must find it
    // re-enabled, and the remark the log must hold.
    QTest::newRow("employee: leaving date and reason cleared")
        << "YG"
        << "INSERT INTO Z_Yg (ygnum, ygname, isstop, StopDay, StopWhy) VALUES "
           "('Y1','曾某',1,'2024-03-01','辞职')"
        << "Y1"
        << "SELECT 1 FROM Z_Yg WHERE ygnum='Y1' AND isstop=0 AND StopDay IS NULL AND StopWhy=''"
        << "员工：曾某";
    QTest::newRow("goods")
        << "GS"
        << "INSERT INTO Z_Goods (Goodsnum, Goodsname, Isstop) VALUES ('G1','空调',1)"
        << "G1"
        << "SELECT 1 FROM Z_Goods WHERE Goodsnum='G1' AND Isstop=0"
        << "商品：空调";
    // A card re-enabled before its end date returns to state 1 (正常); a card whose end date has
    // passed goes to state 5 (过期) instead.
    QTest::newRow("member card still valid")
        << "HY"
        << "INSERT INTO Z_Member (Cardnum, Ztnum, ztname, IsYxq, YxEdate) VALUES "
           "('M1',6,'禁用',1,'2999-12-31')"
        << "M1"
        << "SELECT 1 FROM Z_Member WHERE Cardnum='M1' AND Ztnum=1 AND ztname='正常'"
        << "会员卡号：M1";
    QTest::newRow("member card past its validity stays expired")
        << "HY"
        << "INSERT INTO Z_Member (Cardnum, Ztnum, ztname, IsYxq, YxEdate) VALUES "
           "('M1',6,'禁用',1,'2000-01-31')"
        << "M1"
        << "SELECT 1 FROM Z_Member WHERE Cardnum='M1' AND Ztnum=5 AND ztname='过期'"
        << "会员卡号：M1";
}

void TestMdWindows::reenableByFamily()
{
    QFETCH(QString, kind);
    QFETCH(QString, insert);
    QFETCH(QString, code);
    QFETCH(QString, check);
    QFETCH(QString, remark);
    MustExec(DmFrm->ADOConnMain, insert);
    const StopZlKind* k = FindStopZlKind(kind);
    QVERIFY(k);
    // The record must appear in the family's list of deactivated records before it is re-enabled.
    const SqlWithBinds q = StopZlListSql(*k);
    QSqlQuery listed = RunQuery(DmFrm->ADOConnMain, q.sql, q.binds);
    QVERIFY(listed.next());
    // Re-enables the single code; when done is false, its message is shown in the failure.
    const ActionOutcome o = ReactivateRecords(*k, {code});
    QVERIFY2(o.done, qPrintable(o.message));
    QCOMPARE(count(check), 1);
    QCOMPARE(
        count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs WHERE Edittype='反禁用' AND Rem=?"),
              {remark}),
        1);
}

void TestMdWindows::photoViewerFitsAndShowsActualSize()
{
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QStringList seen;
    QSize fitted, actual;
    SetDialogRunner([&](QDialog& d) {
        auto& f = static_cast<TOth_PhotoSeefrm&>(d);
        // The dialog is sized to 400×400, shown and given its events, so the fitted picture is
        // scaled to a laid-out viewer.
        f.resize(400, 400);
        f.show();
        QCoreApplication::processEvents();
        // btcc's text changes with each click; it is recorded before the first click and after
        // each of the two clicks.
        seen << f.windowTitle() << f.btcc->text();
        fitted = f.image->pixmap().size();
        f.btcc->click();
        seen << f.btcc->text();
        actual = f.image->pixmap().size();
        f.btcc->click();
        seen << f.btcc->text();
        f.Btclose->click();
        return f.result();
    });
    ShowPhoto(picture);
    QCOMPARE(seen, (QStringList{"商品图像查看", "实际尺寸", "适合大小", "实际大小"}));
    // Fitted: within the box, in its proportions; then the actual size.
    QVERIFY2(fitted.width() <= 400 && fitted.width() > 0,
             qPrintable(QString::number(fitted.width())));
    // The 800×600 picture is 4:3, so width×3 should equal height×4; the margin of 4 allows for
    // rounding of the scaled size.
    QVERIFY(std::abs(fitted.width() * 3 - fitted.height() * 4) <= 4);
    QCOMPARE(actual, QSize(800, 600));
    // A picture that cannot be shown opens nothing.
    seen.clear();
    // For a null image RunAction returns false and no dialog runs, so seen stays empty and an info
    // reports the failure.
    QVERIFY(!RunAction([] { ShowPhoto(QImage()); }));
    QVERIFY(seen.isEmpty());
    QCOMPARE(ui->lastInfo(), QStringLiteral("图片读取失败！"));
}

QTEST_MAIN(TestMdWindows)
#include "tst_mdwindows.moc"
