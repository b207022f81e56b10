/*
 * Checks the open-item listing and the settlement check made at save, against one database that
 * initTestCase fills through buildWorld. post saves each bill and, by default, approves it, then
 * records its number in m_names under a short scenario name. That lets data rows speak of R1 or V1
 * while the tests map those names to real numbers before calling the engine. describe maps the
 * returned items back to those names so results can be compared as text. The last two tests
 * replace the shared database with a fresh world, because the bills they approve or settle would
 * change what earlier rows expect.
 */
#include "Engine.h"
#include "OpenItems.h"
#include "SysPub.h"
#include "TestDb.h"

#include <QTest>

// What each partner still owes or is owed, bill by bill: every source kind
// with its sign, both opening rows, every kind of settling line approved or
// not, the bill being edited, other partners, and the settlement check of
// payments, receipts and write-offs on locked sources.
using namespace Engine;

namespace {
using Lines = std::vector<QVariantMap>;

// One goods line for the single item and store made in buildWorld, at a conversion factor of 1 so
// basic and entered quantities match; goodsLine(10, 10) gives a Unitsum of 100.
QVariantMap goodsLine(double quan, double price)
{
    return {{"Goodsnum", "GS00001"}, {"Units", "个"},
            {"BasicUnits", "个"},    {"Fzsf", 1},
            {"Quantity", quan},      {"Price", price},
            {"UnitPrice", price},    {"Unitsum", quan * price},
            {"BasicQuan", quan},     {"BasicPrice", price},
            {"Cknum", "CK00001"}};
}

QString numText(double v)
{
    // Up to 15 significant digits in the shortest form, so whole amounts print as 100 or -7 with
    // no trailing zeros, which is how the expected strings are written.
    return QString::number(v, 'g', 15);
}

// Returns a copy of m with every key of more added; a key found in both takes the value from more,
// so callers pass defaults first and overrides second.
QVariantMap with(QVariantMap m, const QVariantMap& more)
{
    for (auto it = more.begin(); it != more.end(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

// One settling line against a source bill, with the amount under the column that bill kind reads
// (ThisPay, ThisGet or ThisHx). In these tests write-off lines use tab 1 for the advance side and
// tab 2 for the due side.
QVariantMap settle(const QString& source, const char* column, double amount, int tab = 0)
{
    QVariantMap l{{"Oldbillnum", source}, {QLatin1String(column), amount}};
    // Tab 0 leaves the Tabtype key out entirely rather than storing a zero.
    if (tab)
        l.insert(QStringLiteral("Tabtype"), tab);
    return l;
}
} // namespace

class TestOpenItems : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void items_data();
    void items();
    void settlementRefused_data();
    void settlementRefused();
    void failingQueryIsAnError();
    void balancesAgreeWithOpenItems();
    void twoConnectionsTakeNoMoreThanIsOpen();

private:
    QSqlDatabase db() const { return DmFrm->ADOConnMain; }
    // Builds the shared world: each source kind, each settling kind.
    void buildWorld();
    QString post(const QString& code, const QVariantMap& header, const Lines& lines,
                 bool approve = true);
    // Unknown keys come back unchanged, so an empty editing name stays empty and a bare bill
    // number passes through as given.
    QString name(const QString& key) const { return m_names.value(key, key); }
    QString describe(const std::vector<OpenItem>& items) const;

    // The test database; resetting it discards the whole world built on it.
    std::unique_ptr<TestDb> t;
    QHash<QString, QString> m_names; // scenario name → bill number
    QString m_error;
    // Acts as Admin with a permission callback that grants every request, so rights never refuse a
    // save or approval here.
    Actor who{QStringLiteral("Admin"), [](const QString&, const QString&) { return true; }};
};

void TestOpenItems::initTestCase()
{
    InstallSqlFunctions();
    t = std::make_unique<TestDb>();
    buildWorld();
}

void TestOpenItems::cleanupTestCase()
{
    t.reset();
}

QString TestOpenItems::post(const QString& code, const QVariantMap& header, const Lines& lines,
                            bool approve)
{
    // A Billdate in the caller's header overrides the default date, because with lets later keys
    // win.
    Bill b{code, {}, with({{"Billdate", "2024-01-05"}}, header), lines};
    Outcome o = SaveBill(db(), b, who);
    // Approval is tried only after a successful save; a failure in either step stops there and its
    // message is kept.
    if (o.ok && approve)
        o = ApproveBill(db(), code, b.billnum, who);
    if (!o.ok)
        m_error += code + QStringLiteral(": ") + o.message + QLatin1Char('\n');
    // The number is read from b after SaveBill, so callers get the number the save assigned; a
    // failure yields an empty string.
    return o.ok ? b.billnum : QString();
}

void TestOpenItems::buildWorld()
{
    // Cleared so a rebuilt world starts with no stale names or errors.
    m_names.clear();
    m_error.clear();
    // Opening amounts: SP00001 owes 50 in dues and holds 10 in advances, KH00001 owes 30; SP00002
    // has none and serves only as the other partner.
    const char* setup[] = {
        "UPDATE Sys_Setup SET IsSysStat = 1, StatDate = '2024-01-01', NowDate = '2024-01-01' "
        "WHERE Autoid = 1",
        "INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Hstypenum) VALUES ('GS00001', '螺丝', "
        "'个', 0)",
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf) VALUES ('GS00001', 0, "
        "'个', 1)",
        "INSERT INTO Z_Ck (cknum, ckname, Cktypenum) VALUES ('CK00001', '一号库', 0)",
        "INSERT INTO Z_Gys (gysnum, gysname, Qcyf, Qcyuf) VALUES ('SP00001', '甲供应商', 50, 10)",
        "INSERT INTO Z_Gys (gysnum, gysname) VALUES ('SP00002', '丙供应商')",
        "INSERT INTO Z_Kh (khnum, khname, Qcys) VALUES ('KH00001', '乙客户', 30)",
        "INSERT INTO Z_Bank (Banknum, Bankname, QcBankBal, BankBal) VALUES ('BK00001', '基本户', "
        "100000, 100000)",
    };
    for (const char* s : setup)
        QVERIFY2(ExecSqlOn(db(), QString::fromUtf8(s)), s);
    const QVariantMap gys{{"GysNum", "SP00001"}}, kh{{"KhNum", "KH00001"}};
    const QVariantMap bank{{"Banknum", "BK00001"}};
    // The supplier's dues: a receipt with a discount, a return, another
    // payable, a raise and a cut of the payables.
    m_names["R1"] =
        post("CGRK", with(gys, {{"InBilltypenum", 0}, {"YhSum", 5}}), {goodsLine(10, 10)});
    // 3 × 10 = 30 returned, which the listing shows with a return's sign as -30.
    m_names["T1"] = post("CGTH", gys, {goodsLine(3, 10)});
    m_names["Q1"] =
        post("QTFK", with(gys, {{"Othbilltypenum", 1}}), {{{"Payitems", "房租"}, {"Unitsum", 40}}});
    m_names["A1"] = post("YFTZ", with(gys, {{"Othbilltypenum", 0}, {"TzSum", 20}}), {});
    m_names["A2"] = post("YFTZ", with(gys, {{"Othbilltypenum", 1}, {"TzSum", 7}}), {});
    // Its advances: one by hand, one made by an order.
    m_names["P1"] = post("CGFK", with(gys, with(bank, {{"PayTypenum", 1}, {"PaySum", 60}})), {});
    QVariantMap orderLine = goodsLine(1, 50);
    // The order line carries no store.
    orderLine.remove(QStringLiteral("Cknum"));
    // The order with PaySum 25 creates a payment bill of its own, whose number is read from the
    // order's BillPaynum column and named G1.
    const QString order = post("CGDD", with(gys, with(bank, {{"PaySum", 25}})), {orderLine});
    m_names["G1"] =
        ScalarOn(db(), "SELECT BillPaynum FROM B_GoodsInDD WHERE Billnum = ?", {order}).toString();
    // Settling lines: saved only, approved, a write-off saved only, a refund.
    m_names["S1"] = post("CGFK", with(gys, with(bank, {{"PayTypenum", 0}, {"PaySum", 30}})),
                         {settle(name("R1"), "ThisPay", 30)}, false);
    m_names["S2"] = post("CGFK", with(gys, with(bank, {{"PayTypenum", 0}, {"PaySum", 40}})),
                         {settle(name("Q1"), "ThisPay", 40)});
    // H1 stays unapproved, yet its 15 on P1 and 15 on R1 count as settled in the listing.
    m_names["H1"] =
        post("ZJHX", {{"Othbilltypenum", 1}, {"Gysnum", "SP00001"}},
             {settle(name("P1"), "ThisHx", 15, 1), settle(name("R1"), "ThisHx", 15, 2)}, false);
    // PayTypenum 2 against the order's advance G1 settles 5 of its 25, leaving 20.
    m_names["F1"] = post("CGFK", with(gys, with(bank, {{"PayTypenum", 2}, {"PaySum", 5}})),
                         {settle(name("G1"), "ThisPay", 5)});
    // The customer: a delivery settled in full by a receipt and a
    // write-off, a return, another receivable, a raise, an advance.
    m_names["D1"] = post("XSCK", with(kh, {{"OutBilltypenum", 0}}), {goodsLine(6, 20)});
    m_names["E1"] = post("XSTH", kh, {goodsLine(2, 20)});
    m_names["QS"] =
        post("QTSK", with(kh, {{"Othbilltypenum", 1}}), {{{"Getitems", "租金"}, {"Unitsum", 15}}});
    m_names["YS"] = post("YSTZ", with(kh, {{"Othbilltypenum", 0}, {"TzSum", 9}}), {});
    m_names["V1"] = post("XSSK", with(kh, with(bank, {{"GetTypenum", 1}, {"GetSum", 50}})), {});
    // D1 is 6 × 20 = 120; C1 settles 100 and H2 the other 20, so D1 is settled in full and drops
    // out of the listing.
    m_names["C1"] = post("XSSK", with(kh, with(bank, {{"GetTypenum", 0}, {"GetSum", 100}})),
                         {settle(name("D1"), "ThisGet", 100)});
    // The same 20 leaves V1 with 50 - 20 = 30 open.
    m_names["H2"] =
        post("ZJHX", {{"Othbilltypenum", 0}, {"Khnum", "KH00001"}},
             {settle(name("V1"), "ThisHx", 20, 1), settle(name("D1"), "ThisHx", 20, 2)});
    // Any failed post is reported here with every message gathered.
    QVERIFY2(m_error.isEmpty(), qPrintable(m_error));
}

QString TestOpenItems::describe(const std::vector<OpenItem>& items) const
{
    QStringList out;
    for (const OpenItem& it : items) {
        // Falls back to the raw number for rows no scenario name maps to, such as the opening row
        // QC-SP00001.
        QString key = it.oldbillnum;
        for (auto n = m_names.begin(); n != m_names.end(); ++n)
            if (n.value() == it.oldbillnum)
                key = n.key();
        // Amounts come as micros and go back to units; the four figures read
        // total/discount/settled/open, so R1 shows 100/5/45/50.
        out << QStringLiteral("%1 %2 %3/%4/%5/%6")
                   .arg(key, it.oldbilltypenum, numText(FromMicros(it.total)),
                        numText(FromMicros(it.discount)), numText(FromMicros(it.settled)),
                        numText(FromMicros(it.open)));
    }
    return out.join(QStringLiteral("; "));
}

// ---------------------------------------------------------------- items

void TestOpenItems::items_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("partner");
    QTest::addColumn<QString>("editing");
    QTest::addColumn<QString>("expected");
    // Opening row first, then by date and number; settled in full is gone
    // (Q1 by an approved payment); a saved payment and a saved write-off
    // settle R1 although neither is approved.
    QTest::newRow("supplier dues") << "YFK"
                                   << "SP00001" << QString()
                                   << "QC-SP00001 QC 50/0/0/50; R1 CGRK 100/5/45/50; "
                                      "T1 CGTH -30/0/0/-30; A1 YFTZ 20/0/0/20; A2 YFTZ -7/0/0/-7";
    // With S1 being edited, its 30 leaves R1's settled sum and only H1's 15 remains, so open goes
    // from 50 to 100 - 5 - 15 = 80.
    QTest::newRow("the bill being edited does not count")
        << "YFK"
        << "SP00001"
        << "S1"
        << "QC-SP00001 QC 50/0/0/50; R1 CGRK 100/5/15/80; "
           "T1 CGTH -30/0/0/-30; A1 YFTZ 20/0/0/20; A2 YFTZ -7/0/0/-7";
    // The opening advance row is numbered QCY- rather than QC-; P1's 60 less H1's 15 is 45 and
    // G1's 25 less F1's 5 is 20.
    QTest::newRow("supplier advances, the order's included")
        << "YUFK"
        << "SP00001" << QString()
        << "QCY-SP00001 QC 10/0/0/10; P1 CGFK 60/0/15/45; G1 CGFK 25/0/5/20";
    QTest::newRow("another supplier's are never listed") << "YFK"
                                                         << "SP00002" << QString() << "";
    QTest::newRow("no advances of another supplier") << "YUFK"
                                                     << "SP00002" << QString() << "";
    // D1 is gone, settled in full; E1's 2 × 20 = 40 is listed negative.
    QTest::newRow("customer dues") << "YSK"
                                   << "KH00001" << QString()
                                   << "QC-KH00001 QC 30/0/0/30; QS QTSK 15/0/0/15; "
                                      "E1 XSTH -40/0/0/-40; YS YSTZ 9/0/0/9";
    // No opening advance row appears; the setup gave KH00001 no opening advance.
    QTest::newRow("customer advances") << "YUSK"
                                       << "KH00001" << QString() << "V1 XSSK 50/0/20/30";
    // An empty partner yields no rows rather than every partner's rows.
    QTest::newRow("no partner, no rows") << "YSK" << QString() << QString() << "";
}

void TestOpenItems::items()
{
    QFETCH(QString, mode);
    QFETCH(QString, partner);
    QFETCH(QString, editing);
    QFETCH(QString, expected);
    OpenMode m;
    // Checked so an unknown mode string fails the row instead of running with an unset m.
    QVERIFY(ParseOpenMode(mode, m));
    // name(editing) turns the scenario name into its number; an empty one stays empty so no bill
    // is excluded.
    QCOMPARE(describe(OpenItems(db(), m, partner, name(editing))), expected);
}

// ---------------------------------------------------------------- the check at save

struct SettleCase
{
    QString code;
    QVariantMap header;
    QList<QVariantMap> lines; // Oldbillnum names a scenario bill
    QString refusal;          // with "<X>" for a scenario bill's number
};
// Registered so QTest can carry the struct in a data column.
Q_DECLARE_METATYPE(SettleCase)

void TestOpenItems::settlementRefused_data()
{
    QTest::addColumn<SettleCase>("c");
    const QVariantMap pay{{"GysNum", "SP00001"}, {"PayTypenum", 0}, {"Banknum", "BK00001"}};
    const QVariantMap get{{"KhNum", "KH00001"}, {"GetTypenum", 0}, {"Banknum", "BK00001"}};
    QTest::newRow("more than is open") << SettleCase{"CGFK",
                                                     with(pay, {{"PaySum", 60}}),
                                                     {settle("R1", "ThisPay", 60)},
                                                     "第1条数据：本次付款额不能大于未付款金额！"};
    QTest::newRow("two lines on one bill add up")
        << SettleCase{"CGFK",
                      with(pay, {{"PaySum", 60}}),
                      {settle("R1", "ThisPay", 30), settle("R1", "ThisPay", 30)},
                      "第2条数据：本次付款额不能大于未付款金额！"};
    // T1 is open by -30; a positive payment against it is refused for its sign.
    QTest::newRow("against the sign of a return")
        << SettleCase{"CGFK",
                      with(pay, {{"PaySum", 5}}),
                      {settle("T1", "ThisPay", 5)},
                      "第1条数据：付款金额必需与未付金额的正负值相同！"};
    QTest::newRow("a bill settled in full")
        << SettleCase{"CGFK",
                      with(pay, {{"PaySum", 1}}),
                      {settle("Q1", "ThisPay", 1)},
                      "第1条数据：源单<Q1>已不是该往来单位的未结单据！"};
    // R1 belongs to SP00001, so for SP00002 it is not an open bill of this partner.
    QTest::newRow("another supplier's bill")
        << SettleCase{"CGFK",
                      with(pay, {{"GysNum", "SP00002"}, {"PaySum", 1}}),
                      {settle("R1", "ThisPay", 1)},
                      "第1条数据：源单<R1>已不是该往来单位的未结单据！"};
    // R1 is a due bill, and a PayTypenum 2 payment does not find it among the bills it may settle.
    QTest::newRow("a due bill refunded as an advance")
        << SettleCase{"CGFK",
                      with(pay, {{"PayTypenum", 2}, {"PaySum", 1}}),
                      {settle("R1", "ThisPay", 1)},
                      "第1条数据：源单<R1>已不是该往来单位的未结单据！"};
    // V1 has 30 open; 31 is one too many.
    QTest::newRow("an advance refunded beyond what is left")
        << SettleCase{"XSSK",
                      with(get, {{"GetTypenum", 2}, {"GetSum", 31}}),
                      {settle("V1", "ThisGet", 31)},
                      "第1条数据：本次收款额不能大于未收款金额！"};
    // 31 exceeds V1's 30, so the advance side is refused.
    QTest::newRow("a write-off's advance beyond what is left")
        << SettleCase{"ZJHX",
                      {{"Othbilltypenum", 0}, {"Khnum", "KH00001"}},
                      {settle("V1", "ThisHx", 31, 1), settle("QS", "ThisHx", 31, 2)},
                      "预收单据第1条数据：本次核销金额不能大于单据未核销金额！"};
    QTest::newRow("a write-off's due beyond what is open")
        << SettleCase{"ZJHX",
                      {{"Othbilltypenum", 0}, {"Khnum", "KH00001"}},
                      {settle("V1", "ThisHx", 16, 1), settle("QS", "ThisHx", 16, 2)},
                      "应收单据第1条数据：本次核销金额不能大于未核销金额！"};
}

void TestOpenItems::settlementRefused()
{
    QFETCH(SettleCase, c);
    Lines lines;
    // Each line is copied, so the data row's maps keep their scenario names.
    for (QVariantMap l : c.lines) {
        l.insert(QStringLiteral("Oldbillnum"),
                 name(l.value(QStringLiteral("Oldbillnum")).toString()));
        lines.push_back(l);
    }
    QString expected = c.refusal;
    // Each <name> in the expected message becomes that bill's number, as the engine writes it.
    for (auto n = m_names.begin(); n != m_names.end(); ++n)
        expected.replace(QLatin1Char('<') + n.key() + QLatin1Char('>'), n.value());
    // Header rows of the bill kind's table are counted so a refused save can be shown to write
    // nothing.
    const QString table = QLatin1String(FindBillType(c.code)->header);
    const int before = ScalarOn(db(), QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    Bill b{c.code, {}, with({{"Billdate", "2024-01-06"}}, c.header), lines};
    const Outcome o = SaveBill(db(), b, who);
    QCOMPARE(o.message, expected);
    QVERIFY(!o.ok);
    // A refused save leaves nothing written.
    QCOMPARE(ScalarOn(db(), QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(), before);
}

// ---------------------------------------------------------------- errors

void TestOpenItems::failingQueryIsAnError()
{
    // Renaming the table makes the listing's query fail.
    QVERIFY(ExecSqlOn(db(), QStringLiteral("ALTER TABLE B_ZjHxList RENAME TO B_ZjHxList_gone")));
    bool raised = false;
    try {
        OpenItems(db(), OpenMode::YFK, QStringLiteral("SP00001"));
    } catch (const DbError&) {
        raised = true;
    }
    // Restored before the check, so a failed assertion still leaves the table in place for later
    // tests.
    QVERIFY(ExecSqlOn(db(), QStringLiteral("ALTER TABLE B_ZjHxList_gone RENAME TO B_ZjHxList")));
    QVERIFY2(raised, "a failed statement must not look like an empty list");
}

// ---------------------------------------------------------------- balances

void TestOpenItems::balancesAgreeWithOpenItems()
{
    // A world of its own where every settling bill is approved, an opening
    // row settled too.
    t.reset();
    t = std::make_unique<TestDb>();
    buildWorld();
    // Approving S1 and H1 leaves every settling bill of this world approved.
    QVERIFY(ApproveBill(db(), "CGFK", name("S1"), who).ok);
    QVERIFY(ApproveBill(db(), "ZJHX", name("H1"), who).ok);
    // Pays 20 against the supplier's opening row, whose number OpeningNumber gives; post returns
    // empty on failure.
    QVERIFY(
        !post("CGFK",
              {{"GysNum", "SP00001"}, {"PayTypenum", 0}, {"PaySum", 20}, {"Banknum", "BK00001"}},
              {settle(OpeningNumber(OpenMode::YFK, "SP00001"), "ThisPay", 20)})
             .isEmpty());
    // Sums in micros and converts once at the end, so rounding cannot build up across rows.
    auto open = [&](OpenMode m, const char* p) {
        Micros s = 0;
        for (const OpenItem& it : OpenItems(db(), m, QLatin1String(p)))
            s += it.open;
        return FromMicros(s);
    };
    // Dues less advances must equal the balance kept on the partner; for the customer that is 30 +
    // 15 - 40 + 9 - 30 = -16.
    QCOMPARE(open(OpenMode::YFK, "SP00001") - open(OpenMode::YUFK, "SP00001"),
             ScalarOn(db(), "SELECT GysBal FROM Z_Gys WHERE Gysnum = 'SP00001'").toDouble());
    QCOMPARE(open(OpenMode::YSK, "KH00001") - open(OpenMode::YUSK, "KH00001"),
             ScalarOn(db(), "SELECT KhBal FROM Z_Kh WHERE Khnum = 'KH00001'").toDouble());
    // The opening row 50 less 20 paid, R1 50, T1 −30, A1 20, A2 −7.
    QCOMPARE(open(OpenMode::YFK, "SP00001"), 63.0);
}

// ---------------------------------------------------------------- two operators

void TestOpenItems::twoConnectionsTakeNoMoreThanIsOpen()
{
    t.reset();
    t = std::make_unique<TestDb>();
    buildWorld();
    // A second connection to the same database, standing for another operator.
    const QSqlDatabase other = t->SecondConnection(QStringLiteral("other"));
    const QVariantMap pay{{"GysNum", "SP00001"},
                          {"PayTypenum", 0},
                          {"Banknum", "BK00001"},
                          {"Billdate", "2024-01-06"}};
    // R1 is open by 50: the first takes 40, the second's 40 is refused.
    Bill first{"CGFK", {}, with(pay, {{"PaySum", 40}}), {settle(name("R1"), "ThisPay", 40)}};
    // Saved without approval; the listing already counts it, so R1 is left with 10 open.
    QVERIFY(SaveBill(db(), first, who).ok);
    Bill second{"CGFK", {}, with(pay, {{"PaySum", 40}}), {settle(name("R1"), "ThisPay", 40)}};
    // The other connection sees the first's saved 40, so its own 40 exceeds the 10 left.
    const Outcome o = SaveBill(other, second, who);
    QCOMPARE(o.message, QStringLiteral("第1条数据：本次付款额不能大于未付款金额！"));
    Bill rest{"CGFK", {}, with(pay, {{"PaySum", 10}}), {settle(name("R1"), "ThisPay", 10)}};
    // Exactly the remaining 10 is accepted.
    QVERIFY(SaveBill(other, rest, who).ok);
    // A settlement saved on one side keeps the source approved on the other.
    QCOMPARE(UnapproveBill(other, "CGRK", name("R1"), who).message,
             QStringLiteral("该采购单已执行付款操作，无法反审核！"));
    // The source's unapproval first: the settlement then finds nothing open.
    Bill late{"CGFK", {}, with(pay, {{"PaySum", 20}}), {settle(name("A1"), "ThisPay", 20)}};
    // A1 is unapproved from the other side, so the first connection's later save finds it no
    // longer open.
    QVERIFY(UnapproveBill(other, "YFTZ", name("A1"), who).ok);
    QCOMPARE(SaveBill(db(), late, who).message, QStringLiteral("第1条数据：源单") + name("A1") +
                                                    QStringLiteral("已不是该往来单位的未结单据！"));
}

// Slots run in declaration order, so initTestCase builds the world before any test uses it.
QTEST_MAIN(TestOpenItems)
#include "tst_openitems.moc"
