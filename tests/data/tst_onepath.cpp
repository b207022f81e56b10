// Every statement of the product goes through the one binding path of the
// data module (RunQuery, ScalarOn, MustExec, ExecSqlOn and the helpers built
// on them), so that a value bound anywhere is stored and compared the same.
// This test reads the product's sources and fails, naming file and line,
// where a statement is built or run beside that path.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <QtTest>

#include <vector>

namespace {

// Top-level folders that are not product code.
const QStringList NotProduct = {QStringLiteral("tests"), QStringLiteral("bench"),
                                QStringLiteral("cmake"), QStringLiteral("scripts"),
                                QStringLiteral("share"), QStringLiteral("docs")};

// The path's own implementation may hold the objects it hands out.
const QStringList Allowed = {QStringLiteral("data/Dm.cpp")};

struct Form
{
    const char* name;
    const char* pattern;
};

// What a statement beside the path looks like in the source.
const Form Forms[] = {
    {"QSqlQuery constructed", R"(\bQSqlQuery\s+[a-z_]\w*\s*(\((?!\s*const\b)|\{|;))"},
    {"QSqlQuery temporary", R"(\bQSqlQuery\s*\()"},
    {"QSqlQuery allocated",
     R"((\bnew\s+QSqlQuery\b|make_(unique|shared)<QSqlQuery>\s*\((?!\s*(RunQuery|OpenSql\w*)\()))"},
    {"value bound by hand", R"((\.|->)(bindValue|addBindValue)\s*\()"},
    {"statement prepared by hand", R"((\.|->)prepare\s*\()"},
    // exec() without arguments is a dialog's or an event loop's; with SQL
    // text it runs a statement.
    {"statement run by hand", R"((\.|->)exec\s*\(\s*(?!\)|QEventLoop::))"},
};

struct Finding
{
    QString where; // "folder/File.cpp:line"
    QString form;
    QString text;
};

QString withoutComment(const QString& line)
{
    static const QRegularExpression comment(QStringLiteral(R"((^|\s)//.*$)"));
    QString s = line;
    return s.remove(comment);
}

// The forms found in one line of source (empty when it is clean).
QStringList formsIn(const QString& line)
{
    // Compiled once: the scan matches every line of the tree against them.
    static const std::vector<QRegularExpression> patterns = [] {
        std::vector<QRegularExpression> res;
        for (const Form& f : Forms)
            res.emplace_back(QLatin1String(f.pattern));
        return res;
    }();
    QStringList found;
    const QString code = withoutComment(line);
    for (size_t i = 0; i < patterns.size(); ++i) {
        if (patterns[i].match(code).hasMatch())
            found << QLatin1String(Forms[i].name);
    }
    return found;
}

bool isProductFolder(const QString& name)
{
    return !name.startsWith(QLatin1Char('.')) && !name.startsWith(QLatin1String("build")) &&
           !NotProduct.contains(name);
}

std::vector<Finding> scan(const QString& root, int* filesRead)
{
    std::vector<Finding> findings;
    const QDir top(root);
    for (const QString& folder : top.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!isProductFolder(folder))
            continue;
        QDirIterator it(top.filePath(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.cc"),
                         QStringLiteral("*.hpp")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString rel = top.relativeFilePath(path);
            if (Allowed.contains(rel))
                continue;
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            ++*filesRead;
            QTextStream in(&f);
            int number = 0;
            while (!in.atEnd()) {
                const QString line = in.readLine();
                ++number;
                for (const QString& form : formsIn(line))
                    findings.push_back(
                        {QStringLiteral("%1:%2").arg(rel).arg(number), form, line.trimmed()});
            }
        }
    }
    return findings;
}

} // namespace

class TestOnePath : public QObject
{
    Q_OBJECT

private slots:
    void scannerTellsStatementsFromOtherCalls_data();
    void scannerTellsStatementsFromOtherCalls();
    void productStatementsUseTheOnePath();
};

struct ScanCase
{
    const char* name;
    const char* line;
    const char* form; // the form the scanner must report, or nullptr
};

void TestOnePath::scannerTellsStatementsFromOtherCalls_data()
{
    static const ScanCase cases[] = {
        {"query on a connection", "    QSqlQuery q(db);", "QSqlQuery constructed"},
        {"default query", "    QSqlQuery q;", "QSqlQuery constructed"},
        {"braced query", "    QSqlQuery probe{m_db};", "QSqlQuery constructed"},
        {"temporary", "    QSqlQuery(db).exec(sql);", "QSqlQuery temporary"},
        {"allocated", "    auto q = std::make_unique<QSqlQuery>(m_db);", "QSqlQuery allocated"},
        {"new", "    auto* q = new QSqlQuery(db);", "QSqlQuery allocated"},
        {"bind by position", "    q.bindValue(0, v);", "value bound by hand"},
        {"bind in order", "    q->addBindValue(v);", "value bound by hand"},
        {"prepare", "    q.prepare(QStringLiteral(\"SELECT 1\"));", "statement prepared by hand"},
        {"exec with text", "    q.exec(QStringLiteral(\"VACUUM\"));", "statement run by hand"},
        {"exec with variable", "    if (!query.exec(sql))", "statement run by hand"},
        {"result of the path", "    QSqlQuery q = RunQuery(db, sql, binds);", nullptr},
        {"optional result", "    std::optional<QSqlQuery> q = TryQuery(db, sql);", nullptr},
        {"kept result", "    auto q = std::make_unique<QSqlQuery>(RunQuery(m_db, m_sql));",
         nullptr},
        {"parameter", "AcctInfo rowFrom(const QSqlQuery& q)", nullptr},
        {"declaration", "QSqlQuery RunQuery(const QSqlDatabase& db, const QString& sql);", nullptr},
        {"reference", "    QSqlQuery& q = *found;", nullptr},
        {"dialog", "    f.exec();", nullptr},
        {"event loop", "    loop.exec(QEventLoop::ExcludeUserInputEvents);", nullptr},
        {"comment", "    // QSqlQuery q(db) used to live here", nullptr},
    };
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("form");
    for (const ScanCase& c : cases)
        QTest::newRow(c.name) << QString::fromUtf8(c.line)
                              << (c.form ? QString::fromUtf8(c.form) : QString());
}

void TestOnePath::scannerTellsStatementsFromOtherCalls()
{
    QFETCH(QString, line);
    QFETCH(QString, form);
    const QStringList found = formsIn(line);
    if (form.isEmpty())
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral(", "))));
    else
        QVERIFY2(found.contains(form), qPrintable(found.join(QStringLiteral(", "))));
}

void TestOnePath::productStatementsUseTheOnePath()
{
    const QString root = qEnvironmentVariable("VELMORA_SOURCE_ROOT");
    QVERIFY2(!root.isEmpty() && QDir(root).exists(QStringLiteral("data/Dm.cpp")),
             "VELMORA_SOURCE_ROOT must name the source tree");
    int files = 0;
    const std::vector<Finding> findings = scan(root, &files);
    // The data layer alone has more than this; fewer means the scan looked
    // in the wrong place.
    QVERIFY2(files > 20, qPrintable(QStringLiteral("only %1 files read").arg(files)));
    QStringList report;
    for (const Finding& f : findings)
        report << QStringLiteral("%1: %2: %3").arg(f.where, f.form, f.text);
    QVERIFY2(report.isEmpty(),
             qPrintable(QStringLiteral("statements beside the one binding path:\n") +
                        report.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestOnePath)
#include "tst_onepath.moc"
