/*
 * Tests the line calculator of the funds bills, FundsLineCalc, on a bare DataSet with no window.
 * Each test builds a DataSet and wraps it in a FundsLineCalc made from FundsRules for a bill code,
 * and for write-offs a tab. It calls Open, adds rows, then calls one calculator method and
 * compares what that method returns or writes into the lines. Amounts cross the boundary as Micros
 * through ToMicros and FromMicros, in units of one millionth, as the six-decimal rows show, so
 * sums are compared exactly rather than as binary doubles.
 */
#include "DataSet.h"
#include "FundsLines.h"

#include <QTest>

// The line work of the funds bills without any window: the spread, "合计",
// "自动分配", the line check against the open amount, the key filter and
// the new-line rule, the amount texts.
using Engine::FromMicros;
using Engine::Micros;
using Engine::ToMicros;

namespace {

// A list of source lines with these open amounts and this-amounts.
void fill(FundsLineCalc& c, const QList<double>& open, const QList<double>& now = {})
{
    // Open comes before any row is added. Each row gets its own Oldbillnum, "SRC0", "SRC1" and so
    // on, so it counts as a line with a source bill, which the key filter requires.
    c.Open();
    for (int i = 0; i < open.size(); ++i) {
        const int r = c.Lines().AppendRow();
        c.Lines().SetValue(r, QStringLiteral("Oldbillnum"), QStringLiteral("SRC%1").arg(i));
        c.SetMicro(r, c.Rules().openField, ToMicros(open[i]));
        // QList::value gives 0 past the end of the list, so leaving out now, or passing a shorter
        // list, leaves those this-amounts at zero.
        c.SetMicro(r, c.Rules().thisField, ToMicros(now.value(i)));
    }
}

// Reads back every row's this-amount in row order as doubles, so a whole column can be compared
// with one QCOMPARE against a data list.
QList<double> thisAmounts(const FundsLineCalc& c)
{
    QList<double> out;
    // The const_cast reaches Lines() through the const reference; rows are only counted here,
    // never changed.
    for (int r = 0; r < const_cast<FundsLineCalc&>(c).Lines().RecordCount(); ++r)
        out << FromMicros(c.Micro(r, c.Rules().thisField));
    return out;
}

} // namespace

// Each behaviour has one slot, and every one but newLineRule is fed rows by a matching _data slot.
class TestFundsLines : public QObject
{
    Q_OBJECT
private slots:
    void spread_data();
    void spread();
    void total_data();
    void total();
    void autoAllocate_data();
    void autoAllocate();
    void lineCheck_data();
    void lineCheck();
    void keyFilter_data();
    void keyFilter();
    void newLineRule();
    void amountTexts_data();
    void amountTexts();
};

// The spread splits amount plus discount over the lines in row order, giving each line at most its
// open amount. For {100, 50} with 120 + 10 = 130, the first line takes 100 and the second 30, with
// 0 left. With 150 + 10 = 160, both lines are filled and 10 is left over. A negative open amount
// is taken in full and raises what remains: for {-30, 100} with 50, the remaining 80 goes to the
// second line.
void TestFundsLines::spread_data()
{
    QTest::addColumn<QList<double>>("open");
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("discount");
    QTest::addColumn<QList<double>>("expected");
    QTest::addColumn<double>("left");
    QTest::newRow("part of the second")
        << QList<double>{100, 50} << 120.0 << 10.0 << QList<double>{100, 30} << 0.0;
    QTest::newRow("more than is open")
        << QList<double>{100, 50} << 150.0 << 10.0 << QList<double>{100, 50} << 10.0;
    QTest::newRow("tenths that binary does not add")
        << QList<double>{0.1, 0.2} << 0.3 << 0.0 << QList<double>{0.1, 0.2} << 0.0;
    QTest::newRow("six decimals") << QList<double>{1.123456, 2.000001} << 3.123457 << 0.0
                                  << QList<double>{1.123456, 2.000001} << 0.0;
    QTest::newRow("six decimals, a unit short") << QList<double>{1.123456, 2.000001} << 3.123456
                                                << 0.0 << QList<double>{1.123456, 2} << 0.0;
    QTest::newRow("a return's negative open amount")
        << QList<double>{-30, 100} << 50.0 << 0.0 << QList<double>{-30, 80} << 0.0;
    // Here the receipt takes 480 of the 450, leaving -30, and the return's -30 brings that to
    // exactly zero.
    QTest::newRow("a return after the receipt it lowers")
        << QList<double>{480, -30} << 450.0 << 0.0 << QList<double>{480, -30} << 0.0;
    QTest::newRow("nothing left for the last")
        << QList<double>{40, 60, 10} << 100.0 << 0.0 << QList<double>{40, 60, 0} << 0.0;
}

void TestFundsLines::spread()
{
    QFETCH(QList<double>, open);
    QFETCH(double, amount);
    QFETCH(double, discount);
    QFETCH(QList<double>, expected);
    QFETCH(double, left);
    DataSet d;
    FundsLineCalc c(d, FundsRules(QStringLiteral("CGFK")));
    fill(c, open);
    // The two parts are added as integer micros, so 0.1 + 0.2 meets 0.3 exactly, as the tenths row
    // expects.
    const Micros rest = c.Spread(ToMicros(amount) + ToMicros(discount));
    QCOMPARE(thisAmounts(c), expected);
    QCOMPARE(FromMicros(rest), left);
    // The shares add up exactly to what was spread.
    QCOMPARE(c.LineTotal() + rest, ToMicros(amount) + ToMicros(discount));
}

// Total fills the lines and returns the bill amount. If no this-amount was entered, every line
// takes its open amount and the discount is taken off: 100 + 50.25 - 10 = 140.25. An amount
// already entered is kept, so {20, 0} gives 20.
void TestFundsLines::total_data()
{
    QTest::addColumn<QList<double>>("open");
    QTest::addColumn<QList<double>>("now");
    QTest::addColumn<double>("discount");
    QTest::addColumn<QList<double>>("expected");
    QTest::addColumn<QString>("amount");
    QTest::newRow("nothing entered: everything open")
        << QList<double>{100, 50.25} << QList<double>{0, 0} << 10.0 << QList<double>{100, 50.25}
        << QStringLiteral("140.25");
    QTest::newRow("amounts entered are kept")
        << QList<double>{100, 50} << QList<double>{20, 0} << 0.0 << QList<double>{20, 0}
        << QStringLiteral("20");
    QTest::newRow("tenths add up exactly") << QList<double>{0.1, 0.2} << QList<double>{0, 0} << 0.0
                                           << QList<double>{0.1, 0.2} << QStringLiteral("0.3");
}

void TestFundsLines::total()
{
    QFETCH(QList<double>, open);
    QFETCH(QList<double>, now);
    QFETCH(double, discount);
    QFETCH(QList<double>, expected);
    QFETCH(QString, amount);
    DataSet d;
    FundsLineCalc c(d, FundsRules(QStringLiteral("XSSK")));
    fill(c, open, now);
    // AmountText drops trailing zeros, as amountTexts shows with -3.000 shown as -3, so the
    // expected text is "20" and not "20.00".
    QCOMPARE(AmountText(c.Total(ToMicros(discount))), amount);
    QCOMPARE(thisAmounts(c), expected);
}

// A write-off matches advances on tab 1 against dues on tab 2. The side with the smaller open
// total is taken in full, and the other side is filled in row order up to that total. Advances of
// 150 against dues of 180 give dues of 80, 40 and 30. Advances of 300 against dues of 180 give
// advances of 100 and 80.
void TestFundsLines::autoAllocate_data()
{
    QTest::addColumn<QList<double>>("advances");
    QTest::addColumn<QList<double>>("dues");
    QTest::addColumn<QList<double>>("advOut");
    QTest::addColumn<QList<double>>("duesOut");
    QTest::newRow("advances below the dues") << QList<double>{100, 50} << QList<double>{80, 40, 60}
                                             << QList<double>{100, 50} << QList<double>{80, 40, 30};
    QTest::newRow("advances above the dues") << QList<double>{100, 200} << QList<double>{80, 40, 60}
                                             << QList<double>{100, 80} << QList<double>{80, 40, 60};
    QTest::newRow("equal") << QList<double>{100, 80} << QList<double>{90, 90}
                           << QList<double>{100, 80} << QList<double>{90, 90};
}

void TestFundsLines::autoAllocate()
{
    QFETCH(QList<double>, advances);
    QFETCH(QList<double>, dues);
    QFETCH(QList<double>, advOut);
    QFETCH(QList<double>, duesOut);
    DataSet a, d;
    FundsLineCalc ca(a, FundsRules(QStringLiteral("ZJHX"), 1));
    FundsLineCalc cd(d, FundsRules(QStringLiteral("ZJHX"), 2));
    fill(ca, advances);
    fill(cd, dues);
    FundsLineCalc::AutoAllocate(ca, cd);
    QCOMPARE(thisAmounts(ca), advOut);
    QCOMPARE(thisAmounts(cd), duesOut);
    // Whichever side is short, both calculators end with the same line total.
    QCOMPARE(ca.LineTotal(), cd.LineTotal());
}

// The refusal text depends on the bill code, and for ZJHX also on the tab. An amount larger than
// the open amount is refused, as is one with the opposite sign. A zero open amount accepts any
// amount, and an empty refusal means the line is accepted.
void TestFundsLines::lineCheck_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("tab");
    QTest::addColumn<double>("open");
    QTest::addColumn<double>("now");
    QTest::addColumn<QString>("refusal");
    const QString payBig = QStringLiteral("本次付款额不能大于未付款金额！");
    const QString paySign = QStringLiteral("付款金额必需与未付金额的正负值相同！");
    QTest::newRow("all that is open") << "CGFK" << 0 << 100.0 << 100.0 << QString();
    QTest::newRow("part") << "CGFK" << 0 << 100.0 << 0.5 << QString();
    QTest::newRow("a cent too much") << "CGFK" << 0 << 100.0 << 100.01 << payBig;
    QTest::newRow("against the sign") << "CGFK" << 0 << 100.0 << -1.0 << paySign;
    QTest::newRow("a return in full") << "CGFK" << 0 << -50.0 << -50.0 << QString();
    QTest::newRow("a return in part") << "CGFK" << 0 << -50.0 << -20.0 << QString();
    QTest::newRow("beyond a return") << "CGFK" << 0 << -50.0 << -60.0 << payBig;
    QTest::newRow("a return paid") << "CGFK" << 0 << -50.0 << 10.0 << paySign;
    QTest::newRow("nothing open takes anything") << "CGFK" << 0 << 0.0 << 999.0 << QString();
    QTest::newRow("receipt too much")
        << "XSSK" << 0 << 10.0 << 11.0 << QStringLiteral("本次收款额不能大于未收款金额！");
    QTest::newRow("receipt against the sign")
        << "XSSK" << 0 << 10.0 << -1.0 << QStringLiteral("收款金额必需与未收金额的正负值相同！");
    QTest::newRow("write-off due too much")
        << "ZJHX" << 2 << 10.0 << 11.0 << QStringLiteral("本次核销金额不能大于未核销金额！");
    QTest::newRow("write-off advance too much")
        << "ZJHX" << 1 << 10.0 << 11.0 << QStringLiteral("本次核销金额不能大于单据未核销金额！");
    QTest::newRow("write-off against the sign")
        << "ZJHX" << 1 << 10.0 << -1.0 << QStringLiteral("核销金额必需与未核销金额的正负值相同！");
}

void TestFundsLines::lineCheck()
{
    QFETCH(QString, code);
    QFETCH(int, tab);
    QFETCH(double, open);
    QFETCH(double, now);
    QFETCH(QString, refusal);
    DataSet d;
    FundsLineCalc c(d, FundsRules(code, tab));
    fill(c, {open}, {now});
    // CheckLine returns the refusal text for the line, or an empty string when the line passes.
    QCOMPARE(c.CheckLine(0), refusal);
    // A refused line keeps 0.
    QCOMPARE(FromMicros(c.Micro(0, c.Rules().thisField)), refusal.isEmpty() ? now : 0.0);
}

// The editor column holds the text already in the cell editor when the key arrives. On a replace,
// that text becomes the text column: a minus on "30" gives "-30", on "-30" gives "30", and on "0"
// or "0.00" starts a new "-". This-amount columns refuse every key while the line has no source
// bill. Write-offs and item amounts refuse a sign, and columns such as rem accept any key.
void TestFundsLines::keyFilter_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("source");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("editor");
    QTest::addColumn<int>("action"); // 0 accept, 1 refuse, 2 replace
    QTest::addColumn<QString>("text");
    QTest::newRow("digit") << "CGFK"
                           << "thispay" << true << "5"
                           << "" << 0 << "";
    QTest::newRow("no source yet") << "CGFK"
                                   << "thispay" << false << "5"
                                   << "" << 1 << "";
    QTest::newRow("no exponent") << "CGFK"
                                 << "thispay" << true << "e"
                                 << "1" << 1 << "";
    QTest::newRow("no exponent in an item amount") << "FARE"
                                                   << "unitsum" << false << "E"
                                                   << "1" << 1 << "";
    QTest::newRow("one decimal point") << "XSSK"
                                       << "thisget" << true << "."
                                       << "1.5" << 1 << "";
    QTest::newRow("first decimal point") << "XSSK"
                                         << "thisget" << true << "."
                                         << "1" << 0 << "";
    QTest::newRow("minus flips a positive") << "CGFK"
                                            << "thispay" << true << "-"
                                            << "30" << 2 << "-30";
    QTest::newRow("minus flips a negative") << "CGFK"
                                            << "thispay" << true << "-"
                                            << "-30" << 2 << "30";
    QTest::newRow("minus starts a negative") << "CGFK"
                                             << "thispay" << true << "-"
                                             << "" << 0 << "";
    QTest::newRow("minus on a lone minus empties") << "CGFK"
                                                   << "thispay" << true << "-"
                                                   << "-" << 2 << "";
    QTest::newRow("minus on zero starts a negative") << "CGFK"
                                                     << "thispay" << true << "-"
                                                     << "0" << 2 << "-";
    QTest::newRow("minus on a zero with decimals starts a negative") << "XSSK"
                                                                     << "thisget" << true << "-"
                                                                     << "0.00" << 2 << "-";
    QTest::newRow("no sign in a write-off") << "ZJHX"
                                            << "thishx" << true << "-"
                                            << "" << 1 << "";
    QTest::newRow("no sign in an item amount") << "QTSK"
                                               << "unitsum" << false << "-"
                                               << "" << 1 << "";
    QTest::newRow("other columns take anything") << "CGFK"
                                                 << "rem" << false << "-"
                                                 << "" << 0 << "";
}

void TestFundsLines::keyFilter()
{
    QFETCH(QString, code);
    QFETCH(QString, field);
    QFETCH(bool, source);
    QFETCH(QString, key);
    QFETCH(QString, editor);
    QFETCH(int, action);
    QFETCH(QString, text);
    DataSet d;
    FundsLineCalc c(d, FundsRules(code));
    c.Open();
    // The row is added on the DataSet the calculator was built on, and it gets a source bill
    // number only for the rows marked source.
    const int r = d.AppendRow();
    if (source)
        d.SetValue(r, QStringLiteral("Oldbillnum"), QStringLiteral("CGRK202401050001"));
    // Every data row has a key of exactly one character, so at(0) is the whole key.
    const FundsLineCalc::KeyResult k = c.FilterKey(r, field, key.at(0), editor);
    QCOMPARE(int(k.action), action);
    // The replacement text is only defined for action 2, so it is checked only then.
    if (action == 2)
        QCOMPARE(k.text, text);
}

// For FARE bills, a new line may follow only a line that has a Fareitems value. An empty list is
// asked with row -1 and always allows its first line.
void TestFundsLines::newLineRule()
{
    DataSet d;
    FundsLineCalc c(d, FundsRules(QStringLiteral("FARE")));
    c.Open();
    QVERIFY(c.MayAppend(-1)); // the first line of an empty list
    d.AppendRow();
    QVERIFY(!c.MayAppend(0)); // the line has no item yet
    d.SetValue(0, QStringLiteral("Fareitems"), QStringLiteral("运费"));
    QVERIFY(c.MayAppend(0));
    // Lines without an item are dropped at the save.
    d.AppendRow();
    // Of the two lines, only the second has no Fareitems value, so only that one is dropped and
    // one row remains.
    c.DropLinesWithoutKey(0);
    QCOMPARE(d.RecordCount(), 1);
}

void TestFundsLines::amountTexts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "12.5" << true << "12.5";
    QTest::newRow("trailing zeros") << "-3.000" << true << "-3";
    QTest::newRow("below half a unit") << "0.0000004" << true << "0";
    QTest::newRow("rounded up") << "0.0000015" << true << "0.000002";
    QTest::newRow("empty is nothing") << "" << true << "0";
    QTest::newRow("text") << "abc" << false << "";
    QTest::newRow("exponent") << "1e5" << false << "";
    QTest::newRow("two points") << "1.2.3" << false << "";
    QTest::newRow("sign inside") << "1-2" << false << "";
}

void TestFundsLines::amountTexts()
{
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(QString, shown);
    // The shown text is compared only when parsing succeeds, so whatever m holds after a refused
    // parse is never checked.
    Micros m = 0;
    QCOMPARE(ParseAmount(typed, m), ok);
    if (ok)
        QCOMPARE(AmountText(m), shown);
}

// QTEST_GUILESS_MAIN starts the tests without a widget application, since nothing here opens a
// window.
QTEST_GUILESS_MAIN(TestFundsLines)
#include "tst_fundslines.moc"
