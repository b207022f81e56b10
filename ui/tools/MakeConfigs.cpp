// Writes the factory Configs.qdb that ships with the program: the schema and
// factory rows of the configuration database, then the layout rows of every
// registered grid design.
#include "Connection.h"
#include "GridDesignsAll.h"
#include "GridLayout.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmora_mkconfigs <Configs.qdb>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString tmp = out + QStringLiteral(".new");
    QFile::remove(tmp);
    QString error;
    if (!Schema::CreateConfigDb(tmp, &error)) {
        std::fprintf(stderr, "Configs.qdb: %s\n", qPrintable(error));
        return 1;
    }
    RegisterAllGridDesigns();
    bool ok;
    {
        const QString conn = QStringLiteral("mkconfigs");
        if (!Conn::OpenSqliteFile(tmp, conn, &error, false)) {
            std::fprintf(stderr, "Configs.qdb: %s\n", qPrintable(error));
            return 1;
        }
        ok = WriteAllGridDesignRows(QSqlDatabase::database(conn, false), &error);
        Conn::Close(conn);
    }
    if (!ok) {
        std::fprintf(stderr, "layout rows: %s\n", qPrintable(error));
        QFile::remove(tmp);
        return 1;
    }
    // The WAL side files belong to the open connection only.
    QFile::remove(tmp + QStringLiteral("-wal"));
    QFile::remove(tmp + QStringLiteral("-shm"));
    QFile::remove(out);
    if (!QFile::rename(tmp, out)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    std::printf("Configs.qdb: %zu grid layouts\n", RegisteredGridDesigns().size());
    return 0;
}
