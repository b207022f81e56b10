#pragma once

// The report tests' shared seeds: seeds/<name>.json of this folder loaded
// into an account set. Every action of the seed must succeed; `bills`, when
// given, receives each named bill's number. A failure fails the test that
// called it (check QTest::currentTestFailed() after).
#include "Fixture.h"
#include "SourcePath.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QTest>
#include <map>

inline void LoadReportSeed(const QSqlDatabase& db, const char* name,
                           std::map<QString, QString>* bills = nullptr)
{
    QFile f(SourcePath(QStringLiteral("tests/reports/seeds/")) + QLatin1String(name) +
            QStringLiteral(".json"));
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
    for (const QJsonObject& r : Fixture::Run(db, QJsonDocument::fromJson(f.readAll()).object())) {
        QVERIFY2(r.value(QStringLiteral("ok")).toBool(),
                 qPrintable(QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact))));
        if (bills && r.contains(QStringLiteral("name")))
            (*bills)[r.value(QStringLiteral("name")).toString()] =
                r.value(QStringLiteral("billnum")).toString();
    }
}
