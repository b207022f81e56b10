/*
 * Points the manager's shared state and its login settings at a test world's server and
 * credentials. It then connects the manager's catalog the way its login does, and fails the
 * calling test when that connection fails.
 */
#pragma once

// The manager's data module on a test world's catalog, as its login leaves it.

#include "AcctWorld.h"
#include "IniFile.h"
#include "MgrSysPub.h"
#include "SysPub.h"

#include <QTest>

inline void UseWorld(AcctWorld& w)
{
    using namespace dbacct;
    Mgr::MgrState.Reset();
    Mgr::MgrState.DLtype = w.db.params.DLtype;
    Mgr::MgrState.ServerName = w.db.params.Server;
    Mgr::MgrState.DbUser = w.db.params.User;
    Mgr::MgrState.DbPass = w.db.params.Password;
    IniFile ini = LogStp();
    ini.WriteString("Server", "DLtype", w.db.params.DLtype);
    ini.WriteString("Server", "IP", w.db.params.Server);
    ini.WriteString("Server", "User", w.db.params.User);
    ini.WriteString("Server", "Pass", ScrambleText(w.db.params.Password));
    QVERIFY(Mgr::MgrConnectMaster());
}
