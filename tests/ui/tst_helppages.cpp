// Every help topic the programs open has its page: the topics are read from
// the sources, so a new help button without a page fails here.

#include "SourcePath.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

class TstHelpPages : public QObject
{
    Q_OBJECT
private slots:
    void everyTopicHasItsPage();
};

void TstHelpPages::everyTopicHasItsPage()
{
    const QDir root(SourcePath(QString()));
    static const QRegularExpression topic(
        QStringLiteral("QStringLiteral\\(\"(htm/[^\"]+\\.htm)\"\\)"));
    QMap<QString, QString> used; // topic -> first source that opens it
    for (const char* folder :
         {"app", "acctmgr", "ui", "data", "sysusers", "masterdata", "reports"}) {
        QDirIterator it(root.filePath(QLatin1String(folder)), {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            for (const QRegularExpressionMatch& m : topic.globalMatch(text))
                if (!used.contains(m.captured(1)))
                    used.insert(m.captured(1), root.relativeFilePath(path));
        }
    }
    // The manager's windows are among them, so the reading above works.
    for (const char* page :
         {"登录", "创建帐套", "帐套结转", "数据备份", "数据恢复", "数据压缩与修复", "系统重建"})
        QVERIFY2(used.contains(QStringLiteral("htm/%1.htm").arg(QString::fromUtf8(page))), page);

    const QDir help(root.filePath(QStringLiteral("share/velmora/help")));
    for (auto it = used.cbegin(); it != used.cend(); ++it) {
        QFile page(help.filePath(it.key()));
        QVERIFY2(page.open(QIODevice::ReadOnly),
                 qPrintable(it.key() + QStringLiteral(" (opened in ") + it.value() + ")"));
        const QString html = QString::fromUtf8(page.readAll());
        QVERIFY2(html.contains(QStringLiteral("<title>")) && html.contains(QStringLiteral("<p>")),
                 qPrintable(it.key()));
    }
}

QTEST_GUILESS_MAIN(TstHelpPages)
#include "tst_helppages.moc"
