/*
 * Helpers for the master-data tests that run on DmFrm->ADOConnMain. SetStarted writes the start
 * flag and then reloads ADOSys, so the options held in memory match the table.
 */
#include "MasterFixture.h"

#include "PubState.h"

namespace MasterFixture {

int Count(const QString& sql, const Binds& binds)
{
    return ScalarOn(DmFrm->ADOConnMain, sql, binds).toInt();
}

void SetStarted(bool on)
{
    MustExec(DmFrm->ADOConnMain, QStringLiteral("UPDATE Sys_Setup SET IsSysStat=? WHERE Autoid=1"),
             {on ? 1 : 0});
    // Without this reload, the in-memory options keep the old start flag.
    DmFrm->ADOSys.Load(DmFrm->ADOConnMain);
}

void OperatorWithoutAdd(const QString& modKey)
{
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO Sys_Users (Username, UserPsd, Usermodname, Usermod, "
                            "Isstop) VALUES ('czy1', '', '操作员', 1, 0)"));
    // Only Isadd is given 'ㄨ'; every other right on `modKey` is '√'.
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO Sys_UserMod (Username, Modtype, IsRun, Isadd, IsEdit,"
                            " Isdel, Isfind, IsPrint, IsOut, IsIn, IsTabrow, Issh) VALUES "
                            "('czy1',?,'√','ㄨ','√','√','√','√','√','√','√','√')"),
             {modKey});
    // Switches the logged-in state to the new operator.
    PubState.Username = QStringLiteral("czy1");
    PubState.UserMod = 1;
}

} // namespace MasterFixture
