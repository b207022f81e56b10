/*
 * Tests the master-data import from Excel: the sheet readers, the checks that refuse a request
 * before any row is read, and ImportRows with its outcome counts, database effects and summary
 * text. Each test gets a fresh TestDb from init. Most tests build a SheetCells in one of two ways:
 * by reading a workbook (the committed .xls, an .xlsx written with libxlsxwriter, or raw XML parts
 * zipped with minizip), or directly with sheetOf. A request names the record kind, the first title
 * row, the code and duplicate modes, and a field-to-column map. ImportRequestRefusal is checked
 * before ImportRows where a test needs a ready request, and a failed import is thrown as
 * ImportFailed.
 */
#include "Dm.h"
#include "ImportData.h"
#include "ImportSheet.h"
#include "PubState.h"
#include "SourcePath.h"
#include "TestDb.h"

#include <QtTest>
#include <minizip/zip.h>
#include <xlsxwriter.h>

// Excel import of master data: the reader finds the sheet's real extent, and
// the import adds, skips or overwrites in place, in one transaction.
class TestMdImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void readsDataBelowRowOne_data();
    void readsDataBelowRowOne();
    void refusalsBeforeImport_data();
    void refusalsBeforeImport();
    void importModes_data();
    void importModes();
    void overwriteKeepsBalancesAndKey_data();
    void overwriteKeepsBalancesAndKey();
    void goodsBarConflictReported();
    void failedImportLeavesNothing();
    void damagedReferencesRefused_data();
    void damagedReferencesRefused();
    void datesReadAsDates();
    void importedDatesAreDates_data();
    void importedDatesAreDates();

private:
    // A workbook whose second sheet "客户" has its titles in row 3 from
    // column B, then the rows given (code, name, credit).
    QString customerBook(const QList<QStringList>& rows);
    // The committed .xls fixture, or an .xlsx written with the same rows.
    QString fixture(const QString& type);
    // Recreated in init and destroyed in cleanup, so each test runs against an empty database; its
    // root directory also holds the workbooks the test writes.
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
    // Each call writes the same file name, replacing any earlier book of this test.
    const QString path = t->root + QStringLiteral("/kh.xlsx");
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    // The caption sheet comes first, which makes the customer sheet index 1, the zero-based index
    // the tests pass to ReadSheet.
    workbook_add_worksheet(wb, "说明");
    lxw_worksheet* ws = workbook_add_worksheet(wb, "客户");
    // A1 holds a caption, so the used range starts at row 1 although the titles are in row 3;
    // readsDataBelowRowOne expects usedRows() of 7 from this.
    worksheet_write_string(ws, 0, 0, "客户资料", nullptr);
    const char* titles[] = {"编号", "名称", "额度"};
    for (int c = 0; c < 3; ++c)
        worksheet_write_string(ws, 2, lxw_col_t(c + 1), titles[c], nullptr);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            const QByteArray v = rows[r][c].toUtf8();
            // An empty text writes no cell at all, so K3's missing name is an absent cell rather
            // than an empty string.
            if (v.isEmpty())
                continue;
            bool num = false;
            const double d = rows[r][c].toDouble(&num);
            // Only the credit column (c == 2) becomes a number. A numeric-looking code such as
            // 1001 stays a string here, while the .xls fixture stores it as a number, so both
            // readers must give back "1001".
            if (num && c == 2)
                worksheet_write_number(ws, lxw_row_t(r + 3), lxw_col_t(c + 1), d, nullptr);
            else
                worksheet_write_string(ws, lxw_row_t(r + 3), lxw_col_t(c + 1), v.constData(),
                                       nullptr);
        }
    }
    // workbook_close is what writes the file; the run stops here instead of letting later reads
    // fail with unrelated errors.
    if (workbook_close(wb) != LXW_NO_ERROR)
        qFatal("workbook not written");
    return path;
}

// A sheet from rows of texts, starting at row 1, column 1.
SheetCells sheetOf(const QList<QStringList>& rows)
{
    // Example: {{"a","b"},{"c"}} sets (1,1)=a, (1,2)=b and (2,1)=c; rows may differ in length.
    SheetCells s;
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            s.set(r + 1, c + 1, rows[r][c]);
    return s;
}

// The rows of both fixtures: K1 exists before most imports, K3 lacks the
// required name, the last code is a number in the .xls file.
const QList<QStringList> kFixtureRows = {
    {"K1", "新甲", "100"}, {"K2", "长城商行", "x"}, {"K3", "", "5"}, {"1001", "数字编码", "12.5"}};

QString TestMdImport::fixture(const QString& type)
{
    // Both types give the same layout and rows, so the data-driven tests hold one expected result
    // for both readers.
    if (type == QLatin1String("xls"))
        return SourcePath(QStringLiteral("tests/masterdata/data/customers.xls"));
    return customerBook(kFixtureRows);
}

void TestMdImport::readsDataBelowRowOne_data()
{
    QTest::addColumn<QString>("type");
    QTest::newRow("xls") << "xls";
    QTest::newRow("xlsx") << "xlsx";
}

void TestMdImport::readsDataBelowRowOne()
{
    QFETCH(QString, type);
    const QString path = fixture(type);
    QStringList names;
    QString error;
    // Names come back in workbook order, the caption sheet first.
    QVERIFY2(ReadSheetNames(path, &names, &error), qPrintable(error));
    QCOMPARE(names, (QStringList{"说明", "客户"}));
    SheetCells s;
    QVERIFY2(ReadSheet(path, 1, &s, &error), qPrintable(error));
    // The titles start in row 3: the last data row is row 7, not 5.
    QCOMPARE(s.lastRow, 7);
    // Columns B to D are 2 to 4; the title row starting at column B sets the last column, so
    // lastCol is 4 although column A holds only the caption.
    QCOMPARE(s.lastCol, 4);
    // usedRows counts from row 1, not from the title row, so it equals lastRow here.
    QCOMPARE(s.usedRows(), 7);
    // Row 5 is the second data row (K2), and column 3 holds its name.
    QCOMPARE(s.cell(5, 3), QStringLiteral("长城商行"));
    QCOMPARE(s.cell(7, 2), QStringLiteral("1001"));
    QCOMPARE(s.cell(7, 4), QStringLiteral("12.5"));
    // Reads the titles of row 3 from column 2 as (column, text) pairs; titles[1] is the second of
    // three, found in column 3.
    const auto titles = ReadTitles(s, 3, 2);
    QCOMPARE(titles.size(), 3);
    QCOMPARE(titles[1], (std::pair<int, QString>{3, QStringLiteral("名称")}));
    // An empty refusal means the sheet has enough rows and columns to be imported.
    QVERIFY(ImportSheetRefusal(s, names[1]).isEmpty());
    // For a file that does not exist, ReadSheetNames reports failure through its return value.
    QVERIFY2(!ReadSheetNames(t->root + QStringLiteral("/none.xls"), &names, &error),
             "a missing file is no workbook");
}

void TestMdImport::refusalsBeforeImport_data()
{
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<bool>("autoCode");
    QTest::addColumn<int>("nameCol");
    QTest::addColumn<int>("startRow");
    QTest::addColumn<int>("startCol");
    QTest::addColumn<QString>("refusal");
    const QList<QStringList> rows{{"编码", "名称"}, {"K1", "甲"}};
    // Both sheet-level refusals share this text: a sheet with only a title row, or with only one
    // column, counts as holding no data.
    const QString empty = QStringLiteral("该excel文件工作表:客户中没有数据！请检查文件");
    QTest::newRow("one row") << QList<QStringList>{{"编码", "名称"}} << true << 2 << 1 << 1
                             << empty;
    QTest::newRow("one column") << QList<QStringList>{{"名称"}, {"甲"}} << true << 1 << 1 << 1
                                << empty;
    // nameCol 0 leaves the name field without a column, since refusalsBeforeImport maps it only
    // when nameCol is non-zero.
    QTest::newRow("name not matched") << rows << true << 0 << 1 << 1
                                      << QStringLiteral("客户名称字段为必填项，必须设置相应的引入"
                                                        "项！请重新配置！");
    // With automatic codes off, the code field is required too; only the name is mapped, so the
    // code is what gets refused.
    QTest::newRow("code not matched, typed codes")
        << rows << false << 2 << 1 << 1
        << QStringLiteral("客户编码字段为必填项，必须设置相应的引入项！请重新配置！");
    // The two-row sheet has lastRow 2, so a start row of 3 is refused; a start column of 3
    // likewise exceeds lastCol 2.
    QTest::newRow("start row beyond the sheet")
        << rows << true << 2 << 3 << 1
        << QStringLiteral("起始行大于工作表中包含的行数！无法导入！");
    QTest::newRow("start column beyond the sheet")
        << rows << true << 2 << 1 << 3
        << QStringLiteral("起始列大于工作表中包含的列数！无法导入！");
    QTest::newRow("ready") << rows << true << 2 << 1 << 1 << QString();
}

void TestMdImport::refusalsBeforeImport()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(bool, autoCode);
    QFETCH(int, nameCol);
    QFETCH(int, startRow);
    QFETCH(int, startCol);
    QFETCH(QString, refusal);
    const SheetCells s = sheetOf(rows);
    // Sheet-level refusals are checked first, and the request only when the sheet passes, so each
    // case yields at most one message.
    QString got = ImportSheetRefusal(s, QStringLiteral("客户"));
    if (got.isEmpty()) {
        // Aggregate order is kind, startRow, autoCode, overwrite, columnOf; overwrite is off in
        // every case.
        ImportRequest req{QStringLiteral("kh"), startRow, autoCode, false, {}};
        if (nameCol)
            req.columnOf.insert(QStringLiteral("khname"), nameCol);
        got = ImportRequestRefusal(s, req, startCol);
    }
    QCOMPARE(got, refusal);
}

// One expected result of importModes for a file type and a duplicate mode.
struct ModeCase
{
    const char* file;
    bool autoCode;
    bool overwrite;
    // Expected ImportOutcome counts; imported includes overwritten records, and missing counts
    // rows that lack a required field.
    int imported, skipped, overwritten, missing;
    const char* k1Name; // name of K1 after the import
    int customers;      // rows of Z_Kh after the import
};
Q_DECLARE_METATYPE(ModeCase)

void TestMdImport::importModes_data()
{
    QTest::addColumn<ModeCase>("c");
    // K1 exists before the import as "旧"; the sheet holds K1, K2, a row
    // without a name and 1001. Overwritten records count as imported.
    for (const char* file : {"xls", "xlsx"}) {
        const QByteArray f(file);
        // Skip: K1 is skipped and K3 lacks its name, so K2 and 1001 go in, and the table holds K1,
        // K2 and 1001. Overwrite: K1 is replaced as well, 3 imported, still 3 rows. Automatic
        // codes: the sheet's K1 gets a new code and is no duplicate, so 3 go in besides the old
        // K1, 4 rows, and the stored K1 keeps "旧".
        QTest::newRow(f + " skip") << ModeCase{file, false, false, 2, 1, 0, 1, "旧", 3};
        QTest::newRow(f + " overwrite") << ModeCase{file, false, true, 3, 0, 1, 1, "新甲", 3};
        QTest::newRow(f + " automatic codes") << ModeCase{file, true, false, 3, 0, 0, 1, "旧", 4};
    }
}

void TestMdImport::importModes()
{
    QFETCH(ModeCase, c);
    const QSqlDatabase db = DmFrm->ADOConnMain;
    // The pre-existing K1, with a category, is the row the skip and overwrite modes collide with.
    MustExec(
        db,
        "INSERT INTO Z_Kh (khnum, khname, khsortnum, khsortname) VALUES ('K1','旧','0001','批发')");
    SheetCells s;
    QString error;
    QVERIFY(ReadSheet(fixture(QString::fromLatin1(c.file)), 1, &s, &error));
    ImportRequest req;
    req.kind = QStringLiteral("kh");
    // Title row 3, so the data rows are 4 to 7.
    req.startRow = 3;
    req.autoCode = c.autoCode;
    req.overwrite = c.overwrite;
    // The credit column also gives the settlement days, a whole number.
    req.columnOf = {{"khnum", 2}, {"khname", 3}, {"xysum", 4}, {"JsDay", 4}};
    // Start column 2 matches titles that begin in column B.
    QVERIFY(ImportRequestRefusal(s, req, 2).isEmpty());
    int calls = 0;
    // The callback gets the current row and the total; one call per data row is expected, K3
    // included, each with a total of 4.
    const ImportOutcome o = ImportRows(s, req, [&](int, int total) {
        ++calls;
        QCOMPARE(total, 4);
    });
    QCOMPARE(calls, 4);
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
    // A new customer gets category "00" and the fixed grade; py holds the initials of the name's
    // four characters.
    QCOMPARE(q.value(0).toString(), QStringLiteral("00"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("零售客户"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("CCSH"));
    QCOMPARE(q.value(3).toDouble(), 0.0);
    q = RunQuery(db, "SELECT khnum, xysum, JsDay FROM Z_Kh WHERE khname=?",
                 {QStringLiteral("数字编码")});
    QVERIFY(q.next());
    // With automatic codes the sheet's 1001 is replaced by a generated code, so the code is only
    // checked when codes are typed.
    if (!c.autoCode)
        QCOMPARE(q.value(0).toString(), QStringLiteral("1001"));
    QCOMPARE(q.value(1).toDouble(), 12.5);
    // JsDay reads the same cell as xysum: 12.5 is stored as 13 in the whole-number field, while
    // xysum keeps 12.5.
    QCOMPARE(q.value(2).toInt(), 13);
    // One log row per successful import, in every mode.
    QCOMPARE(ScalarOn(db, "SELECT COUNT(*) FROM Sys_logs WHERE Edittype='数据导入'").toInt(), 1);
    // The summary's ending depends on the mode: overwrite reports the overwritten count, the other
    // modes the skipped count.
    const QString summary = ImportSummary(o, c.overwrite);
    QVERIFY2(
        summary.startsWith(
            QStringLiteral("Excel导入完成！共导入数据%1条！有1条数据缺少必填项").arg(c.imported)),
        qPrintable(summary));
    QVERIFY(summary.endsWith(c.overwrite ? QStringLiteral("覆盖重复数据1条!")
                                         : QStringLiteral("跳过重复数据%1条!").arg(c.skipped)));
}

void TestMdImport::overwriteKeepsBalancesAndKey_data()
{
    QTest::addColumn<QString>("type");
    QTest::newRow("xls") << "xls";
    QTest::newRow("xlsx") << "xlsx";
}

void TestMdImport::overwriteKeepsBalancesAndKey()
{
    QFETCH(QString, type);
    const QSqlDatabase db = DmFrm->ADOConnMain;
    // K1 gets a balance, an opening amount, a stopped flag, a grade and a phone, none of which the
    // sheet maps, to show what overwriting leaves alone.
    MustExec(db, "INSERT INTO Z_Kh (khnum, khname, khsortnum, khsortname, khbal, Qcys, isstop, "
                 "Grade, tel) VALUES ('K1','旧','0001','批发',250,100,1,'批发客户','555')");
    // Autoid is the row's key; an overwrite must update the row in place, and deleting and
    // reinserting it would change this value.
    const int autoid = ScalarOn(db, "SELECT Autoid FROM Z_Kh WHERE khnum='K1'").toInt();
    SheetCells s;
    QString error;
    QVERIFY(ReadSheet(fixture(type), 1, &s, &error));
    // Typed codes with overwrite on; only code, name and credit are mapped.
    ImportRequest req{
        QStringLiteral("kh"), 3, false, true, {{"khnum", 2}, {"khname", 3}, {"xysum", 4}}};
    QCOMPARE(ImportRows(s, req).overwritten, 1);
    QSqlQuery q = RunQuery(db, "SELECT Autoid, khname, khbal, Qcys, khsortnum, isstop, xysum, py, "
                               "Grade, tel FROM Z_Kh WHERE khnum='K1'");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), autoid);
    QCOMPARE(q.value(1).toString(), QStringLiteral("新甲"));
    // khbal, Qcys, the category and the stopped flag survive, while xysum takes the sheet's 100
    // and py is recomputed from the new name 新甲.
    QCOMPARE(q.value(2).toDouble(), 250.0);
    QCOMPARE(q.value(3).toDouble(), 100.0);
    QCOMPARE(q.value(4).toString(), QStringLiteral("0001"));
    QCOMPARE(q.value(5).toInt(), 1);
    QCOMPARE(q.value(6).toDouble(), 100.0);
    QCOMPARE(q.value(7).toString(), QStringLiteral("XJ"));
    // Columns the map leaves unmatched keep their values.
    QCOMPARE(q.value(8).toString(), QStringLiteral("批发客户"));
    QCOMPARE(q.value(9).toString(), QStringLiteral("555"));
}

void TestMdImport::goodsBarConflictReported()
{
    const QSqlDatabase db = DmFrm->ADOConnMain;
    // G1 already owns bar 690, on both its goods row and its unit row.
    MustExec(db, "INSERT INTO Z_Goods (Goodsnum, Goodsname, Bar) VALUES ('G1','旧','690')");
    MustExec(db, "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf, Bar) "
                 "VALUES ('G1',0,'个',1,'690')");
    // 690 is a stored goods' code; 691 comes twice within the sheet.
    const SheetCells s =
        sheetOf({{"名称", "条码"}, {"空调", "690"}, {"调料", "691"}, {"酱油", "691"}});
    // Goods kind, titles in row 1, automatic codes, no overwrite; only name and bar are mapped.
    ImportRequest req{QStringLiteral("goods"), 1, true, false, {{"Goodsname", 1}, {"Bar", 2}}};
    const ImportOutcome o = ImportRows(s, req);
    // All three goods are imported although two bars conflict: a conflicting bar is reported
    // instead of refusing the row.
    QCOMPARE(o.imported, 3);
    QCOMPARE(o.barConflicts.size(), 2);
    // Reported with the code the goods got.
    QVERIFY2(o.barConflicts[0].startsWith("GS") && o.barConflicts[0].endsWith(" 空调 690"),
             qPrintable(o.barConflicts[0]));
    QVERIFY2(o.barConflicts[1].endsWith(" 酱油 691"), qPrintable(o.barConflicts[1]));
    // Only 调料, the first of the two 691 rows, keeps its bar; 酱油 is stored without it.
    QCOMPARE(ScalarOn(db, "SELECT COUNT(*) FROM Z_GoodsUnits WHERE Bar='691'").toInt(), 1);
    QVERIFY(ImportSummary(o, false).contains(o.barConflicts[0]));
    // 690 still belongs to G1 alone.
    QCOMPARE(ScalarOn(db, "SELECT COUNT(*) FROM Z_GoodsUnits WHERE Bar='690'").toInt(), 1);
    QSqlQuery q = RunQuery(db,
                           "SELECT g.Goodssortnum, g.Units, g.Py, u.Fzsf, u.Unitstypenum, u.Bar "
                           "FROM Z_Goods g JOIN Z_GoodsUnits u ON u.Goodsnum=g.Goodsnum "
                           "WHERE g.Goodsname=?",
                           {QStringLiteral("调料")});
    QVERIFY(q.next());
    // A new goods row gets category "00", unit "个" and its search code, plus one unit row with
    // factor 1, type 0 and the sheet's bar.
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
    // Y0 already holds the name on the sheet's second data row, so the unique index rejects sheet
    // row 3.
    MustExec(db, "INSERT INTO Z_Yg (ygnum, ygname) VALUES ('Y0','单田芳')");
    QString text;
    try {
        // A failed import is thrown as ImportFailed; if nothing is thrown, text stays empty and
        // the startsWith check fails.
        ImportRows(s, req);
    } catch (const ImportFailed& f) {
        text = f.text;
    }
    // The sheet row, the column and value where the database names the
    // column, and that nothing went in.
    QVERIFY2(text.startsWith(QStringLiteral("Excel导入失败！工作表第3行的数据无法保存。")),
             qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("本次导入已全部撤销，没有导入任何数据！")),
             qPrintable(text));
    // The column label and value appear only where the database error names the column; on
    // PostgreSQL the test does not require them.
    if (!TestDb::UsingPg())
        QVERIFY2(text.contains(QStringLiteral("列：员工姓名，值：单田芳")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("INSERT INTO")));
    // Only Y0 remains: Y1, inserted before the failing row, was rolled back with it.
    QCOMPARE(ScalarOn(db, "SELECT COUNT(*) FROM Z_Yg").toInt(), 1);
    QCOMPARE(ScalarOn(db, "SELECT COUNT(*) FROM Sys_logs WHERE Edittype='数据导入'").toInt(), 0);
    // Once the clashing row is gone, the same sheet and request import both rows, so the earlier
    // failure came from the data alone.
    MustExec(db, "DELETE FROM Z_Yg");
    QCOMPARE(ImportRows(s, req).imported, 2);
    QCOMPARE(ScalarOn(db, "SELECT py FROM Z_Yg WHERE ygnum='Y2'").toString(),
             QStringLiteral("STF"));
}

// A workbook of one sheet written as raw parts, so that a test can give it
// references no spreadsheet program writes.
static QString rawWorkbook(const QString& path, const QByteArray& sheetData)
{
    // APPEND_STATUS_CREATE starts a new archive; each part is deflated at default compression,
    // without a password.
    zipFile z = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    auto add = [&](const char* name, const QByteArray& data) {
        zipOpenNewFileInZip64(z, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 0);
        zipWriteInFileInZip(z, data.constData(), unsigned(data.size()));
        zipCloseFileInZip(z);
    };
    // Three parts are written: the workbook naming sheet S, the relationship rId1 pointing at the
    // sheet part, and the sheet wrapping the given rows. The r prefix is bound to a namespace so
    // that r:id parses.
    add("xl/workbook.xml", "<workbook xmlns:r=\"urn:r\"><sheets><sheet name=\"S\" sheetId=\"1\" "
                           "r:id=\"rId1\"/></sheets></workbook>");
    add("xl/_rels/workbook.xml.rels",
        "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
        "</Relationships>");
    add("xl/worksheets/sheet1.xml",
        "<worksheet><sheetData>" + sheetData + "</sheetData></worksheet>");
    zipClose(z, nullptr);
    return path;
}

void TestMdImport::damagedReferencesRefused_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("read");
    const QByteArray head =
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>名称</t></is></c></row>";
    auto cell = [&](const char* ref) {
        // This row element has no r attribute, so its number comes from the cell reference alone.
        return head + "<row><c r=\"" + ref + "\"><v>1</v></c></row>";
    };
    // Row 1048577 is one past the last row, 1048576, and XFE is one past the last column, XFD
    // (16384). Seven-letter and six-Z columns lie far beyond that; all are refused, as is a row
    // element numbered 2147483647.
    QTest::newRow("row 2147483647") << cell("A2147483647") << false;
    QTest::newRow("row past the last") << cell("A1048577") << false;
    QTest::newRow("seven letters") << cell("ABCDEFG1") << false;
    QTest::newRow("ZZZZZZ1") << cell("ZZZZZZ1") << false;
    QTest::newRow("column past XFD") << cell("XFE1") << false;
    QTest::newRow("row element past the last")
        << head + "<row r=\"2147483647\"><c><v>1</v></c></row>" << false;
    // XFD1048576 is the largest valid reference and must still be read.
    QTest::newRow("the last cell of a sheet") << cell("XFD1048576") << true;
}

// A damaged workbook is refused at once with the import's text; the last
// cell a sheet can have is read.
void TestMdImport::damagedReferencesRefused()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, read);
    const QString path = rawWorkbook(t->root + QStringLiteral("/bad.xlsx"), data);
    SheetCells s;
    QString error;
    // Index 0 is the only sheet.
    QCOMPARE(ReadSheet(path, 0, &s, &error), read);
    if (!read) {
        QCOMPARE(error, QStringLiteral("无法导入数据！请检查该文件是否为Excel工作簿！"));
        // A refused workbook leaves no cells, not a partly filled sheet.
        QCOMPARE(s.cells.size(), 0);
        return;
    }
    // The single far cell sets the extent to the full sheet size.
    QCOMPARE(s.lastRow, 1048576);
    QCOMPARE(s.lastCol, 16384);
    // Only the rows that exist are read: one record, at once.
    ImportRequest req{QStringLiteral("kh"), 1, true, false, {{"khname", 1}, {"rem", 16384}}};
    // Puts a name in the last row, so the one data record sits at row 1048576 with nothing between
    // it and the title.
    s.set(1048576, 1, QStringLiteral("末行客户"));
    QCOMPARE(ImportRows(s, req).imported, 1);
}

// Cells formatted as dates and date-times come as dates, as the .xls
// reader gives them, whatever field they go into.
void TestMdImport::datesReadAsDates()
{
    const QString path = t->root + QStringLiteral("/dates.xlsx");
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "员工");
    lxw_format* date = workbook_add_format(wb);
    // A custom Chinese date format, a date-time format, built-in format 14 and a money format; the
    // last two cells hold plain numbers that carry no date format.
    format_set_num_format(date, "yyyy\"年\"m\"月\"d\"日\"");
    lxw_format* stamp = workbook_add_format(wb);
    format_set_num_format(stamp, "yyyy-mm-dd hh:mm");
    lxw_format* builtin = workbook_add_format(wb);
    format_set_num_format_index(builtin, 14);
    lxw_format* money = workbook_add_format(wb);
    format_set_num_format(money, "#,##0.00");
    // lxw_datetime fields are year, month, day, hour, minute, second.
    lxw_datetime d1{2013, 9, 1, 0, 0, 0}, d2{2013, 9, 1, 14, 30, 0};
    worksheet_write_datetime(ws, 0, 0, &d1, date);
    worksheet_write_datetime(ws, 0, 1, &d2, stamp);
    worksheet_write_datetime(ws, 0, 2, &d1, builtin);
    worksheet_write_number(ws, 0, 3, 41518.25, money);
    worksheet_write_number(ws, 0, 4, 41518, nullptr);
    QCOMPARE(workbook_close(wb), LXW_NO_ERROR);
    SheetCells s;
    QString error;
    QVERIFY2(ReadSheet(path, 0, &s, &error), qPrintable(error));
    // Date formats give yyyy-MM-dd and the format with a time gives yyyy-MM-dd hh:mm:ss, while the
    // money-formatted and unformatted numbers stay numbers.
    QCOMPARE(s.cell(1, 1), QStringLiteral("2013-09-01"));
    QCOMPARE(s.cell(1, 2), QStringLiteral("2013-09-01 14:30:00"));
    QCOMPARE(s.cell(1, 3), QStringLiteral("2013-09-01"));
    QCOMPARE(s.cell(1, 4), QStringLiteral("41518.25"));
    QCOMPARE(s.cell(1, 5), QStringLiteral("41518"));
}

void TestMdImport::importedDatesAreDates_data()
{
    QTest::addColumn<QString>("typed");
    // Each typed form must be stored as the same date: the day number 41518 is expected to become
    // 2013-09-01 like the others, and the date-time keeps only its date.
    QTest::newRow("chinese, short") << "2013年9月1日";
    QTest::newRow("chinese, long") << "2013年09月01日";
    QTest::newRow("iso") << "2013-09-01";
    QTest::newRow("date-time of a sheet") << "2013-09-01 14:30:00";
    QTest::newRow("slashes, short") << "2013/9/1";
    QTest::newRow("day number") << "41518";
}

// A date imported into a date column is stored as the date itself on both
// back ends: a date-range search finds it and the dialog can show it.
void TestMdImport::importedDatesAreDates()
{
    QFETCH(QString, typed);
    const QSqlDatabase db = DmFrm->ADOConnMain;
    const SheetCells s = sheetOf({{"编码", "姓名", "生日"}, {"Y1", "王五", typed}});
    ImportRequest req{
        QStringLiteral("yg"), 1, false, false, {{"ygnum", 1}, {"ygname", 2}, {"birthday", 3}}};
    QCOMPARE(ImportRows(s, req).imported, 1);
    // Both bounds are the same QDate, so only a value stored as that date matches; a stored 14:30
    // time would exceed the upper bound.
    QCOMPARE(ScalarOn(db, "SELECT COUNT(*) FROM Z_Yg WHERE birthday >= ? AND birthday <= ?",
                      {QDate(2013, 9, 1), QDate(2013, 9, 1)})
                 .toInt(),
             1);
    // Cast to text, the value is the bare date, so no time part was stored.
    QCOMPARE(ScalarOn(db, "SELECT CAST(birthday AS VARCHAR(20)) FROM Z_Yg").toString(),
             QStringLiteral("2013-09-01"));
}

QTEST_GUILESS_MAIN(TestMdImport)
#include "tst_mdimport.moc"
