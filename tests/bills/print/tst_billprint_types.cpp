// Every bill type printed the whole way: a bill made through the posting
// engine by the fixture tool, its print data read from the account set, the
// type's factory template laid out and written to a PDF, and the PDF read
// back with pdftotext.
#include "Dm.h"
#include "Engine.h"
#include "Fixture.h"
#include "Paths.h"
#include "PdfText.h"
#include "PrintData.h"
#include "ReportFormat.h"
#include "ReportRender.h"
#include "ReportTemplate.h"
#include "TestDb.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <map>
#include <memory>

namespace {

// Stored as the Groupname option of the fixture and expected in every printed PDF.
const QString kCompany = QStringLiteral("维摩拉测试商贸公司");

// Passing nullptr omits the warehouse; this serves orders and the types whose header names the
// warehouse, such as CKDB, CKPD and SPTJ. Any other line defaults to CK00001, the only warehouse
// given opening stock.
QJsonObject line(const char* goods, double quan, double price, const char* ck = "CK00001")
{
    QJsonObject l{{"Goodsnum", goods}, {"Quantity", quan}, {"Price", price}};
    if (ck)
        l.insert(QStringLiteral("Cknum"), ck);
    return l;
}

// The first object is taken by value and the second one's keys overwrite its own, so in
// with(defaults, overrides) the second object wins.
QJsonObject with(QJsonObject o, const QJsonObject& more)
{
    for (auto it = more.begin(); it != more.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Every header starts from a fixed bill date, employee YG001 and department BM001, which exist
// only because initTestCase inserts them. Header keys given by the caller replace these defaults.
// The name is the key under which the result lands in bills.
QJsonObject save(const char* code, const char* name, const QJsonObject& header,
                 const QJsonArray& lines = {})
{
    return {{"do", "save"},
            {"code", code},
            {"name", name},
            {"header",
             with({{"Billdate", "2024-01-05"}, {"Ygnum", "YG001"}, {"Bmnum", "BM001"}}, header)},
            {"lines", lines}};
}

// The words of the PDF's text line that holds `marker`, or none.
QStringList wordsOfLine(const QString& text, const QString& marker)
{
    // Only the first line containing the marker is used. Splitting on single spaces with empty
    // parts skipped means repeated spaces between words give no empty entries. When no line
    // matches, the list is empty, which the callers' size checks reject.
    for (const QString& l : text.split(QLatin1Char('\n')))
        if (l.contains(marker))
            return l.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return {};
}

} // namespace

// Registers Decimals with the meta-type system, which QTest needs to use it as a data column and
// in QFETCH.
Q_DECLARE_METATYPE(PrintData::Decimals)

class TestBillPrintTypes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyTypePrintsNumberCompanyAndTotal_data();
    void everyTypePrintsNumberCompanyAndTotal();
    void figuresPrintWithTheirDecimals_data();
    void figuresPrintWithTheirDecimals();

private:
    // Prints bill `name` with its type's factory template; the PDF's text.
    QString print(const QString& name, const PrintData::Decimals& dec);
    // Owns the test database for the whole run; cleanupTestCase resets it.
    std::unique_ptr<TestDb> t;
    QTemporaryDir dir;
    // Holds saved bills by fixture name. Most names equal the type code, which is how each
    // per-type row finds its bill.
    std::map<QString, Fixture::Context::Saved> bills; // by fixture name
    // Holds one message per action the fixture refused; initTestCase fails and lists them.
    QStringList refused;
};

// One account set for every row: each bill type's bill, saved and approved
// through the engine, and the receipt whose figures the decimals cases
// print.
void TestBillPrintTypes::initTestCase()
{
    QVERIFY(dir.isValid());
    Engine::InstallSqlFunctions();
    t = std::make_unique<TestDb>();
    // The fixture has no section for departments and employees.
    MustExec(DmFrm->ADOConnMain, QStringLiteral("INSERT INTO Z_Bm (bmnum, bmname) VALUES (?, ?)"),
             {QStringLiteral("BM001"), QStringLiteral("业务部")});
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO Z_Yg (ygnum, ygname, bmnum) VALUES (?, ?, ?)"),
             {QStringLiteral("YG001"), QStringLiteral("张三"), QStringLiteral("BM001")});

    // Header fragments for the customer, the supplier and the bank account, combined through
    // with() into each action's header.
    const QJsonObject kh{{"KhNum", "KH00001"}}, gys{{"GysNum", "SP00001"}};
    const QJsonObject bank{{"Banknum", "BK00001"}};
    // The actions run in this order, and later ones name earlier bills by fixture name: the XSSK
    // and ZJHX lines point at XSCK, CGFK at CGRK and ZJHX at advance, so a referenced bill must
    // come first. CGRK is saved twice, under CGRK and under decimals, keeping the per-type row and
    // the decimals cases apart.
    const QJsonArray actions{
        save("XSDD", "XSDD", kh,
             {line("GS00001", 3, 12.5, nullptr), line("GS00002", 1, 4, nullptr)}),
        save("XSCK", "XSCK", with(kh, {{"OutBilltypenum", 0}}),
             {line("GS00001", 2, 20), line("GS00002", 1, 15.25)}),
        save("XSTH", "XSTH", kh, {line("GS00001", 1, 20), line("GS00002", 2, 3)}),
        save("WTDX", "WTDX", with(kh, {{"WTBilltypenum", 0}}),
             {line("GS00001", 2, 20), line("GS00002", 1, 1.5)}),
        save("XSSK", "advance", with(kh, with(bank, {{"GetTypenum", 1}, {"GetSum", 40}}))),
        save("XSSK", "XSSK", with(kh, with(bank, {{"GetTypenum", 0}, {"GetSum", 15}})),
             {QJsonObject{{"Oldbillnum", "XSCK"}, {"Oldbilltypenum", "XSCK"}, {"ThisGet", 15}}}),
        save("CGDD", "CGDD", gys,
             {line("GS00001", 4, 8, nullptr), line("GS00002", 1, 0.75, nullptr)}),
        save("CGRK", "CGRK", with(gys, {{"InBilltypenum", 0}}),
             {line("GS00001", 10, 10.5), line("GS00002", 2, 6)}),
        save("CGTH", "CGTH", gys, {line("GS00001", 1, 10), line("GS00002", 1, 2.2)}),
        save("STRK", "STRK", with(gys, {{"STBilltypenum", 0}}),
             {line("GS00001", 5, 6), line("GS00002", 1, 0.4)}),
        save("CGFK", "CGFK", with(gys, with(bank, {{"PayTypenum", 0}, {"PaySum", 45}})),
             {QJsonObject{{"Oldbillnum", "CGRK"}, {"Oldbilltypenum", "CGRK"}, {"ThisPay", 45}}}),
        save("QTCK", "QTCK", {}, {line("GS00001", 2, 10), line("GS00002", 1, 5.5)}),
        save("QTRK", "QTRK", {}, {line("GS00001", 3, 7), line("GS00002", 1, 0.6)}),
        save("CKDB", "CKDB", {{"Cknum", "CK00001"}, {"Incknum", "CK00002"}},
             {line("GS00001", 2, 10, nullptr), line("GS00002", 1, 5.7, nullptr)}),
        save("CKPD", "CKPD", {{"Cknum", "CK00001"}},
             {with(line("GS00001", 100, 10), {{"PdQuan", 102},
                                              {"PdBasicQuan", 102},
                                              {"PdPrice", 10},
                                              {"PdBasicPrice", 10},
                                              {"MoreQuan", 2},
                                              {"MoreBasicQuan", 2},
                                              {"MoreUnitsum", 20}}),
              with(line("GS00002", 50, 5), {{"PdQuan", 49},
                                            {"PdBasicQuan", 49},
                                            {"PdPrice", 5},
                                            {"PdBasicPrice", 5},
                                            {"MoreQuan", -1},
                                            {"MoreBasicQuan", -1},
                                            {"MoreUnitsum", -5}})}),
        save("SPTJ", "SPTJ", {{"Cknum", "CK00001"}},
             {with(line("GS00001", 100, 10, nullptr),
                   {{"NewPrice", 11}, {"NewUnitsum", 1100}, {"Moresum", 100}}),
              with(line("GS00002", 50, 5, nullptr),
                   {{"NewPrice", 5.1}, {"NewUnitsum", 255}, {"Moresum", 5}})}),
        save("SCLL", "SCLL", {}, {line("GS00001", 1, 10), line("GS00002", 1, 5.1)}),
        save("CPRK", "CPRK", {}, {line("GS00001", 2, 9), line("GS00002", 1, 0.2)}),
        save("ZZCX", "ZZCX", {{"Othbilltypenum", 0}},
             {with(line("GS00002", 1, 26), {{"Tabtype", 1}}),
              with(line("GS00001", 2, 10), {{"Tabtype", 2}}),
              with(line("GS00003", 1, 6), {{"Tabtype", 2}})}),
        save("QTFK", "QTFK", with(gys, with(bank, {{"Othbilltypenum", 0}, {"PaySum", 12.3}})),
             {QJsonObject{{"Payitems", "水费"}, {"Unitsum", 10}},
              QJsonObject{{"Payitems", "电费"}, {"Unitsum", 2.3}}}),
        save("QTSK", "QTSK", with(kh, with(bank, {{"Othbilltypenum", 0}, {"GetSum", 31}})),
             {QJsonObject{{"Getitems", "租金"}, {"Unitsum", 30}},
              QJsonObject{{"Getitems", "押金"}, {"Unitsum", 1}}}),
        save("FARE", "FARE", with(bank, {{"TotSum", 301}}),
             {QJsonObject{{"Fareitems", "运费"}, {"Unitsum", 300}},
              QJsonObject{{"Fareitems", "杂费"}, {"Unitsum", 1}}}),
        save("ZJDB", "ZJDB", {{"Banknum", "BK00001"}, {"inBanknum", "BK00002"}, {"DBSum", 60.4}}),
        save("YSTZ", "YSTZ", with(kh, {{"Othbilltypenum", 0}, {"TzSum", 15.6}})),
        save("YFTZ", "YFTZ", with(gys, {{"Othbilltypenum", 0}, {"TzSum", 16.7}})),
        save("ZJTZ", "ZJTZ", with(bank, {{"Othbilltypenum", 0}, {"TzSum", 17.8}})),
        save("ZJHX", "ZJHX", with(kh, {{"Othbilltypenum", 0}}),
             {QJsonObject{{"Tabtype", 1}, {"Oldbillnum", "advance"}, {"ThisHx", 40}},
              QJsonObject{{"Tabtype", 2}, {"Oldbillnum", "XSCK"}, {"ThisHx", 40}}}),
        // The receipt of the decimals cases: figures with more places than
        // any case prints, the amount exactly at a half.
        save("CGRK", "decimals", with(gys, {{"InBilltypenum", 0}}),
             {with(line("GS00001", 2.5, 3.14159),
                   {{"Unitsum", 7.845}, {"Rebate", 100}, {"Tax", 0}})}),
    };
    // Opening stock puts all three goods in CK00001, so the outbound and stocktake lines have
    // stock to draw on. The stocktake's book quantities of 100 and 50 equal that stock, and
    // GS00003 is used only by the ZZCX action.
    const QJsonObject fixture{
        {"options", QJsonObject{{"IsSysStat", 1},
                                {"StatDate", "2024-01-01"},
                                {"NowDate", "2024-01-01"},
                                {"IsSaveAndSH", 1},
                                {"Groupname", kCompany}}},
        {"goods", QJsonArray{QJsonObject{{"Goodsnum", "GS00001"},
                                         {"Goodsname", "螺丝"},
                                         {"Spec", "M6"},
                                         {"Units", "个"},
                                         {"Hstypenum", 0}},
                             QJsonObject{{"Goodsnum", "GS00002"},
                                         {"Goodsname", "扳手"},
                                         {"Units", "把"},
                                         {"Hstypenum", 0}},
                             QJsonObject{{"Goodsnum", "GS00003"},
                                         {"Goodsname", "手柄"},
                                         {"Units", "个"},
                                         {"Hstypenum", 0}}}},
        {"warehouses", QJsonArray{QJsonObject{{"Cknum", "CK00001"}, {"Ckname", "一号库"}},
                                  QJsonObject{{"Cknum", "CK00002"}, {"Ckname", "二号库"}}}},
        {"suppliers", QJsonArray{QJsonObject{{"Gysnum", "SP00001"}, {"Gysname", "甲供应商"}}}},
        {"customers", QJsonArray{QJsonObject{{"Khnum", "KH00001"}, {"Khname", "乙客户"}}}},
        {"accounts",
         QJsonArray{
             QJsonObject{{"Banknum", "BK00001"}, {"Bankname", "基本户"}, {"QcBankBal", 10000}},
             QJsonObject{{"Banknum", "BK00002"}, {"Bankname", "备用金"}}}},
        {"openingStock",
         QJsonArray{
             QJsonObject{
                 {"Goodsnum", "GS00001"}, {"Cknum", "CK00001"}, {"Quantity", 100}, {"Price", 10}},
             QJsonObject{
                 {"Goodsnum", "GS00002"}, {"Cknum", "CK00001"}, {"Quantity", 50}, {"Price", 5}},
             QJsonObject{
                 {"Goodsnum", "GS00003"}, {"Cknum", "CK00001"}, {"Quantity", 20}, {"Price", 6}}}},
        {"actions", actions}};
    // Each result carries the action's name and an ok flag. Successful ones also give the type
    // code and the bill number, which are kept in bills.
    const std::vector<QJsonObject> results = Fixture::Run(DmFrm->ADOConnMain, fixture);
    for (const QJsonObject& r : results) {
        const QString name = r.value(QStringLiteral("name")).toString();
        if (r.value(QStringLiteral("ok")).toBool())
            bills[name] = {r.value(QStringLiteral("code")).toString(),
                           r.value(QStringLiteral("billnum")).toString()};
        else
            refused << name + QStringLiteral(": ") + r.value(QStringLiteral("message")).toString();
    }
    // A failure in initTestCase stops the whole test, which matters because every later row
    // assumes its bill exists.
    QVERIFY2(refused.isEmpty(), qPrintable(refused.join(QLatin1Char('\n'))));
    // The company name the page header prints.
    DmFrm->ADOSys.Load(DmFrm->ADOConnMain);
}

void TestBillPrintTypes::cleanupTestCase()
{
    t.reset();
}

// Returns an empty string when the name is unknown, the template cannot be loaded or the PDF
// cannot be written, and otherwise PdfText's result; callers treat empty as failure. The template
// path joins the share directory, report/save and the type's template base name. The same Decimals
// go to both Read and Layout, so both take the same places.
QString TestBillPrintTypes::print(const QString& name, const PrintData::Decimals& dec)
{
    const auto it = bills.find(name);
    if (it == bills.end())
        return {};
    const QString code = it->second.code;
    Report::Document doc;
    const QString path = Paths::ShareDir() + QStringLiteral("/report/save/") +
                         PrintData::TemplateBaseName(code) + QStringLiteral(".rmf");
    if (!Report::Load(path, doc))
        return {};
    const PrintData::BillData data =
        PrintData::Read(DmFrm->ADOConnMain, code, it->second.billnum, dec);
    // Variables come from ReadVariables rather than a fixed list, so the company name printed
    // depends on the settings loaded at the end of initTestCase.
    const Report::Rendered r = Report::Layout(doc, data, Report::ReadVariables(), dec);
    const QString pdf = dir.filePath(name + QStringLiteral(".pdf"));
    if (!Report::WritePdf(r, pdf))
        return {};
    return PdfText(pdf);
}

void TestBillPrintTypes::everyTypePrintsNumberCompanyAndTotal_data()
{
    QTest::addColumn<QString>("code");
    // What the totals band prints: the lines' amounts summed (the product
    // side of an assembly, the receivables side of a write-off), or a
    // header-only type's amount.
    QTest::addColumn<double>("total");
    // Each figure follows from the lines saved in initTestCase: XSDD is 3 × 12.5 + 1 × 4 = 41.5
    // and CGRK is 10 × 10.5 + 2 × 6 = 117. CKPD sums its MoreUnitsum values, 20 − 5 = 15, and SPTJ
    // its Moresum values, 100 + 5 = 105. ZZCX counts only its Tabtype 1 line, 1 × 26.
    const std::map<QString, double> totals{
        {"XSDD", 41.5},  {"XSCK", 55.25}, {"XSTH", 26},   {"WTDX", 41.5}, {"XSSK", 15},
        {"CGDD", 32.75}, {"CGRK", 117},   {"CGTH", 12.2}, {"STRK", 30.4}, {"CGFK", 45},
        {"QTCK", 25.5},  {"QTRK", 21.6},  {"CKDB", 25.7}, {"CKPD", 15},   {"SPTJ", 105},
        {"SCLL", 15.1},  {"CPRK", 18.2},  {"ZZCX", 26},   {"QTFK", 12.3}, {"QTSK", 31},
        {"FARE", 301},   {"ZJDB", 60.4},  {"YSTZ", 15.6}, {"YFTZ", 16.7}, {"ZJTZ", 17.8},
        {"ZJHX", 40}};
    // Rows follow BillCodes, so a code with no total fails here. The size check after the loop
    // catches totals kept for codes no longer listed.
    for (const QString& code : PrintData::BillCodes()) {
        const auto it = totals.find(code);
        QVERIFY2(it != totals.end(), qPrintable(code));
        QTest::newRow(qPrintable(code)) << code << it->second;
    }
    QCOMPARE(totals.size(), size_t(PrintData::BillCodes().size()));
}

void TestBillPrintTypes::everyTypePrintsNumberCompanyAndTotal()
{
    QFETCH(QString, code);
    QFETCH(double, total);
    // The map's operator[] inserts an empty entry for an unknown code, so a missing bill shows up
    // as an empty number on the next check.
    const QString billnum = bills[code].billnum;
    QVERIFY(!billnum.isEmpty());
    const PrintData::Decimals dec{2, 2, 2};
    const QString text = print(code, dec);
    QVERIFY2(!text.isEmpty(), "nothing printed or read back (pdftotext of poppler-utils)");
    QVERIFY2(text.contains(billnum), qPrintable(billnum + QStringLiteral(" in\n") + text));
    QVERIFY2(text.contains(kCompany), qPrintable(text));
    // The employee of the header and the approver of the page footer.
    QVERIFY2(text.contains(QStringLiteral("张三")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("审核人：Admin")), qPrintable(text));
    // A bill whose header or lines name a warehouse prints it.
    const PrintData::BillData layout = PrintData::Layout(code);
    if (layout.main.FieldIndex(QStringLiteral("ckname")) >= 0 ||
        layout.list.FieldIndex(QStringLiteral("ckname")) >= 0)
        QVERIFY2(text.contains(QStringLiteral("一号库")), qPrintable(text));
    // The total stands in the totals band, in figures and in capitals.
    const QString figure = QString::number(total, 'f', 2);
    // The figure must stand alone between whitespace or line ends, so 15.00 is not matched inside
    // 115.00 or 15.005.
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("(^|\\s)") +
                                              QRegularExpression::escape(figure) +
                                              QStringLiteral("(\\s|$)"))),
             qPrintable(figure + QStringLiteral(" in\n") + text));
    const QString capital = Report::CapitalAmount(total);
    QVERIFY2(text.contains(capital), qPrintable(capital + QStringLiteral(" in\n") + text));
}

void TestBillPrintTypes::figuresPrintWithTheirDecimals_data()
{
    QTest::addColumn<PrintData::Decimals>("dec");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("amount");
    // The line: quantity 2.5, price 3.14159, amount 7.845; halves round
    // away from zero.
    QTest::newRow("0,2,2") << PrintData::Decimals{0, 2, 2} << "3"
                           << "3.14"
                           << "7.85";
    QTest::newRow("2,3,2") << PrintData::Decimals{2, 3, 2} << "2.50"
                           << "3.142"
                           << "7.85";
    QTest::newRow("3,4,0") << PrintData::Decimals{3, 4, 0} << "2.500"
                           << "3.1416"
                           << "8";
    QTest::newRow("1,0,1") << PrintData::Decimals{1, 0, 1} << "2.5"
                           << "3"
                           << "7.8";
    // The amount is the saved Unitsum, not quantity × price: 2.5 × 3.14159 is 7.853975, which at
    // three places would print 7.854, yet the row expects 7.845.
    QTest::newRow("4,5,3") << PrintData::Decimals{4, 5, 3} << "2.5000"
                           << "3.14159"
                           << "7.845";
}

void TestBillPrintTypes::figuresPrintWithTheirDecimals()
{
    QFETCH(PrintData::Decimals, dec);
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(QString, amount);
    const QString text = print(QStringLiteral("decimals"), dec);
    QVERIFY2(!text.isEmpty(), "nothing printed or read back (pdftotext of poppler-utils)");
    // The line's row: number, goods, name, spec, unit, quantity, price,
    // rebate, tax, amount.
    const QStringList row = wordsOfLine(text, QStringLiteral("GS00001"));
    QVERIFY2(row.size() >= 4, qPrintable(text));
    QCOMPARE(row.at(row.size() - 5), quantity);
    QCOMPARE(row.at(row.size() - 4), price);
    QCOMPARE(row.last(), amount);
    // The totals band: the quantity and the amount summed, and the amount in
    // capitals.
    const QStringList totals = wordsOfLine(text, QStringLiteral("合计"));
    QVERIFY2(totals.size() >= 3, qPrintable(text));
    QCOMPARE(totals.at(totals.size() - 2), quantity);
    QCOMPARE(totals.last(), amount);
    // The capital wording is derived from the printed amount text, so it follows the rounding: in
    // the 1,0,1 row it is the wording of 7.8, not of 7.845.
    QVERIFY2(text.contains(Report::CapitalAmount(amount.toDouble())), qPrintable(text));
}

QTEST_MAIN(TestBillPrintTypes)
#include "tst_billprint_types.moc"
