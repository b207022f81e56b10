#include "Dm.h"
#include "ImportData.h"
#include "ImportSheet.h"
#include "PubState.h"
#include "TestDb.h"

#include <QtTest>
#include <xlsxwriter.h>

// Excel import of master data: the reader finds the sheet's real extent, and
// the import adds, skips or overwrites in place, in one transaction.
class TestMdImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void readsDataBelowRowOne();
    void importModes_data();
    void importModes();
    void overwriteKeepsBalancesAndKey();
    void goodsBarConflictReported();
    void failedImportLeavesNothing();

private:
    // A workbook whose first sheet "客户" has its titles in row 3 from
    // column B, then the rows given (code, name, credit).
    QString customerBook(const QList<QStringList>& rows);
    std::unique_ptr<TestDb> t;
};

void TestMdImport::init()
{
    t = std::make_unique<TestDb>();
    PubState.Username = QStringLiteral("Admin");
}

void TestMdImport::cleanup()
{
    t.reset();
}

QString TestMdImport::customerBook(const QList<QStringList>& rows)
{
    const QString path = t->root + QStringLiteral("/kh.xlsx");
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    workbook_add_worksheet(wb, "说明");
    lxw_worksheet* ws = workbook_add_worksheet(wb, "客户");
    worksheet_write_string(ws, 0, 0, "客户资料", nullptr);
    const char* titles[] = {"编号", "名称", "额度"};
    for (int c = 0; c < 3; ++c)
        worksheet_write_string(ws, 2, lxw_col_t(c + 1), titles[c], nullptr);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            const QByteArray v = rows[r][c].toUtf8();
            if (v.isEmpty())
                continue;
            bool num = false;
            const double d = rows[r][c].toDouble(&num);
            if (num && c == 2)
                worksheet_write_number(ws, lxw_row_t(r + 3), lxw_col_t(c + 1), d, nullptr);
            else
                worksheet_write_string(ws, lxw_row_t(r + 3), lxw_col_t(c + 1), v.constData(),
                                       nullptr);
        }
    }
    if (workbook_close(wb) != LXW_NO_ERROR)
        qFatal("workbook not written");
    return path;
}

void TestMdImport::readsDataBelowRowOne()
{
    const QString path = customerBook({{"K1", "甲", "1"}, {"K2", "乙", "2"}, {"K3", "丙", "3"}});
    QStringList names;
    QString error;
    QVERIFY2(ReadSheetNames(path, &names, &error), qPrintable(error));
    QCOMPARE(names, (QStringList{"说明", "客户"}));
    SheetCells s;
    QVERIFY2(ReadSheet(path, 1, &s, &error), qPrintable(error));
    // The titles start in row 3: the last data row is row 6, not 4.
    QCOMPARE(s.lastRow, 6);
    QCOMPARE(s.lastCol, 4);
    QCOMPARE(s.cell(6, 3), QStringLiteral("丙"));
    QCOMPARE(s.cell(6, 4), QStringLiteral("3"));
    const auto titles = ReadTitles(s, 3, 2);
    QCOMPARE(titles.size(), 3);
    QCOMPARE(titles[1], (std::pair<int, QString>{3, QStringLiteral("名称")}));
}

// A sheet from rows of texts, starting at row 1, column 1.
SheetCells sheetOf(const QList<QStringList>& rows)
{
    SheetCells s;
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            s.set(r + 1, c + 1, rows[r][c]);
    return s;
}

struct ModeCase
{
    bool autoCode;
    bool overwrite;
    int imported, skipped, overwritten, missing;
    const char* k1Name; // name of K1 after the import
    int customers;      // rows of Z_Kh after the import
};
Q_DECLARE_METATYPE(ModeCase)

void TestMdImport::importModes_data()
{
    QTest::addColumn<ModeCase>("c");
    // K1 exists before the import as "旧"; the sheet holds K1, K2 and a row
    // without a name.
    QTest::newRow("skip") << ModeCase{false, false, 1, 1, 0, 1, "旧", 2};
    QTest::newRow("overwrite") << ModeCase{false, true, 1, 0, 1, 1, "新甲", 2};
    QTest::newRow("automatic codes") << ModeCase{true, false, 2, 0, 0, 1, "旧", 3};
}

void TestMdImport::importModes()
{
    QFETCH(ModeCase, c);
    const QSqlDatabase db = DmFrm->ADOConnMain;
    MustExec(
        db,
        "INSERT INTO Z_Kh (khnum, khname, khsortnum, khsortname) VALUES ('K1','旧','0001','批发')");
    const QString path =
        customerBook({{"K1", "新甲", "100"}, {"K2", "长城商行", "x"}, {"K3", "", "5"}});
    SheetCells s;
    QString error;
    QVERIFY(ReadSheet(path, 1, &s, &error));
    ImportRequest req;
    req.kind = QStringLiteral("kh");
    req.startRow = 3;
    req.autoCode = c.autoCode;
    req.overwrite = c.overwrite;
    req.columnOf = {{"khnum", 2}, {"khname", 3}, {"xysum", 4}};
    int calls = 0;
    const ImportOutcome o = ImportRows(s, req, [&](int, int total) {
        ++calls;
        QCOMPARE(total, 3);
    });
    QCOMPARE(calls, 3);
    QCOMPARE(o.imported, c.imported);
    QCOMPARE(o.skipped, c.skipped);
    QCOMPARE(o.overwritten, c.overwritten);
    QCOMPARE(o.missing, c.missing);
    QCOMPARE(ScalarOn(db, "SELECT khname FROM Z_Kh WHERE khnum='K1'").toString(),
             QString::fromUtf8(c.k1Name));
    QCOMPARE(ScalarOn(db, "SELECT COUNT(*) FROM Z_Kh").toInt(), c.customers);
    // A new customer gets the fixed values, its search code and 0 for a
    // credit that is no number.
    QSqlQuery q = RunQuery(db, "SELECT khsortnum, Grade, py, xysum FROM Z_Kh WHERE khname=?",
                           {QStringLiteral("长城商行")});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("00"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("零售客户"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("CCSH"));
    QCOMPARE(q.value(3).toDouble(), 0.0);
    QCOMPARE(ScalarOn(db, "SELECT COUNT(*) FROM Sys_logs WHERE Edittype='数据导入'").toInt(), 1);
}

void TestMdImport::overwriteKeepsBalancesAndKey()
{
    const QSqlDatabase db = DmFrm->ADOConnMain;
    MustExec(db, "INSERT INTO Z_Kh (khnum, khname, khsortnum, khsortname, khbal, Qcys, isstop) "
                 "VALUES ('K1','旧','0001','批发',250,100,1)");
    const int autoid = ScalarOn(db, "SELECT Autoid FROM Z_Kh WHERE khnum='K1'").toInt();
    SheetCells s;
    QString error;
    QVERIFY(ReadSheet(customerBook({{"K1", "新甲", "900"}}), 1, &s, &error));
    ImportRequest req{
        QStringLiteral("kh"), 3, false, true, {{"khnum", 2}, {"khname", 3}, {"xysum", 4}}};
    QCOMPARE(ImportRows(s, req).overwritten, 1);
    QSqlQuery q = RunQuery(db, "SELECT Autoid, khname, khbal, Qcys, khsortnum, isstop, xysum, py "
                               "FROM Z_Kh WHERE khnum='K1'");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), autoid);
    QCOMPARE(q.value(1).toString(), QStringLiteral("新甲"));
    QCOMPARE(q.value(2).toDouble(), 250.0);
    QCOMPARE(q.value(3).toDouble(), 100.0);
    QCOMPARE(q.value(4).toString(), QStringLiteral("0001"));
    QCOMPARE(q.value(5).toInt(), 1);
    QCOMPARE(q.value(6).toDouble(), 900.0);
    QCOMPARE(q.value(7).toString(), QStringLiteral("XJ"));
}

void TestMdImport::goodsBarConflictReported()
{
    const QSqlDatabase db = DmFrm->ADOConnMain;
    MustExec(db, "INSERT INTO Z_Goods (Goodsnum, Goodsname, Bar) VALUES ('G1','旧','690')");
    MustExec(db, "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf, Bar) "
                 "VALUES ('G1',0,'个',1,'690')");
    const SheetCells s = sheetOf({{"名称", "条码"}, {"空调", "690"}, {"调料", "691"}});
    ImportRequest req{QStringLiteral("goods"), 1, true, false, {{"Goodsname", 1}, {"Bar", 2}}};
    const ImportOutcome o = ImportRows(s, req);
    QCOMPARE(o.imported, 2);
    QCOMPARE(o.barConflicts.size(), 1);
    QVERIFY(o.barConflicts[0].contains("690"));
    QCOMPARE(ScalarOn(db, "SELECT COUNT(*) FROM Z_GoodsUnits WHERE Bar='690'").toInt(), 1);
    QSqlQuery q = RunQuery(db,
                           "SELECT g.Goodssortnum, g.Units, g.Py, u.Fzsf, u.Unitstypenum, u.Bar "
                           "FROM Z_Goods g JOIN Z_GoodsUnits u ON u.Goodsnum=g.Goodsnum "
                           "WHERE g.Goodsname=?",
                           {QStringLiteral("调料")});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("00"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("个"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("TL"));
    QCOMPARE(q.value(3).toDouble(), 1.0);
    QCOMPARE(q.value(4).toInt(), 0);
    QCOMPARE(q.value(5).toString(), QStringLiteral("691"));
}

void TestMdImport::failedImportLeavesNothing()
{
    const QSqlDatabase db = DmFrm->ADOConnMain;
    const SheetCells s = sheetOf({{"编码", "名称"}, {"Y1", "曾国藩"}, {"Y2", "单田芳"}});
    ImportRequest req{QStringLiteral("yg"), 1, false, false, {{"ygnum", 1}, {"ygname", 2}}};
    // The table refuses the second row (a name index made for the test):
    // the first row goes too, and no log row says the import happened.
    MustExec(db, "CREATE UNIQUE INDEX UX_test_ygname ON Z_Yg (ygname)");
    MustExec(db, "INSERT INTO Z_Yg (ygnum, ygname) VALUES ('Y0','单田芳')");
    QVERIFY_THROWS_EXCEPTION(DbError, ImportRows(s, req));
    QCOMPARE(ScalarOn(db, "SELECT COUNT(*) FROM Z_Yg").toInt(), 1);
    QCOMPARE(ScalarOn(db, "SELECT COUNT(*) FROM Sys_logs WHERE Edittype='数据导入'").toInt(), 0);
    MustExec(db, "DELETE FROM Z_Yg");
    QCOMPARE(ImportRows(s, req).imported, 2);
    QCOMPARE(ScalarOn(db, "SELECT py FROM Z_Yg WHERE ygnum='Y2'").toString(),
             QStringLiteral("STF"));
}

QTEST_GUILESS_MAIN(TestMdImport)
#include "tst_mdimport.moc"
