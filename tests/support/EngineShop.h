#pragma once

// The smallest shop the engine's tests post in: a started account set
// (January 2024) with 螺丝 (GS00001, 个), 一号库 (CK00001), 甲供应商
// (SP00001), 乙客户 (KH00001) and 基本户 (BK00001) holding `bank`. A test
// adds its own rows after.
#include "Dm.h"

#include <QTest>

inline void SeedEngineShop(const QSqlDatabase& db, double bank)
{
    const char* setup[] = {
        "UPDATE Sys_Setup SET IsSysStat = 1, StatDate = '2024-01-01', NowDate = '2024-01-01' "
        "WHERE Autoid = 1",
        "INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Hstypenum) VALUES ('GS00001', '螺丝', "
        "'个', 0)",
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf) VALUES ('GS00001', 0, "
        "'个', 1)",
        "INSERT INTO Z_Ck (cknum, ckname, Cktypenum) VALUES ('CK00001', '一号库', 0)",
        "INSERT INTO Z_Gys (gysnum, gysname) VALUES ('SP00001', '甲供应商')",
        "INSERT INTO Z_Kh (khnum, khname) VALUES ('KH00001', '乙客户')",
    };
    for (const char* s : setup)
        QVERIFY2(ExecSqlOn(db, QString::fromUtf8(s)), s);
    QVERIFY(ExecSqlOn(db,
                      QStringLiteral("INSERT INTO Z_Bank (Banknum, Bankname, QcBankBal, BankBal) "
                                     "VALUES ('BK00001', '基本户', ?, ?)"),
                      {bank, bank}));
}
