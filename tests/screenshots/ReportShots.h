#pragma once

// The report pictures' common start: the offscreen platform, the folder from
// the command line, an embedded account set with one of the report cases'
// seeds loaded; then `shots` draws into the folder and says whether all
// went well. The exit code is 0 when it did, 2 on a wrong command line.
#include "BaseMdiFindGo.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "Engine.h"
#include "Fixture.h"
#include "GridDesignsAll.h"
#include "ScriptedUi.h"
#include "TestDb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPixmap>
#include <QTest>
#include <QToolButton>
#include <cstdio>
#include <functional>

inline int RunReportShots(int argc, char** argv, const QString& seedFile,
                          const std::function<bool(const QString& dir)>& shots)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("VELMORA_TEST_PG");
    QApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString dir = app.arguments().at(1);
    QDir().mkpath(dir);
    RegisterAllGridDesigns();
    Engine::InstallSqlFunctions();
    TestDb db;
    ScriptedUi ui;
    QFile seed(seedFile);
    if (!seed.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(seedFile));
        return 1;
    }
    Fixture::Run(db.dm->ADOConnMain, QJsonDocument::fromJson(seed.readAll()).object());
    return shots(dir) ? 0 : 1;
}

// A report window at the pictures' size (an invalid size: the size it opens
// with), the pointer over its grid, written into the folder; false (said on
// standard error) when it could not be.
inline bool ShootReport(TBaseMdifindGofrm* w, const QString& dir, const char* name,
                        QSize size = QSize(1000, 520))
{
    if (!w)
        return false;
    if (size.isValid())
        w->resize(size);
    QTest::mouseMove(w->DBGridEh1->viewport(), QPoint(500, 300));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    const QString path = QDir(dir).filePath(QString::fromLatin1(name));
    if (!w->grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}
