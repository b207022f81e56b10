/*
 * Loads the shipped .rmf file of every bill code that BillCodes() returns and checks it against
 * the tables and field names that Layout() gives for that code. Each data row supplies one code.
 * everyTypeHasItsFile parses the JSON and checks the header keys and the page. It then walks every
 * band and item, checking where each item sits and that each set alias and field it names exists
 * in a bound table. setOf is the lookup the band checks and the item checks share, and the final
 * checks tie the lines and lines2 bands to whether the matching detail tables are bound.
 */
#include "BillTypes.h"
#include "Paths.h"
#include "PrintData.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using namespace PrintData;

// The factory template of each bill type, as the build tree ships it: a
// template that names a field its type does not deliver would print an
// empty box without any error, so every name is checked here.
class TestFactoryTemplates : public QObject
{
    Q_OBJECT
private slots:
    void everyTypeHasItsFile_data();
    void everyTypeHasItsFile();
};

// Each row is named after its code, so a failure report names the bill type whose file is wrong.
void TestFactoryTemplates::everyTypeHasItsFile_data()
{
    QTest::addColumn<QString>("code");
    for (const QString& code : BillCodes())
        QTest::newRow(qPrintable(code)) << code;
}

// Returns the first of main, list and list2 whose alias matches. A matching table that is unbound
// yields nullptr, just like an unknown alias, so callers treat both as a failure.
static const Table* setOf(const BillData& d, const QString& alias)
{
    for (const Table* t : {&d.main, &d.list, &d.list2})
        if (t->alias == alias)
            return t->bound ? t : nullptr;
    return nullptr;
}

void TestFactoryTemplates::everyTypeHasItsFile()
{
    QFETCH(QString, code);
    const QString path = QDir(Paths::ShareDir())
                             .filePath(QStringLiteral("report/save/") + TemplateBaseName(code) +
                                       QStringLiteral(".rmf"));
    QFile f(path);
    // The path is the failure message, so a missing file shows where it was looked for.
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &e);
    QVERIFY2(e.error == QJsonParseError::NoError, qPrintable(e.errorString()));
    const QJsonObject top = doc.object();
    QCOMPARE(top["format"].toString(), QStringLiteral("velmora-report"));
    QCOMPARE(top["version"].toInt(), 1);
    // The title must equal the engine's name for the bill type, decoded from UTF-8.
    QCOMPARE(top["title"].toString(), QString::fromUtf8(Engine::FindBillType(code)->name));
    QCOMPARE(top["page"]["size"].toString(), QStringLiteral("A4"));
    const QJsonArray margins = top["page"]["margins"].toArray();
    // Printable width in mm is 210 less the first and third margin entries. Margins [10, 12, 8,
    // 12] leave 192, and item rects are checked against that, not the full sheet.
    const double width = 210 - margins[0].toDouble() - margins[2].toDouble();

    // Layout gives tables with field names and no rows; it is the reference for every name checked
    // below.
    const BillData data = Layout(code);
    const QStringList variables{"公司名称", "公司地址", "公司电话", "操作员",
                                "当前时间", "页码",     "总页数",   "行号"};
    const QStringList kinds{"pageHeader", "billHeader", "columnHeader", "lines",
                            "lines2",     "totals",     "pageFooter"};
    // A format is an optional "blankZero:" prefix plus one base kind, and number needs digits:
    // "blankZero:number:3" passes, "number:" fails. An item with no format key is checked as
    // "text".
    static const QRegularExpression formats(
        QStringLiteral("^(blankZero:)?(text|quan|price|sum|number:\\d+|date|datetime|capital)$"));
    // Captures what lies inside each pair of square brackets: in "a [x.y] b" it captures "x.y".
    static const QRegularExpression names(QStringLiteral("\\[([^\\]]+)\\]"));
    QStringList seen;
    // A failing QVERIFY2 here returns only from the lambda, so the loops go on to later items
    // after a failed field check.
    auto checkField = [&](const QString& where, const QString& alias, const QString& field) {
        const Table* set = setOf(data, alias);
        QVERIFY2(set, qPrintable(where + ": no set " + alias));
        QVERIFY2(set->fields.contains(field),
                 qPrintable(where + ": " + alias + " has no field " + field));
    };
    for (const QJsonValue& b : top["bands"].toArray()) {
        const QString kind = b["kind"].toString();
        QVERIFY2(kinds.contains(kind), qPrintable(kind));
        // The order of bands in the file is not checked; seen only catches a repeated kind here
        // and a missing one at the end.
        QVERIFY2(!seen.contains(kind), qPrintable("two bands " + kind));
        seen << kind;
        // lines2 always reads the second detail alias, and any other band takes its "dataset" key,
        // with the first detail alias as the default. The value is used only for lines and lines2
        // bands.
        const QString lineSet = kind == "lines2"
                                    ? QStringLiteral("明细数据2")
                                    : b["dataset"].toString(QStringLiteral("明细数据"));
        if (kind == "lines" || kind == "lines2")
            QVERIFY2(setOf(data, lineSet), qPrintable(kind + " of an unbound set"));
        for (const QJsonValue& v : b["items"].toArray()) {
            const QJsonObject item = v.toObject();
            const QString type = item["type"].toString();
            const QString where = kind + "/" + type + " " + item["field"].toString() +
                                  item["text"].toString() + item["name"].toString();
            const QJsonArray r = item["rect"].toArray();
            QCOMPARE(r.size(), 4);
            // rect is [x, y, w, h] within the band: x must be at least 0 and x + w must fit the
            // printable width. For y, only y + h against the band height is checked.
            QVERIFY2(r[0].toDouble() >= 0 && r[0].toDouble() + r[2].toDouble() <= width,
                     qPrintable(where + " outside the page"));
            QVERIFY2(r[1].toDouble() + r[3].toDouble() <= b["height"].toDouble(),
                     qPrintable(where + " below its band"));
            // Field and sum items name their set and field directly. A field in a lines band must
            // read that band's set, and a field in any other band must read the main set. A sum
            // may read any bound set.
            if (type == "field" || type == "sum") {
                const QString alias = item["dataset"].toString();
                checkField(where, alias, item["field"].toString());
                if (type == "field" && (kind == "lines" || kind == "lines2"))
                    QCOMPARE(alias, lineSet);
                if (type == "field" && kind != "lines" && kind != "lines2")
                    QCOMPARE(alias, QStringLiteral("主项数据"));
                QVERIFY2(formats.match(item["format"].toString("text")).hasMatch(),
                         qPrintable(where));
            } else if (type == "variable") {
                QVERIFY2(variables.contains(item["name"].toString()), qPrintable(where));
            } else if (type == "text") {
                // Every bracketed name in static text is checked: without a dot it must be a
                // variable, otherwise it is split at the first dot into set alias and field.
                for (auto m = names.globalMatch(item["text"].toString()); m.hasNext();) {
                    const QString name = m.next().captured(1);
                    const qsizetype dot = name.indexOf(QLatin1Char('.'));
                    if (dot < 0)
                        QVERIFY2(variables.contains(name), qPrintable(where));
                    else
                        checkField(where, name.left(dot), name.mid(dot + 1));
                }
            } else {
                // Any other item type must be a plain line or box.
                QVERIFY2(type == "line" || type == "box", qPrintable(where));
            }
        }
    }
    for (const char* must : {"pageHeader", "billHeader", "totals", "pageFooter"})
        QVERIFY2(seen.contains(must), must);
    // A lines band must be present exactly when its table is bound, so both a missing band and a
    // band for an unbound table fail.
    QCOMPARE(seen.contains("lines"), data.list.bound);
    QCOMPARE(seen.contains("lines2"), data.list2.bound);
}

QTEST_GUILESS_MAIN(TestFactoryTemplates)
#include "tst_factorytemplates.moc"
