#include "Engine.h"
#include "SysPub.h"
#include "TestDb.h"

#include <QTest>

// The engine's side of the warehouse bills and of the goods bills' shared
// rules: line numbers per grid, the partner of copied lines, the stock
// refusals of each warehouse bill, and the source links of returns.
using namespace Engine;

namespace {
using Lines = std::vector<QVariantMap>;

QVariantMap line(const char* goods, double quan, double price, const char* ck = "CK00001",
                 const char* units = "个", double fzsf = 1)
{
    QVariantMap l{{"Goodsnum", goods},        {"Units", units},
                  {"BasicUnits", "个"},       {"Fzsf", fzsf},
                  {"Quantity", quan},         {"Price", price},
                  {"UnitPrice", price},       {"Unitsum", quan * price},
                  {"BasicQuan", quan * fzsf}, {"BasicPrice", price / fzsf}};
    if (ck)
        l.insert(QStringLiteral("Cknum"), ck);
    return l;
}

QVariantMap with(QVariantMap m, const QVariantMap& more)
{
    for (auto it = more.begin(); it != more.end(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

[[maybe_unused]] QVariantMap from(QVariantMap l, const QString& bill, int row = 1)
{
    l.insert(QStringLiteral("OldbillNum"), bill);
    l.insert(QStringLiteral("OldbillRow"), row);
    return l;
}
} // namespace

class TestWarehouseBills : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void linesNumberedPerGrid();

private:
    QSqlDatabase db() const { return DmFrm->ADOConnMain; }
    double num(const QString& sql, const Binds& b = {})
    {
        return ScalarOn(db(), sql, b).toDouble();
    }
    QString post(const QString& code, const QVariantMap& header, const Lines& lines,
                 bool approve = true);
    std::unique_ptr<TestDb> t;
    Actor who{QStringLiteral("Admin"), [](const QString&, const QString&) { return true; }};
    QString m_error;
};

void TestWarehouseBills::init()
{
    InstallSqlFunctions();
    m_error.clear();
    t = std::make_unique<TestDb>();
    const char* setup[] = {
        "UPDATE Sys_Setup SET IsSysStat = 1, StatDate = '2024-01-01', NowDate = '2024-01-01' "
        "WHERE Autoid = 1",
        "INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Hstypenum) VALUES ('GS00001', '螺丝', "
        "'个', 0)",
        "INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Hstypenum) VALUES ('GS00002', '扳手', "
        "'个', 0)",
        "INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Hstypenum) VALUES ('GS00003', '钻头', "
        "'个', 1)",
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf) VALUES ('GS00001', 0, "
        "'个', 1)",
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf) VALUES ('GS00001', 1, "
        "'箱', 12)",
        "INSERT INTO Z_Ck (cknum, ckname, Cktypenum) VALUES ('CK00001', '一号库', 0)",
        "INSERT INTO Z_Ck (cknum, ckname, Cktypenum) VALUES ('CK00002', '二号库', 0)",
        "INSERT INTO Z_Gys (gysnum, gysname) VALUES ('SP00001', '甲供应商')",
        "INSERT INTO Z_Gys (gysnum, gysname) VALUES ('SP00002', '丙供应商')",
        "INSERT INTO Z_Kh (khnum, khname) VALUES ('KH00001', '乙客户')",
        "INSERT INTO Z_Kh (khnum, khname) VALUES ('KH00002', '丁客户')",
    };
    for (const char* s : setup)
        QVERIFY2(ExecSqlOn(db(), QString::fromUtf8(s)), s);
}

void TestWarehouseBills::cleanup()
{
    t.reset();
}

QString TestWarehouseBills::post(const QString& code, const QVariantMap& header, const Lines& lines,
                                 bool approve)
{
    Bill b{code, {}, with({{"Billdate", "2024-01-05"}}, header), lines};
    Outcome o = SaveBill(db(), b, who);
    if (o.ok && approve)
        o = ApproveBill(db(), code, b.billnum, who);
    if (!o.ok)
        m_error += code + QStringLiteral(": ") + o.message + QLatin1Char('\n');
    return o.ok ? b.billnum : QString();
}

// An assembly's main line and its components are each numbered from 1, and
// the approval costs the main line from its components by those numbers.
void TestWarehouseBills::linesNumberedPerGrid()
{
    QVERIFY2(!post("CGRK", {{"GysNum", "SP00001"}, {"InBilltypenum", 0}},
                   {line("GS00001", 10, 2), line("GS00002", 10, 3)})
                  .isEmpty(),
             qPrintable(m_error));
    const QString z = post("ZZCX", {{"Othbilltypenum", 0}, {"Othbilltype", "组装"}},
                           {with(line("GS00001", 2, 2), {{"Tabtype", 2}}),
                            with(line("GS00002", 1, 3), {{"Tabtype", 2}}),
                            with(line("GS00003", 1, 0), {{"Tabtype", 1}, {"Batchnum", "B1"}})});
    QVERIFY2(!z.isEmpty(), qPrintable(m_error));
    auto rows = [&](int tab) {
        QStringList out;
        QSqlQuery q = RunQuery(db(),
                               QStringLiteral("SELECT Goodsnum, Rownum FROM B_CKZZCXList WHERE "
                                              "Billnum = ? AND Tabtype = ? ORDER BY Rownum"),
                               {z, tab});
        while (q.next())
            out << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
        return out;
    };
    QCOMPARE(rows(2), (QStringList{"GS00001:1", "GS00002:2"}));
    QCOMPARE(rows(1), (QStringList{"GS00003:1"}));
    QCOMPARE(num("SELECT Unitsum FROM B_CKZZCXList WHERE Tabtype = 1"), 7.0);
}

QTEST_GUILESS_MAIN(TestWarehouseBills)
#include "tst_warehousebills.moc"
