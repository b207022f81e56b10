// Draws the client's pictures of the documentation into the folder given
// as the argument: the login dialogs, the about box, a master-data list with totals, the customer
// list and dialog, the import dialog, the users and their rights, the goods dialog and picker,
// the account-set options, the bill windows, the month-end close and the carry-over. Run by
// scripts/screenshots on the offscreen platform.

#include "AppFixture.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "Dm.h"
#include "Engine.h"
#include "GoodsForms.h"
#include "GridDesignsAll.h"
#include "KhForms.h"
#include "Login.h"
#include "LoginSeldb.h"
#include "LoginSetup.h"
#include "MainFrm.h"
#include "MonthCloseDlg.h"
#include "NavPanel.h"
#include "Oth_About.h"
#include "Oth_inExcel.h"
#include "PubState.h"
#include "QcGoodsForms.h"
#include "ScriptedUi.h"
#include "SourcePath.h"
#include "SysSetForms.h"
#include "SysUserForms.h"
#include "SysUserOps.h"
#include "Syspy.h"
#include "TestDb.h"
#include "tst_baseforms_demo.h"
#include "tst_gridfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdio>

using namespace client;

// Pictures of the bill windows (at the end of this file).
static void billWindows(const QString& dir);
// Declared ahead because billWindows, defined first, calls it, while its own body comes last in
// the file.
static void fundsWindows(const QString& dir);

namespace {

// Starts true and is only ever cleared: by save on a failed write and by the bill steps when an
// action fails. main turns it into the exit code, 1 once anything went wrong.
bool g_ok = true;

// Writes one picture into the folder and prints its path on standard output. A failed write is
// reported on standard error and clears g_ok, but the run goes on, so one bad file does not stop
// the remaining pictures.
void save(const QPixmap& pic, const QString& dir, const char* name)
{
    // The name is taken as Latin-1, so picture names are plain ASCII file names joined onto the
    // folder.
    const QString path = QDir(dir).filePath(QString::fromLatin1(name));
    if (!pic.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        g_ok = false;
        return;
    }
    std::printf("%s\n", qPrintable(path));
}

// Five rounds of processEvents handle what is already queued, such as pending layouts and paints,
// and what those rounds post in turn. Unlike QTest::qWait it never sleeps, so a timer that has not
// fired yet is not waited for.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// A goods-like list: a category tree, forty rows and the footer of totals.
void listWithTotals(const QString& dir)
{
    // DmFrm is the data module that main installs with SetDmFrm, so this and the other helpers
    // below work only once main has done that.
    const QSqlDatabase db = DmFrm->ADOConnMain;
    // The rows below are written into T_Demo, which is what the demo list shows.
    gridtest::MakeDemoTable(db, 0);
    const char* names[] = {"文件柜", "打印纸A4",     "墨盒黑色", "订书机",
                           "白板笔", "笔记本电脑包", "档案盒",   "办公椅"};
    // All forty inserts go through one transaction, committed at the end, before the list window
    // is built.
    TxGuard tx(db);
    // Codes are padded to five digits, so row 7 is GS00007. Names cycle through the eight words,
    // so row 9 is the first word plus "9". Row 2 has quantity 6, price 14.5 and amount 87.
    for (int i = 1; i <= 40; ++i)
        MustExec(db,
                 QStringLiteral("INSERT INTO T_Demo (Code, Name, Qty, Price, Amount, IsSel) "
                                "VALUES (?, ?, ?, ?, ?, 0)"),
                 {QStringLiteral("GS%1").arg(i, 5, 10, QLatin1Char('0')),
                  QString::fromUtf8(names[(i - 1) % 8]) + QString::number(i), i * 3.0, 12.5 + i,
                  i * 3.0 * (12.5 + i)});
    // The commit comes before the list is built, so the list is created over rows that are already
    // committed.
    tx.Commit();
    // The window is created on the stack and destroyed when the function returns, after its
    // picture is saved.
    demo::DemoListfrm list;
    // The category tree is filled by hand: one root with two children, expanded so that both
    // children show.
    auto* all = new QTreeWidgetItem(list.categoryTree, {QStringLiteral("全部类别")});
    new QTreeWidgetItem(all, {QStringLiteral("办公用品")});
    new QTreeWidgetItem(all, {QStringLiteral("耗材")});
    list.categoryTree->expandAll();
    // The size is set before show here; in customers it is set after show, because there a child
    // window gets its own size when shown.
    list.resize(1000, 520);
    list.show();
    // Puts the current row a few lines down, so the picture shows a highlighted record rather than
    // the top one.
    list.grid->SetCurrentRecord(2);
    // Keep the pointer off the toolbar, so that no button is drawn raised.
    QTest::mouseMove(list.grid->viewport(), QPoint(600, 300));
    settle();
    save(list.grab(), dir, "list-with-totals.png");
}

// The customer list with a few customers in two categories, and the
// dialog of one of them.
void customers(const QString& dir)
{
    // The customer rows need their categories: each row's sort code and name must match a Z_Sort
    // row of module KH.
    const QSqlDatabase db = DmFrm->ADOConnMain;
    TxGuard tx(db);
    // Two categories, codes 0001 and 0002, both under the same parent '00' at level 1.
    const char* sorts[][2] = {{"0001", "经销商"}, {"0002", "门店"}};
    for (const auto& s : sorts)
        MustExec(db,
                 QStringLiteral("INSERT INTO Z_Sort (Modname, Sortnum, Sortname, Fnum, Cj) "
                                "VALUES ('KH', ?, ?, '00', 1)"),
                 {QString::fromLatin1(s[0]), QString::fromUtf8(s[1])});
    // One customer as typed: code, name, category code and name, contact, phone and address, then
    // credit limit and opening balance.
    struct Row
    {
        const char *code, *name, *sort, *sortname, *man, *tel, *address;
        double credit, opening;
    };
    const Row rows[] = {
        {"KH00001", "长城商贸有限公司", "0001", "经销商", "王海", "010-62345678",
         "北京市海淀区中关村大街18号", 50000, 12800},
        {"KH00002", "重庆山城百货", "0001", "经销商", "李静", "023-63456789",
         "重庆市渝中区解放碑步行街6号", 30000, 5600.5},
        {"KH00003", "厦门鹭岛文具店", "0002", "门店", "陈明", "0592-2234567",
         "厦门市思明区中山路88号", 5000, 0},
        {"KH00004", "长沙湘江办公用品", "0001", "经销商", "刘洋", "0731-84567890",
         "长沙市芙蓉区五一大道120号", 20000, 3200},
        {"KH00005", "杭州西湖书社", "0002", "门店", "赵敏", "0571-87654321",
         "杭州市西湖区北山路35号", 8000, 980},
        {"KH00006", "广州天河电子商行", "0001", "经销商", "黄磊", "020-38765432",
         "广州市天河区天河路208号", 40000, 15000},
    };
    // The grade is derived from the fourth character of the category code. "0001" gives grade 1
    // and the first grade name, "0002" gives 0 and the other. The opening balance goes into both
    // Qcys and Qckhbal, so KH00002 opens with 5600.5 in each. Settlement days are fixed at 30.
    for (const Row& r : rows)
        MustExec(db,
                 QStringLiteral(
                     "INSERT INTO Z_Kh (khnum, khname, py, khsortnum, khsortname, Gradenum, "
                     "Grade, lxman, tel, address, xysum, JsDay, Qcys, Qcyus, Qckhbal, YsSum, "
                     "YusSum, khbal, isstop) VALUES (?,?,?,?,?,?,?,?,?,?,?,30,?,0,?,0,0,0,0)"),
                 {QString::fromLatin1(r.code), QString::fromUtf8(r.name),
                  GetPy(QString::fromUtf8(r.name), 2, 255), QString::fromLatin1(r.sort),
                  QString::fromUtf8(r.sortname), r.sort[3] == '1' ? 1 : 0,
                  QString::fromUtf8(r.sort[3] == '1' ? "批发客户" : "零售客户"),
                  QString::fromUtf8(r.man), QString::fromLatin1(r.tel),
                  QString::fromUtf8(r.address), r.credit, r.opening, r.opening});
    // Committed before the list window opens, like the goods-like rows above.
    tx.Commit();
    {
        // Scoped so that the list is closed and destroyed before the customer dialog is built.
        TZ_khfrm list;
        list.show();
        list.resize(1000, 520); // after the show, which gives a child window its own size
        list.categoryTree->expandAll();
        // Moves the highlight off the first row, so the picture shows a selected record.
        list.grid->SetCurrentRecord(1);
        QTest::mouseMove(list.grid->viewport(), QPoint(600, 300));
        settle();
        save(list.grab(), dir, "customer-list.png");
    }
    // The dialog is opened by the record's Autoid, looked up from the code of the second customer.
    const qint64 id =
        ScalarOn(db, QStringLiteral("SELECT Autoid FROM Z_Kh WHERE khnum='KH00002'")).toLongLong();
    // Opened for editing, with the same category code and name the row was inserted with, so the
    // header agrees with the record.
    TZ_khAddfrm edit(EditKind::Edit, id, QStringLiteral("0001"), QStringLiteral("经销商"), false);
    edit.show();
    settle();
    save(edit.grab(), dir, "customer-dialog.png");
}

// The import dialog with the sample workbook read and its titles matched.
void importDialog(const QString& dir, ScriptedUi& ui)
{
    // The two arguments name what is imported: a caption and the short key of the customer table.
    TOth_inExcelfrm f(QStringLiteral("客户资料"), QStringLiteral("kh"));
    f.show();
    // The answer must be in place before the click: the scripted UI returns this path in place of
    // a file chooser.
    ui.openFileAnswer = SourcePath(QStringLiteral("tests/masterdata/data/customers.xls"));
    f.openfile->click();
    // The sheet and the start row and column must be chosen before readcol is clicked, since that
    // click reads the titles from this sheet at this position.
    f.sheetname->setCurrentIndex(2);
    f.StatH->setValue(3);
    f.StatL->setValue(2);
    f.readcol->click();
    // Numbers are taken from the file rather than generated, and the radio button is set before
    // the fields are matched.
    f.IsAutonum->setChecked(false);
    f.RbF->setChecked(true);
    // Each call pairs a table field with one of the titles read from the workbook.
    f.MatchField(QStringLiteral("khnum"), QStringLiteral("编号"));
    f.MatchField(QStringLiteral("khname"), QStringLiteral("名称"));
    f.MatchField(QStringLiteral("xysum"), QStringLiteral("额度"));
    // Show where the file came from without the build machine's folders.
    f.filename->setText(QStringLiteral("/home/user/文档/customers.xls"));
    settle();
    save(f.grab(), dir, "import-dialog.png");
}

// The user list with an administrator and two operators, one disabled, and
// beside it the rights grid of an operator.
void usersAndRights(const QString& dir)
{
    // Three users, one with mode 0 and two with mode 1; the code relies on the named one being
    // added before being marked stopped.
    for (const auto& [name, mode] : {std::pair{"张经理", 0}, {"李会计", 1}, {"王仓管", 1}}) {
        sysusers::UserForm f;
        f.name = QString::fromUtf8(name);
        f.mode = mode;
        sysusers::AddUser(f);
    }
    // Marks one of the two mode-1 users stopped, so the list shows one disabled operator.
    sysusers::SetUserStopped(QStringLiteral("王仓管"), true);
    // Built only after the three users exist.
    TSys_Usersfrm list;
    list.grid->SetCurrentRecord(2);
    list.resize(560, 360);
    list.show();
    settle();
    // The rights window is opened for one mode-1 user, and a group is selected so its rights show
    // in the grid.
    TSys_UserModfrm rights(QStringLiteral("李会计"), QStringLiteral("操作员"));
    rights.resize(900, 520);
    rights.show();
    // findItems searches the whole tree. value(0) gives null when nothing matches, and then no
    // item is selected.
    rights.tree->setCurrentItem(
        rights.tree->findItems(QStringLiteral("系统管理"), Qt::MatchRecursive).value(0));
    settle();
    // Both windows side by side with a 16-pixel gap. At 560x360 and 900x520 the picture is 1476 by
    // 520.
    QPixmap pic(list.width() + rights.width() + 16, qMax(list.height(), rights.height()));
    // The background fills the gap and the space below the shorter list.
    pic.fill(QColor(0xe9, 0xf1, 0xfa));
    QPainter p(&pic);
    p.drawPixmap(0, 0, list.grab());
    // The rights window is drawn to the right of the list and the gap, both aligned at the top.
    p.drawPixmap(list.width() + 16, 0, rights.grab());
    p.end();
    save(pic, dir, "users-and-rights.png");
}

void goodsWindows(const QString& dir)
{
    const QSqlDatabase db = DmFrm->ADOConnMain;
    // Grid designs are registered again here, before the goods windows are built.
    RegisterAllGridDesigns();
    // Two decimals for quantities and prices in the windows drawn below.
    PubState.QuanDian = 2;
    PubState.PriceDian = 2;
    // The four unit words used below: 瓶 as the base unit, 箱 and 包 as the larger ones.
    for (const char* w : {"瓶", "箱", "包", "个"})
        // The factory rows may hold the word already.
        ExecSqlOn(db, QStringLiteral("INSERT INTO Z_Wordbook (Typenum, Words) VALUES ('01', ?)"),
                  {QString::fromUtf8(w)});
    // Two warehouses, 01 and 02. The stock rows below fill both, and the bill windows later type
    // 总仓, the name of 01.
    MustExec(db, QStringLiteral("INSERT INTO Z_Ck (cknum, ckname, isstop) VALUES ('01','总仓',0),"
                                "('02','门店',0)"));
    // One drink as saved: name, specification, reference price and the stock put into warehouse
    // 01.
    struct Item
    {
        const char* name;
        const char* spec;
        double price, stock;
    };
    const Item items[] = {{"矿泉水", "550ml", 1.5, 480}, {"可乐", "330ml", 2.5, 264},
                          {"橙汁", "1L", 6.8, 75},       {"苏打水", "400ml", 3, 120},
                          {"绿茶", "500ml", 3.5, 216},   {"咖啡饮料", "280ml", 5.5, 60},
                          {"酸奶", "200g", 4.2, 36},     {"纯牛奶", "250ml", 3.8, 300}};
    // Numbers the barcodes: the first drink gets 690123451 for the bottle and 690123461 for the
    // box. There is no padding, so the eighth ends in 8.
    int n = 0;
    for (const Item& it : items) {
        GoodsSaveRequest r;
        // The code is left for SaveGoods to assign; the outcome's code is what the stock rows use.
        r.autoCode = true;
        r.name = QString::fromUtf8(it.name);
        r.values = {{"spec", QString::fromUtf8(it.spec)}, {"Pinpai", QStringLiteral("清泉")}};
        // Three units: the base at factor 1 with a barcode, a box of 24 with a barcode, and a pack
        // of 6 with none.
        r.units[0] = {QStringLiteral("瓶"), 1, QStringLiteral("69012345%1").arg(++n), {}};
        r.units[1] = {QStringLiteral("箱"), 24, QStringLiteral("69012346%1").arg(n), {}};
        r.units[2] = {QStringLiteral("包"), 6, QString(), {}};
        // Eight prices for the base unit. At a price of 1.5 they are 1.05, 1.5, 1.35, 1.425, then
        // 1.5 four more times.
        r.units[0].prices = {it.price * 0.7, it.price, it.price * 0.9, it.price * 0.95,
                             it.price,       it.price, it.price,       it.price};
        // Called for unit 0 with its first price, and for unit 1 with the reference price.
        PropagateBasePrice(r.units, 0, r.units[0].prices[0]);
        PropagateBasePrice(r.units, 1, it.price);
        const GoodsSaveOutcome o = SaveGoods(r);
        // Warehouse 01 gets the full stock and 02 a quarter, each at a unit price of 1, so the
        // amount equals the quantity. Water gives 480 and 120.
        MustExec(db,
                 QStringLiteral("INSERT INTO V_Stock (Goodsnum, Cknum, batchnum, Quantity, Price,"
                                " Allsum) VALUES (?,'01','',?,1,?),(?,'02','',?,1,?)"),
                 {o.code, it.stock, it.stock, o.code, it.stock / 4, it.stock / 4});
    }
    // The dialog works on this record set; index 0 is the first goods by number.
    DataSet list;
    list.Open(QStringLiteral("SELECT * FROM Z_Goods ORDER BY Goodsnum"));
    {
        // Scoped so that the dialog is destroyed before the picker is opened.
        TZ_goodsaddfrm f(&list, 0, EditKind::Edit, QStringLiteral("TZ_Goodsfrm"), false, {});
        f.show();
        // Highlights a unit row other than the first.
        f.unitGrid->SetCurrentRecord(1);
        // One event pass of at most 50 ms, in place of settle.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        save(f.grab(), dir, "goods-dialog.png");
    }
    {
        // Scoped like the dialog above, so each window is gone before the next one.
        TSel_goodsfrm f(QString(), 1, 1);
        f.show();
        // Ticks one row's selection field, so the picture shows a chosen goods.
        f.ADOQuery1->SetValue(1, QStringLiteral("Sel"), 1);
        f.grid->SetCurrentRecord(1);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        save(f.grab(), dir, "goods-picker.png");
    }
}

} // namespace

// A dialog's picture inside a thin frame under a title bar with its
// caption (the offscreen platform draws no window decorations).
static QPixmap framed(QWidget& w)
{
    // The widget is grabbed as it is. The frame adds a 26-pixel title bar on top and one pixel on
    // the left, right and bottom, so a 400x300 dialog becomes 402 by 327.
    const QPixmap inner = w.grab();
    const int bar = 26;
    QPixmap pic(inner.width() + 2, inner.height() + bar + 1);
    // This colour shows as the border and the bar, since the grab covers the rest.
    pic.fill(QColor(0x4a, 0x6f, 0x9e));
    QPainter p(&pic);
    p.drawPixmap(1, bar, inner);
    p.setPen(Qt::white);
    QFont f = w.font();
    f.setBold(true);
    p.setFont(f);
    // The caption is drawn in bold white and vertically centred in the bar, inset 10 pixels on
    // each side.
    p.drawText(QRect(10, 0, pic.width() - 20, bar), Qt::AlignVCenter | Qt::AlignLeft,
               w.windowTitle());
    p.end();
    return pic;
}

// The opening stock: the list with goods of all three costing methods in
// one warehouse, the layers of a first-in-first-out goods with the entry
// of one open over them, and "辅助数量录入" with a box and a piece row.
static void openingStock(const QString& dir)
{
    const QSqlDatabase db = DmFrm->ADOConnMain;
    // One goods for each costing method named in Hstype, all active, with their pinyin and
    // category names.
    MustExec(db, QStringLiteral(
                     "INSERT INTO Z_Goods (Goodsnum, Goodsname, spec, Units, Hstypenum, Hstype,"
                     " IsLocknumRun, Isstop, Py, Goodssortname) VALUES"
                     " ('QC01','六角螺丝','M6','个',0,'移动加权平均法',0,0,'LJLS','五金'),"
                     " ('QC02','外墙乳胶漆','5L','桶',1,'分批计价法',0,0,'WQRJQ','涂料'),"
                     " ('QC03','铜芯电缆','2.5mm²','米',2,'先进先出法',0,0,'TXDL','电料')"));
    // QC01 has a box of 12 pieces and QC03 a roll of 100 metres; QC02 has only its base unit.
    MustExec(db, QStringLiteral("INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Unitstype,"
                                " Units, Fzsf) VALUES ('QC01',0,'基本单位','个',1),"
                                " ('QC01',1,'辅助单位1','箱',12),('QC02',0,'基本单位','桶',1),"
                                " ('QC03',0,'基本单位','米',1),('QC03',1,'辅助单位1','卷',100)"));
    // The average-cost goods gets its opening quantity and price in warehouse 01.
    SaveQcGoodsAvg(db, {"QC01", "01", "250", "0.35", "", {}});
    // Every entry goes to warehouse 01. Quantity and price are passed as text, as typed into the
    // entry.
    auto entry = [&](const char* goods, const char* batch, const QDate& d, const char* q,
                     const char* p) {
        QcBatchInput in;
        in.goods = QLatin1String(goods);
        in.cknum = QStringLiteral("01");
        in.batch = QLatin1String(batch);
        in.inDate = d;
        in.quantity = QLatin1String(q);
        in.price = QLatin1String(p);
        SaveQcGoodsBatch(db, in);
    };
    // The batch-costed goods gets two named batches with no date.
    entry("QC02", "P2501", {}, "12", "86");
    entry("QC02", "P2502", {}, "8", "88.5");
    // The first-in-first-out goods gets three unnamed layers, each dated, at rising prices of 3.2,
    // 3.35 and 3.4.
    entry("QC03", "", QDate(2025, 10, 8), "300", "3.2");
    entry("QC03", "", QDate(2025, 11, 15), "200", "3.35");
    entry("QC03", "", QDate(2025, 12, 2), "150", "3.4");
    // Returned as a pointer and deleted at the end of this function, after the dialogs that use
    // its query.
    TQc_goodsfrm* list = OpenQcGoods(QStringLiteral("shots"));
    list->show();
    list->resize(1320, 520); // wide enough for the price and amount columns
    // Selects the child whose key is warehouse 01. If none matches, the selection is left as it
    // is; if several match, the last one wins.
    QTreeWidgetItem* root = list->categoryTree->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->data(0, Qt::UserRole).toString() == QLatin1String("01"))
            list->categoryTree->setCurrentItem(root->child(i));
    // Points the grid at a row, and the layers dialog below is opened for row 2 of the list's
    // query.
    list->grid->SetCurrentRecord(2);
    settle();
    save(list->grab(), dir, "opening-stock-list.png");
    {
        // Opened over the list's query for row 2; the list must stay alive as long as this dialog
        // does.
        TQc_GoodsOthHsAddfrm layers(list->ADOQuery1, 2);
        layers.show();
        layers.resize(760, 560);
        layers.grid->SetCurrentRecord(1);
        settle();
        // The entry is opened on the layers dialog for editing the layer chosen above.
        TQc_GoodsOthHsINfrm in(&layers, EditKind::Edit);
        in.show();
        settle();
        // The entry over the empty part of the layers' grid, framed and
        // titled as the desktop shows a dialog, so that it reads as a
        // window of its own and leaves the rows and their totals in view.
        const QPixmap top = framed(in);
        QPixmap pic = layers.grab();
        QPainter p(&pic);
        // The framed entry sits 24 pixels from the right edge and 178 down, over the part of the
        // grid with no rows.
        p.drawPixmap(pic.width() - top.width() - 24, 178, top);
        p.end();
        save(pic, dir, "opening-stock-layers.png");
    }
    {
        // Opened for the goods with a 12-piece box.
        TQc_FzUnitsInFrm units(QStringLiteral("QC01"), QStringLiteral("六角螺丝"));
        units.show();
        // As typed: 20 boxes at 4.20 and 10 pieces at 0.35.
        units.rows->SetValue(1, QStringLiteral("fzQuan"), 20);
        units.rows->SetValue(1, QStringLiteral("Price"), 4.2);
        units.rows->SetValue(0, QStringLiteral("fzQuan"), 10);
        units.rows->SetValue(0, QStringLiteral("Price"), 0.35);
        settle();
        save(units.grab(), dir, "opening-units.png");
    }
    // The list is deleted only now, after the scoped dialogs that read its query are destroyed.
    delete list;
}

int main(int argc, char** argv)
{
    // An explicit platform from the environment is kept; otherwise the offscreen one is used.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("VELMORA_TEST_PG"); // the pictures show the embedded back end
    QApplication app(argc, argv);
    RegisterAllGridDesigns(); // the lists load their designed columns, as in the program
    const QStringList args = app.arguments();
    // Exactly one argument, the folder; anything else prints the usage and exits with 2.
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString dir = args.at(1);
    // Creates the folder and any missing parents; the saves report it if it still cannot be
    // written.
    QDir().mkpath(dir);

    Engine::InstallSqlFunctions();
    TestDb db;
    // Alive for the whole run: importDialog gives it a file answer, and OperatorUiText reads its
    // last message.
    ScriptedUi ui;
    // Logged in as the administrator on a set not started yet, as after a
    // first login; no reminders.
    SetDmFrm(db.dm.get());
    // The logged-in state the windows read: the set's database and number, and the administrator
    // as user with mode 0.
    PubState.ZtDbname = db.dbname;
    PubState.ZtAcctnum = QString::number(db.acctnum);
    PubState.Username = QStringLiteral("Admin");
    PubState.UserMod = 0;
    PubState.UserModname = QStringLiteral("系统管理员");
    // The main connection is opened only if the test database did not already open it.
    if (!db.dm->ADOConnMain.isOpen())
        db.dm->DataModuleCreate();
    // Both updates come before OpenOptions, which then loads the set as not started, with
    // reminders off.
    ExecSqlOn(db.dm->ADOConnMain,
              QStringLiteral("UPDATE Sys_Setup SET IsSysStat=0, IsCzyNofind=1 WHERE Autoid=1"));
    ExecSqlOn(
        db.dm->ADOConnConfig,
        QStringLiteral("UPDATE Sys_SetupCF SET IsShowTX=0, IsOutBackUpHint=1 WHERE Autoid=1"));
    db.dm->OpenOptions();
    // Writes the saved login settings, so the login windows show this set and user.
    AppFixture::WriteSettings(db, QString::number(db.acctnum), db.dbname,
                              QStringLiteral("示例帐套"), QStringLiteral("Admin"));
    PubState.ZtAcctname = QStringLiteral("示例帐套");
    {
        // Each window sits in its own scope and is destroyed before the next is built. These four
        // are saved right after show, with no settle.
        TLoginfrm login;
        login.show();
        save(login.grab(), dir, "login.png");
    }
    {
        TLoginSetupfrm setup(ClientSetupProfile());
        setup.show();
        save(setup.grab(), dir, "login-setup.png");
    }
    {
        TLoginSeldbfrm choice;
        choice.show();
        save(choice.grab(), dir, "login-seldb.png");
    }
    {
        TOth_aboutfrm about;
        about.show();
        save(about.grab(), dir, "about.png");
    }
    // The order matters: goodsWindows must come before billWindows, whose bills use its goods,
    // warehouses and stock.
    listWithTotals(dir);
    customers(dir);
    importDialog(dir, ui);
    usersAndRights(dir);
    goodsWindows(dir);
    openingStock(dir);
    {
        // The company name, phone, address and contact are filled in so that the options window
        // shows them.
        ExecSqlOn(db.dm->ADOConnMain,
                  QStringLiteral("UPDATE Sys_Setup SET Groupname=?, Tel=?, Groupadd=?, lxman=? "
                                 "WHERE Autoid=1"),
                  {QStringLiteral("示例商贸有限公司"), QStringLiteral("010-12345678"),
                   QStringLiteral("北京市朝阳区示例路8号"), QStringLiteral("王经理")});
        db.dm->ADOSys.Cancel();
        TSys_setupfrm options;
        options.show();
        settle();
        save(options.grab(), dir, "options.png");
        // The second tab is drawn from the same window, after a settle so it is laid out.
        options.tab1->setCurrentIndex(1);
        settle();
        save(options.grab(), dir, "options-general.png");
    }
    // Runs after the options pictures; billWindows marks the set as started and sets its current
    // date itself.
    billWindows(dir);
    {
        // The month-end close of the started set, and the carry-over.
        ExecSqlOn(db.dm->ADOConnMain,
                  QStringLiteral("UPDATE Sys_Setup SET IsSysStat=1, StatDate=?, NowDate=? "
                                 "WHERE Autoid=1"),
                  {QStringLiteral("2024-01-01"), QStringLiteral("2024-03-01")});
        // Options are reloaded so that both windows see the new start and current dates.
        db.dm->OpenOptions();
        TSys_MonBeoverfrm close;
        close.show();
        settle();
        save(close.grab(), dir, "month-close.png");
        TSys_ZTOverfrm carry;
        carry.show();
        settle();
        save(carry.grab(), dir, "carry-over.png");
    }
    // 0 only if no picture or bill step cleared g_ok.
    return g_ok ? 0 : 1;
}

// ---- The bill windows: a purchase receipt being entered with the goods
// picker open over it, and an approved sales delivery. Run after
// goodsWindows, whose goods, warehouses and stock they use.

#include "BaseMdiBillYw.h"
#include "DialogExec.h"
#include "FundsBills.h"
#include "PickerForms.h"
#include "Sel_HeadBill.h"
#include "TradeBills.h"
#include "WarehouseBills.h"

#include <QDateEdit>

// The last text the operator was shown.
static QString OperatorUiText()
{
    // When the operator interface is not the scripted one, the cast gives null and the text is
    // empty.
    auto* ui = dynamic_cast<ScriptedUi*>(OperatorUi());
    return ui ? ui->lastInfo() : QString();
}

// A name typed into a header box and the box left, as a clerk does.
static void typeBox(TBasemdibillfrm* f, QLineEdit* box, const QString& text)
{
    // The text is typed first, then the lookup is marked pending and the box left, so the window
    // resolves what was typed, such as the pinyin QQYP, into the record.
    box->setText(text);
    f->LookupPending = 1;
    f->LookupExit(box);
}

static void billWindows(const QString& dir)
{
    const QSqlDatabase db = DmFrm->ADOConnMain;
    // Marks the set as started with a current date and turns IsEntmenisOne on, before any bill
    // window is opened.
    ExecSqlOn(db, QStringLiteral("UPDATE Sys_Setup SET IsSysStat=1, NowDate='2024-01-01', "
                                 "IsEntmenisOne=1 WHERE Autoid=1"));
    // The supplier's pinyin QQYP and the customer's DCBLD below are what the header boxes are
    // typed with.
    ExecSqlOn(db, QStringLiteral("INSERT INTO Z_Gys (gysnum, gysname, py, lxman, tel, isstop) "
                                 "VALUES ('GYS001', '清泉饮品批发', 'QQYP', '李四', "
                                 "'13800001111', 0)"));
    ExecSqlOn(db, QStringLiteral("INSERT INTO Z_Kh (khnum, khname, py, lxman, tel, isstop) "
                                 "VALUES ('KH001', '东城便利店', 'DCBLD', '赵六', '13900002222', "
                                 "0)"));
    // Every set starts with its cash account "现金" (names of accounts are
    // unique): it is the one the windows below find by that name, and it
    // opens with 5,000 in it.
    if (!ExecSqlOn(db,
                   QStringLiteral("UPDATE Z_Bank SET QcBankBal=5000, BankBal=5000 "
                                  "WHERE Bankname=?"),
                   {QStringLiteral("现金")})) {
        // A missing cash account is reported, but the pictures are still drawn.
        std::fprintf(stderr, "the cash account was not set up\n");
        g_ok = false;
    }
    // The employee whose name is typed into every bill header below.
    ExecSqlOn(db, QStringLiteral("INSERT INTO Z_Yg (ygnum, ygname, isstop) VALUES ('YG001', "
                                 "'王经理', 0)"));
    // Options are reloaded first; the two price choices are then set and posted on top of them.
    DmFrm->OpenOptions();
    // New lines take the goods' reference prices.
    DmFrm->ADOSysCF.Set(WsOpt::SetInPricenum, 3);
    DmFrm->ADOSysCF.Set(WsOpt::SetOutPricenum, 3);
    DmFrm->ADOSysCF.Post();
    // Two decimals for sums on the bills.
    PubState.SumDian = 2;
    RegisterTradeBillWindows();
    // Sets a line's field, then tells the window that cell was left, under the field's lower-case
    // name: "Quantity" becomes "quantity".
    auto typeCell = [](TBasemdibillywfrm* f, int row, const char* field, const QVariant& v) {
        f->ADOList->SetValue(row, QLatin1String(field), v);
        f->CellLeft(row, QString::fromLatin1(field).toLower());
    };
    {
        // The window is closed at the end of the block but never deleted here.
        TBill_GoodsInFrm* f = ShowBillGoodsIn(QStringLiteral("shots"));
        f->resize(1100, 620);
        f->show();
        typeBox(f, f->Gysname, QStringLiteral("QQYP"));
        typeBox(f, f->ckname, QStringLiteral("总仓"));
        typeBox(f, f->ygname, QStringLiteral("王经理"));
        f->zy->setText(QStringLiteral("月初补货"));
        const QStringList codes = {QStringLiteral("GS00001"), QStringLiteral("GS00002"),
                                   QStringLiteral("GS00005")};
        // Three lines with quantities 24, 48 and 72.
        for (int i = 0; i < codes.size(); ++i) {
            const int row = f->NewLine();
            f->SetLineGoods(row, codes.at(i));
            typeCell(f, row, "Quantity", 24 * (i + 1));
        }
        f->DBGridEh1->SetCurrentRecord(2);
        // The goods picker over the receipt, as the operator sees it.
        SetDialogRunner([&](QDialog& d) {
            d.show();
            if (auto* p = qobject_cast<TSel_goodsfrm*>(&d))
                p->grid->SetCurrentRecord(3);
            settle();
            QPixmap pic = f->grab();
            QPainter paint(&pic);
            const QPixmap over = d.grab();
            paint.drawPixmap((pic.width() - over.width()) / 2, 150, over);
            paint.end();
            save(pic, dir, "purchase-receipt-entry.png");
            return 0;
        });
        // Pressing the goods cell's button opens the picker, which is only drawn here.
        RunAction([&] { f->DBGridEh1EditButtonClick(QStringLiteral("goodsnum")); });
        // Cleared at once, so later dialogs run as usual rather than being drawn.
        SetDialogRunner({});
        // Received and approved: the stock the delivery below takes.
        if (!RunAction([&] { f->bshClick(); })) {
            std::fprintf(stderr, "the purchase receipt was not approved: %s\n",
                         qPrintable(OperatorUiText()));
            g_ok = false;
        }
        f->close();
    }
    {
        TBill_GoodsOutfrm* f = ShowBillGoodsOut(QStringLiteral("shots"));
        f->resize(1100, 620);
        f->show();
        // The same header typing as the receipt, with the customer's pinyin.
        typeBox(f, f->khname, QStringLiteral("DCBLD"));
        typeBox(f, f->ckname, QStringLiteral("总仓"));
        typeBox(f, f->ygname, QStringLiteral("王经理"));
        f->zy->setText(QStringLiteral("门店配送"));
        const QStringList codes = {QStringLiteral("GS00001"), QStringLiteral("GS00002"),
                                   QStringLiteral("GS00005")};
        // Quantities 6, 12 and 18, all within the stock received above.
        for (int i = 0; i < codes.size(); ++i) {
            const int row = f->NewLine();
            f->SetLineGoods(row, codes.at(i));
            typeCell(f, row, "Quantity", 6 * (i + 1));
        }
        // A rebate of 95 on the second line only.
        typeCell(f, 1, "Rebate", 95);
        // The payment part is opened first, so that the cash account can then be typed into its
        // box.
        RunAction([&] { f->btPayClick(); });
        typeBox(f, f->bankname, QStringLiteral("现金"));
        if (!RunAction([&] { f->bshClick(); })) {
            std::fprintf(stderr, "the sales delivery was not approved: %s\n",
                         qPrintable(OperatorUiText()));
            g_ok = false;
        }
        settle();
        save(f->grab(), dir, "sales-delivery-approved.png");
        f->close();
    }
    // The warehouse bills are registered only now, just before their windows are opened.
    RegisterWarehouseBillWindows();
    {
        // A transfer to the shop at a new value: the in-side columns.
        TBill_CKDBfrm* f = ShowBillCkDB(QStringLiteral("shots"));
        f->resize(1100, 620);
        f->show();
        // The second bill type is chosen before the header is filled.
        f->billtype->setCurrentIndex(1);
        typeBox(f, f->ckname, QStringLiteral("总仓"));
        // The receiving warehouse is set directly, by name and by its code 02, instead of being
        // looked up.
        f->InCkname->setText(QStringLiteral("门店"));
        f->CurInCknum = QStringLiteral("02");
        typeBox(f, f->ygname, QStringLiteral("王经理"));
        f->zy->setText(QStringLiteral("门市上架，按零售成本入账"));
        const QStringList codes = {QStringLiteral("GS00001"), QStringLiteral("GS00002")};
        for (int i = 0; i < codes.size(); ++i) {
            const int row = f->NewLine();
            f->SetLineGoods(row, codes.at(i));
            typeCell(f, row, "Quantity", 6 * (i + 1));
        }
        // The first line's in-price is set 10 percent over its price, so a price of 1.5 becomes
        // 1.65.
        typeCell(f, 0, "InPrice", f->ADOList->Value(0, QStringLiteral("Price")).toDouble() * 1.1);
        f->DBGridEh1->SetCurrentRecord(0);
        settle();
        save(f->grab(), dir, "transfer-new-value-entry.png");
        // The transfer is never saved; the modified flag is cleared before closing.
        f->IsModified = 0;
        f->close();
    }
    {
        // An assembly: the gift box in the upper grid, its parts below.
        TBill_CkZZCXFrm* f = ShowBillCkZZCX(QStringLiteral("shots"));
        f->resize(1100, 620);
        f->show();
        typeBox(f, f->ygname, QStringLiteral("王经理"));
        f->zy->setText(QStringLiteral("组装节日礼盒"));
        // The assembled goods goes in the upper grid, and its helper gets the database after the
        // line is added.
        const int main = f->Calc2->AppendLine();
        f->Calc2->SetDb(db);
        // The gift box is filled from warehouse 01, given its code and name.
        f->Calc2->FillGoods(main, QStringLiteral("GS00005"), QStringLiteral("01"),
                            QStringLiteral("总仓"));
        f->ADOList2->SetValue(main, QStringLiteral("Quantity"), 2);
        // Quantity 2 in the upper grid, then the cell is left, as in typeCell.
        f->MainCellLeft(main, QStringLiteral("quantity"));
        const QStringList codes = {QStringLiteral("GS00001"), QStringLiteral("GS00002")};
        for (int i = 0; i < codes.size(); ++i) {
            const int row = f->NewLine();
            f->SetLineGoods(row, codes.at(i));
            // Each part line gets the warehouse name and is left through that cell too, then gets
            // quantities 2 and 4.
            f->ADOList->SetValue(row, QStringLiteral("Ckname"), QStringLiteral("总仓"));
            f->CellLeft(row, QStringLiteral("ckname"));
            typeCell(f, row, "Quantity", 2 * (i + 1));
        }
        // A failed save is reported with the last operator message, and the picture is still
        // drawn.
        if (!RunAction([&] { f->BsaveClick(); })) {
            std::fprintf(stderr, "the assembly was not saved: %s\n", qPrintable(OperatorUiText()));
            g_ok = false;
        }
        settle();
        save(f->grab(), dir, "assembly-both-grids.png");
        f->close();
    }
    // Runs here, after the receipt and delivery it settles and before the trade-cycle bills below.
    fundsWindows(dir);
    // The trade cycle's windows, after the money windows that settle the
    // receipt and delivery above.
    auto fail = [](const char* what) {
        std::fprintf(stderr, "%s: %s\n", what, qPrintable(OperatorUiText()));
        g_ok = false;
    };
    // Source lines: the picker ticks every line of the first bill it lists.
    auto pickSources = [] {
        SetDialogRunner([](QDialog& d) {
            auto* p = qobject_cast<TSel_Oldbillfrm*>(&d);
            if (!p)
                return 0;
            p->sdate->setDate(QDate(2000, 1, 1));
            p->Find();
            if (p->AdoMain->RecordCount() == 0)
                return 0;
            p->MainGrid->SetCurrentRecord(0);
            p->LoadLines();
            p->TickAll(true);
            p->Confirm();
            return 1;
        });
    };
    {
        // A purchase order approved, and the receipt "生成采购单" fills.
        TBill_GoodsInDDfrm* f = ShowBillGoodsInDD(QStringLiteral("shots"));
        f->resize(1100, 620);
        f->show();
        typeBox(f, f->Gysname, QStringLiteral("QQYP"));
        typeBox(f, f->ygname, QStringLiteral("王经理"));
        // The pay day is set a week from the day of the run.
        f->PayDay->setDate(QDate::currentDate().addDays(7));
        f->Place->setText(QStringLiteral("总仓收货区"));
        f->zy->setText(QStringLiteral("节前备货"));
        const QStringList codes = {QStringLiteral("GS00001"), QStringLiteral("GS00002")};
        // Lines of 48 and 96.
        for (int i = 0; i < codes.size(); ++i) {
            const int row = f->NewLine();
            f->SetLineGoods(row, codes.at(i));
            typeCell(f, row, "Quantity", 48 * (i + 1));
        }
        if (!RunAction([&] { f->bshClick(); }))
            fail("the purchase order was not approved");
        settle();
        save(f->grab(), dir, "purchase-order-approved.png");
        // Generates a receipt from the approved order. ShowBillGoodsIn is called again, and its
        // window is drawn without another show.
        RunAction([&] { f->BtCGDClick(); });
        TBill_GoodsInFrm* r = ShowBillGoodsIn(QStringLiteral("shots"));
        r->resize(1100, 620);
        settle();
        save(r->grab(), dir, "receipt-from-order.png");
        // This receipt is never saved, so its modified flag is cleared before closing.
        r->IsModified = 0;
        r->close();
    }
    {
        // Goods placed with a customer, then some taken back: red lines.
        TBill_GoodsOutWTFrm* f = ShowBillGoodsOutWT(QStringLiteral("shots"));
        f->resize(1100, 620);
        f->show();
        typeBox(f, f->khname, QStringLiteral("DCBLD"));
        typeBox(f, f->ckname, QStringLiteral("总仓"));
        // One line of 12, approved first, so that the return below has a source bill to pick.
        const int row = f->NewLine();
        f->SetLineGoods(row, QStringLiteral("GS00001"));
        typeCell(f, row, "Quantity", 12);
        if (!RunAction([&] { f->bshClick(); }))
            fail("the consignment-out bill was not approved");
        // A new bill of the second type is then started for the same customer.
        RunAction([&] { f->BaddClick(); });
        f->billtype->setCurrentIndex(1);
        typeBox(f, f->khname, QStringLiteral("DCBLD"));
        pickSources();
        // The runner must be installed before the button, and is cleared right after.
        RunAction([&] { f->btSelddClick(); });
        SetDialogRunner({});
        // Only when the picker loaded lines does the first line's quantity become 4 of the 12
        // placed.
        if (f->ADOList->RecordCount() > 0)
            typeCell(f, 0, "Quantity", 4);
        settle();
        save(f->grab(), dir, "consignment-out-return.png");
        f->IsModified = 0;
        f->close();
    }
    {
        // A sales return against the delivery above, refunded at once.
        TBill_GoodsOutBackfrm* f = ShowBillGoodsOutBack(QStringLiteral("shots"));
        f->resize(1100, 620);
        f->show();
        typeBox(f, f->khname, QStringLiteral("DCBLD"));
        // Lines come from the picker as in the consignment bill; the first line's quantity becomes
        // 2.
        pickSources();
        RunAction([&] { f->btSelddClick(); });
        SetDialogRunner({});
        if (f->ADOList->RecordCount() > 0)
            typeCell(f, 0, "Quantity", 2);
        // The refund goes to the cash account, typed after the payment part is opened.
        RunAction([&] { f->btPayClick(); });
        typeBox(f, f->bankname, QStringLiteral("现金"));
        if (!RunAction([&] { f->bshClick(); }))
            fail("the sales return was not approved");
        settle();
        save(f->grab(), dir, "sales-return-approved.png");
        f->close();
    }
}

// A payment with the source-bill picker open over it, and a write-off
// after "自动分配". Run after the bills above, whose receipt and delivery
// they settle.
static void fundsWindows(const QString& dir)
{
    // The funds bills are registered just before their windows are opened.
    RegisterFundsBillWindows();
    {
        TBill_ZJpayfrm* f = ShowBillZjPay(QStringLiteral("shots"));
        f->resize(1100, 620);
        f->show();
        typeBox(f, f->Gysname, QStringLiteral("QQYP"));
        typeBox(f, f->bankname, QStringLiteral("现金"));
        f->zy->setText(QStringLiteral("支付货款"));
        // Ticks every listed source bill, draws the picker over the payment at the same place as
        // the goods picker, and returns 0.
        SetDialogRunner([&](QDialog& d) {
            d.show();
            if (auto* p = qobject_cast<TSel_headbillfrm*>(&d))
                p->TickAll(true);
            settle();
            QPixmap pic = f->grab();
            QPainter paint(&pic);
            const QPixmap over = d.grab();
            paint.drawPixmap((pic.width() - over.width()) / 2, 150, over);
            paint.end();
            save(pic, dir, "payment-picker.png");
            return 0;
        });
        // The picker is only drawn; the payment is closed without being saved.
        RunAction([&] { f->btreClick(); });
        SetDialogRunner({});
        f->close();
    }
    {
        const Engine::Actor who{QStringLiteral("Admin"), {}};
        // Into the cash account the delivery above was paid to.
        const QString cash = ScalarOn(DmFrm->ADOConnMain,
                                      QStringLiteral("SELECT Banknum FROM Z_Bank WHERE Bankname=?"),
                                      {QStringLiteral("现金")})
                                 .toString();
        // An advance of 80 from the customer into cash.
        Engine::Bill adv{QStringLiteral("XSSK"),
                         {},
                         {{"Billdate", GetServerDate()},
                          {"KhNum", "KH001"},
                          {"GetTypenum", 1},
                          {"GetType", QStringLiteral("预收款")},
                          {"GetSum", 80.0},
                          {"Banknum", cash}},
                         {}};
        // The delivery above was paid at once: a receivable raised by hand
        // is what the advance settles.
        Engine::Bill due{QStringLiteral("YSTZ"),
                         {},
                         {{"Billdate", GetServerDate()},
                          {"KhNum", "KH001"},
                          {"Othbilltypenum", 0},
                          {"Othbilltype", QStringLiteral("应收款增加")},
                          {"TzSum", 120.0}},
                         {}};
        // Each step runs only if the one before succeeded: the receivable is saved and approved
        // before the advance. o keeps the first failure, which is reported below.
        Engine::Outcome o = Engine::SaveBill(DmFrm->ADOConnMain, due, who);
        if (o.ok)
            o = Engine::ApproveBill(DmFrm->ADOConnMain, due.code, o.billnum, who);
        if (o.ok)
            o = Engine::SaveBill(DmFrm->ADOConnMain, adv, who);
        if (o.ok)
            o = Engine::ApproveBill(DmFrm->ADOConnMain, adv.code, o.billnum, who);
        TBill_ZjHxFrm* f = ShowBillZjHx(QStringLiteral("shots"));
        f->resize(1100, 620);
        f->show();
        typeBox(f, f->khname, QStringLiteral("DCBLD"));
        f->zy->setText(QStringLiteral("预收款冲抵货款"));
        // This runner ticks every source bill, confirms, and returns 1, for both picks below.
        SetDialogRunner([](QDialog& d) {
            if (auto* p = qobject_cast<TSel_headbillfrm*>(&d)) {
                p->TickAll(true);
                p->BtselClick();
            }
            return 1;
        });
        // Fills the upper grid first, then the lower one, each through the picker.
        RunAction([&] { f->PickInto(f->DBGridMain); });
        RunAction([&] { f->PickInto(f->DBGridEh1); });
        SetDialogRunner({});
        // The allocation runs with no runner left installed.
        RunAction([&] { f->btfpClick(); });
        // Fails if any engine step failed, or if the window ended with no lines after the
        // allocation.
        if (!o.ok || f->ADOList->RecordCount() == 0) {
            std::fprintf(stderr, "the write-off has no lines: %s\n", qPrintable(o.message));
            g_ok = false;
        }
        settle();
        save(f->grab(), dir, "write-off-allocated.png");
        f->close();
    }
}
