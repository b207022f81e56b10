#pragma once

#include <QString>
#include <QStringList>

// The one record of process-wide state of the client: who is logged in, which
// account set and server are in use, where the program lives, the decimal
// places and window sizes of this PC, and what pickers hand back.
struct ProcessState
{
    // Operator, set by a successful login.
    QString Username;
    int UserMod = 0; // 0 administrator, 1 operator
    QString UserModname;

    // Account set.
    QString ZtDbname;
    QString ZtAcctnum;
    QString ZtAcctname;
    QString ZtFolder; // folder of an embedded account set (catalog DBPath); empty = the data folder
    QString ZtFile, ZtCode, ZtName; // never given a value; kept for the readers

    // Connection: DLtype "f" embedded data folder, "s" PostgreSQL user and
    // password, "w" PostgreSQL as the operating-system user.
    QString DLtype;
    QString ServerName; // "f": the data folder; "s"/"w": host[:port] or socket folder[:port]
    QString DbUser;
    QString DbPass;
    QString ConfigPass; // never given a value

    QString AppDir; // folder of the running program, with trailing separator
    QString PcName;
    QString PcIp;

    int QuanDian = 0;
    int PriceDian = 0;
    int SumDian = 0;
    QString DefaultIme;

    int ScreenWidth = 0, ScreenHeight = 0;
    int ChildWidth = 0, ChildHeight = 0;

    // Picker results.
    QStringList SelCodes;
    int SelCodeCount = 0;
    QString PickCknum, PickCkname;
    QString BatchCknum, BatchCkname;

    bool MainConnOk = false;
    bool ConfigConnOk = false;

    // The last-price rebate remembered by the default price look-up.
    double LastPriceRebate = 100;

    // Default child-window size from the screen size.
    void ComputeChildSize();
    // The operator as the windows name them: "Username/UserModname".
    QString OperatorText() const { return Username + QLatin1Char('/') + UserModname; }
    // Back to the state of a fresh process (tests, re-login).
    void Reset();
};

extern ProcessState PubState;
