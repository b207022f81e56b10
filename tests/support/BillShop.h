#pragma once

// The shop the bill windows' tests start from, and their tidy-up. Header
// only: the tests that include it link the bill windows.
#include "BaseMdiBill.h"
#include "Dm.h"
#include "PubState.h"
#include "SysPub.h"

#include <QApplication>
#include <QTest>

// A started account set (January 2024, one approval for the maker's own
// bills) with 螺丝 (A1, 个 at 2 in and 5 out, 箱 of 12 at 20 and 50),
// 总仓 (CK1), 甲供应商 (SP1), 乙客户 (KH1) and 基本户 (BK1, 1000), and the
// options the windows' tests work under: three price decimals on the sales
// side, no flash after a save, no warning under the lowest price, amounts
// to two decimals. A test adds its own rows and options after.
inline void SeedBillShop(const QSqlDatabase& db)
{
    const char* setup[] = {
        "UPDATE Sys_Setup SET IsSysStat = 1, StatDate = '2024-01-01', NowDate = '2024-01-01', "
        "IsEntmenisOne = 1 WHERE Autoid = 1",
        "INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Bar, Py, Hstypenum, Hstype, Isstop) "
        "VALUES ('A1', '螺丝', '个', '6901', 'LS', 0, '移动加权平均', 0)",
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf, Bar, JhPrice, xsPrice) "
        "VALUES ('A1', 0, '个', 1, '6901', 2, 5)",
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf, Bar, JhPrice, xsPrice) "
        "VALUES ('A1', 1, '箱', 12, '6909', 20, 50)",
        "INSERT INTO Z_Ck (cknum, ckname, Cktypenum, isstop) VALUES ('CK1', '总仓', 0, 0)",
        "INSERT INTO Z_Gys (gysnum, gysname, py, lxman, tel, isstop) VALUES ('SP1', '甲供应商', "
        "'JGYS', '张三', '555', 0)",
        "INSERT INTO Z_Kh (khnum, khname, py, isstop) VALUES ('KH1', '乙客户', 'YKH', 0)",
        "INSERT INTO Z_Bank (Banknum, Bankname, QcBankBal, BankBal, isstop) VALUES ('BK1', "
        "'基本户', 1000, 1000, 0)",
    };
    for (const char* s : setup)
        QVERIFY2(ExecSqlOn(db, QString::fromUtf8(s)), s);
    QVERIFY(DmFrm->OpenOptions());
    DmFrm->ADOSysCF.Set(WsOpt::SetOutPricenum, 3);
    DmFrm->ADOSysCF.Set(WsOpt::IsSaveflashAdd, 0);
    DmFrm->ADOSysCF.Set(WsOpt::IsOutPriceMinHint, 0);
    QVERIFY(DmFrm->ADOSysCF.Post());
    PubState.SumDian = 2;
}

// Closes every bill window left open without asking to save it.
inline void CloseBillWindows()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<TBasemdibillfrm*>(w)) {
            b->setAttribute(Qt::WA_DeleteOnClose);
            b->IsModified = 0;
            b->close();
        }
}
