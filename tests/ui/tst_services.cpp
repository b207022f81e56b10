/*
 * Tests the program's desktop and utility services through the functions the UI calls: finding the
 * text editor from XDG associations, messages when desktop programs are missing, loading the sort
 * tree from Z_Sort, exporting a grid to an xlsx workbook, single-instance MDI forms, the
 * registration record, help topics and dropping temp tables. Cases that would show a dialog run
 * under a ScriptedUi, which records every call and gives the answer to a save-file question.
 * Database cases run against a TestDb. FakeDesktop points the XDG variables and PATH at a
 * temporary directory and puts them back when it is destroyed, so an editor case sees only the
 * programs and files it creates. Workbooks are checked by reading their XML members back with
 * zipMember.
 */
#include "Base.h"
#include "Dialogs.h"
#include "Dm.h"
#include "Paths.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "SysPub.h"
#include "SysPubUi.h"
#include "TestDb.h"

#include <QDir>
#include <QHash>
#include <QMdiArea>
#include <QSettings>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <minizip/unzip.h>

// One member of a zip package (an .xlsx workbook is one), read with the
// same minizip the Excel writer is built on.
static QString zipMember(const QString& file, const char* member)
{
    // unzOpen64 gives null for a missing or non-zip file, and the caller then gets an empty
    // string.
    unzFile z = unzOpen64(QFile::encodeName(file).constData());
    if (!z)
        return {};
    QByteArray data;
    // A member that is not in the package leaves data empty, so callers test the result with
    // isEmpty.
    if (unzLocateFile(z, member, 0) == UNZ_OK && unzOpenCurrentFile(z) == UNZ_OK) {
        char buf[8192];
        int n;
        // Reads in 8 KB chunks until unzReadCurrentFile returns 0 at the end or a negative value
        // on error. On error the bytes read so far are kept.
        while ((n = unzReadCurrentFile(z, buf, sizeof buf)) > 0)
            data.append(buf, n);
        unzCloseCurrentFile(z);
    }
    unzClose(z);
    // Package XML members are UTF-8.
    return QString::fromUtf8(data);
}

class TestServices : public QObject
{
    Q_OBJECT
private slots:
    void textEditorOfTheDesktop_data();
    void textEditorOfTheDesktop();
    void missingDesktopProgramsAreNamed();
    void sortTree();
    void exportEmptyGrid();
    void exportGrid();
    void mdiFormOnce();
    void registryRecord();
    void helpTopicMissing();
    void dropTempTable();
    void exportProposesANameThatFits();
    void exportThatCannotBeWrittenSaysWhy();
};

namespace {
// A desktop of its own: XDG folders and a PATH holding only the programs a
// case puts there.
struct FakeDesktop
{
    // The directory and everything the case writes into it are removed when the desktop is
    // destroyed.
    QTemporaryDir dir;
    // Holds each variable's value from before the constructor, so the destructor can put it back.
    QHash<QByteArray, QByteArray> saved;
    FakeDesktop()
    {
        for (const char* v :
             {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS", "PATH"}) {
            saved.insert(v, qgetenv(v));
        }
        qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8());
        qputenv("XDG_CONFIG_DIRS", (dir.path() + "/etcxdg").toUtf8());
        qputenv("XDG_DATA_HOME", (dir.path() + "/data").toUtf8());
        qputenv("XDG_DATA_DIRS", (dir.path() + "/share").toUtf8());
        // PATH holds only bin, so the only programs that can be found are the ones program()
        // creates.
        qputenv("PATH", (dir.path() + "/bin").toUtf8());
        // The XDG_CONFIG_DIRS and XDG_DATA_DIRS folders are never created, so system-wide lookups
        // find nothing.
        for (const char* d : {"/config", "/data/applications", "/bin"})
            QDir().mkpath(dir.path() + QLatin1String(d));
    }
    ~FakeDesktop()
    {
        for (auto it = saved.cbegin(); it != saved.cend(); ++it)
            qputenv(it.key().constData(), it.value());
    }
    // Writes a shell stub with owner execute permission so a PATH lookup finds it. It returns the
    // absolute path, which the editor cases compare against.
    QString program(const QString& name) const
    {
        const QString path = dir.path() + QStringLiteral("/bin/") + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // rel must start with '/' and its parent folder must already exist. Only the constructor's
    // folders do.
    void write(const QString& rel, const QByteArray& text) const
    {
        QFile f(dir.path() + rel);
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
};
} // namespace

void TestServices::textEditorOfTheDesktop_data()
{
    struct Case
    {
        const char* name;
        const char* mimeDefault; // [Default Applications] text/plain=
        const char* entryExec;   // Exec= of "mine.desktop"; null: no entry
        bool entryInTerminal;
        const char* programs; // on PATH, comma-separated
        const char* expected; // program name and arguments, '|'-separated; "" none
    };
    QTest::addColumn<QString>("mimeDefault");
    QTest::addColumn<QString>("entryExec");
    QTest::addColumn<bool>("entryInTerminal");
    QTest::addColumn<QString>("programs");
    QTest::addColumn<QString>("expected");
    // Worked expectations: "%U" is dropped, leaving "--new-window". A terminal entry is passed
    // over for mousepad even though vim is present. The missing gone.desktop falls through to
    // mine.desktop. kwrite is taken ahead of featherpad. vim alone gives no command.
    for (const Case& c : {
             Case{"desktop default, field codes dropped", "mine.desktop;", "myedit --new-window %U",
                  false, "myedit,gedit", "myedit|--new-window"},
             Case{"default runs in a terminal", "mine.desktop", "vim %F", true, "vim,mousepad",
                  "mousepad"},
             Case{"default's program is gone", "gone.desktop;mine.desktop", "myedit %f", false,
                  "myedit", "myedit"},
             Case{"no default: a known editor", "", nullptr, false, "kwrite,featherpad", "kwrite"},
             Case{"no editor at all", "", nullptr, false, "vim", ""},
         })
        QTest::newRow(c.name) << QString::fromLatin1(c.mimeDefault)
                              << (c.entryExec ? QString::fromLatin1(c.entryExec) : QString())
                              << c.entryInTerminal << QString::fromLatin1(c.programs)
                              << QString::fromLatin1(c.expected);
}

void TestServices::textEditorOfTheDesktop()
{
    QFETCH(QString, mimeDefault);
    QFETCH(QString, entryExec);
    QFETCH(bool, entryInTerminal);
    QFETCH(QString, programs);
    QFETCH(QString, expected);
    FakeDesktop desk;
    QHash<QString, QString> paths;
    for (const QString& p : programs.split(QLatin1Char(','), Qt::SkipEmptyParts))
        paths.insert(p, desk.program(p));
    // The Added Associations line names other.desktop, which has no entry file, so only the
    // Default Applications line can pick the editor.
    if (!mimeDefault.isEmpty())
        desk.write(QStringLiteral("/config/mimeapps.list"),
                   "[Added Associations]\ntext/plain=other.desktop;\n"
                   "[Default Applications]\ntext/plain=" +
                       mimeDefault.toUtf8() + "\n");
    // The desktop action's Exec=other must not replace the main Exec.
    if (!entryExec.isEmpty())
        desk.write(QStringLiteral("/data/applications/mine.desktop"),
                   "[Desktop Entry]\nType=Application\nName=Mine\nExec=" + entryExec.toUtf8() +
                       "\nTerminal=" + (entryInTerminal ? "true" : "false") +
                       "\n[Desktop Action new]\nExec=other\n");
    // SkipEmptyParts turns an expected "" into an empty list, meaning no command.
    QStringList want = expected.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    if (!want.isEmpty())
        want[0] = paths.value(want[0]);
    QCOMPARE(TextEditorCommand(), want);
}

// A desktop without the calculator, the editor and the browser: the
// message names what was looked for instead of blaming the installation.
void TestServices::missingDesktopProgramsAreNamed()
{
    // With an empty bin on PATH and no desktop entries, none of the programs looked for exist.
    FakeDesktop desk;
    ScriptedUi ui;
    OpenCalculator();
    QVERIFY2(ui.lastInfo().startsWith(QStringLiteral("没有找到计算器程序")),
             qPrintable(ui.lastInfo()));
    for (const char* name : {"gnome-calculator", "kcalc", "galculator", "xcalc"})
        QVERIFY(ui.lastInfo().contains(QLatin1String(name)));
    ui.clear();
    OpenTextEditor();
    QVERIFY2(ui.lastInfo().startsWith(QStringLiteral("没有找到文本编辑程序")),
             qPrintable(ui.lastInfo()));
    for (const char* name : {"gedit", "kate", "mousepad", "xdg-open"})
        QVERIFY(ui.lastInfo().contains(QLatin1String(name)));
    QVERIFY(!ui.lastInfo().contains(QStringLiteral("重新安装")));
    ui.clear();
    // With no browser found, the message must carry the URL so it can be visited by hand.
    OpenWebPage(QStringLiteral("http://www.example.invalid/"));
    QCOMPARE(ui.lastInfo(),
             QStringLiteral("无法打开浏览器，请手工访问：http://www.example.invalid/"));
}

void TestServices::sortTree()
{
    TestDb t;
    // This tree in place of the factory roots. Autoid order: root, a child, a
    // grandchild whose parent comes later (left out).
    QVERIFY(ExecSql(QStringLiteral("DELETE FROM Z_Sort")));
    // Fnum is the parent's Sortnum. 0002001 is inserted before its parent 0002 and must be left
    // out of the tree, and the KH row belongs to another module.
    const QList<QStringList> rows = {
        {"GS", "00", "全部", "0"},         {"GS", "0001", "饮料", "00"},
        {"GS", "0002001", "孤儿", "0002"}, {"GS", "0002", "食品", "00"},
        {"GS", "0001001", "果汁", "0001"}, {"KH", "00", "客户", "0"}};
    for (const QStringList& r : rows)
        QVERIFY(
            ExecSql(QStringLiteral(
                        "INSERT INTO Z_Sort (Modname, Sortnum, Sortname, Fnum) VALUES (?,?,?,?)"),
                    {r[0], r[1], r[2], r[3]}));
    QTreeWidget tree;
    // The module name is passed padded with spaces, yet only the GS rows must load.
    QVERIFY(LoadSortTree(&tree, QStringLiteral(" GS ")));
    QCOMPARE(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree.topLevelItem(0);
    // The root keeps 饮料 and 食品, in insertion order.
    QCOMPARE(root->childCount(), 2);
    QCOMPARE(root->child(0)->text(0), QStringLiteral("饮料"));
    QCOMPARE(root->child(0)->child(0)->text(0), QStringLiteral("果汁"));
    QVERIFY(FindSortNode(&tree, QStringLiteral("0001001")));
    QVERIFY(!FindSortNode(&tree, QStringLiteral("0002001")));
    QCOMPARE(FindSortNode(&tree, QStringLiteral("0002"))->text(0), QStringLiteral("食品"));
}

void TestServices::exportEmptyGrid()
{
    ScriptedUi ui;
    QTableView view;
    QStandardItemModel model(0, 2);
    // The first call has a view with no model and the second has a model with no rows. Each
    // returns an empty name and shows the no-data message, without a save dialog or opening a
    // file.
    QCOMPARE(GridToExcel(&view, "t", "d"), QString());
    view.setModel(&model);
    QCOMPARE(GridToExcel(&view, "t", "d"), QString());
    QCOMPARE(ui.texts(), (QStringList{"无数据或数据没有激活！", "无数据或数据没有激活！"}));
    QVERIFY(ui.texts("savefile").isEmpty());
    QVERIFY(ui.texts("open").isEmpty());
}

void TestServices::exportGrid()
{
    ScriptedUi ui;
    QTemporaryDir dir;
    // The answer has no extension; the export must add ".xlsx".
    ui.saveFileAnswer = dir.filePath("goods");
    QStandardItemModel model(2, 4);
    const QStringList titles{"序号", "商品名称", "数量", "停用"};
    const QStringList fields{"", "Goodsname", "Quantity", "Isstop"};
    for (int c = 0; c < 4; ++c) {
        model.setHeaderData(c, Qt::Horizontal, titles[c]);
        // Column 0 has no field name. It is the row-number column.
        model.setHeaderData(c, Qt::Horizontal, fields[c], FieldNameRole);
    }
    model.setData(model.index(0, 1), QStringLiteral("可乐"));
    model.setData(model.index(0, 2), 12.5);
    // A true bool must come out as 是 and the string "False" as 否. The word "True" must not appear
    // in the sheet.
    model.setData(model.index(0, 3), true);
    // The sheet must escape <, & and > but keep the quotes as they are.
    model.setData(model.index(1, 1), QStringLiteral("<&>\"雪碧\""));
    // A numeric-looking string must keep its leading zeros.
    model.setData(model.index(1, 2), QStringLiteral("0012"));
    model.setData(model.index(1, 3), QStringLiteral("False"));
    QTableView view;
    view.setModel(&model);
    view.setColumnHidden(2, false);
    const QString file =
        GridToExcel(&view, QStringLiteral("商品列表"), QStringLiteral("2013-09-01"));
    QCOMPARE(file, dir.filePath("goods.xlsx"));
    // After writing, the workbook is opened once and completion is reported.
    QCOMPARE(ui.texts("open"), QStringList{file});
    QCOMPARE(ui.lastInfo(), QStringLiteral("导出完成！"));

    const QString xml = zipMember(file, "xl/worksheets/sheet1.xml");
    QVERIFY(!xml.isEmpty());
    // The sheet name is checked exactly as the writer spells it.
    QVERIFY(zipMember(file, "xl/workbook.xml").contains(QStringLiteral("name=\"newsheel\"")));
    for (const QString& s :
         {QStringLiteral("商品列表"), QStringLiteral("2013-09-01"), QStringLiteral("商品名称"),
          QStringLiteral("可乐"), QStringLiteral("12.5"), QStringLiteral("是"),
          QStringLiteral("否"), QStringLiteral("0012"), QStringLiteral("&lt;&amp;&gt;\"雪碧\"")})
        QVERIFY2(xml.contains(s), qPrintable(s));
    // The row-number column counts the records; titles sit in row 3, data from row 4.
    QVERIFY(xml.contains(QStringLiteral("r=\"A4\"")));
    // Row 1 must reach past the grid's four columns, out to column H.
    QVERIFY(xml.contains(QStringLiteral("r=\"D1\"")));
    QVERIFY(xml.contains(QStringLiteral("r=\"H1\"")));
    QVERIFY(!xml.contains(QStringLiteral("True")));
}

// Counts its constructions so the test can tell a reused form from a new one.
class Child : public TBaseMdifrm
{
public:
    static int created;
    Child() { ++created; }
};
int Child::created = 0;

void TestServices::mdiFormOnce()
{
    QMdiArea area;
    SetMdiArea(&area);
    // The QPointer clears itself when the form is destroyed, which lets ShowMdiForm know it must
    // create a new one.
    QPointer<Child> instance;
    Child* a = ShowMdiForm(instance);
    Child* b = ShowMdiForm(instance);
    QCOMPARE(a, b);
    QCOMPARE(Child::created, 1);
    QCOMPARE(area.subWindowList().size(), 1);
    // Closing does not destroy the form at once. QTRY_VERIFY runs the event loop until the pointer
    // is null.
    a->close();
    QTRY_VERIFY(instance.isNull());
    ShowMdiForm(instance);
    QCOMPARE(Child::created, 2);
    // The area is local, so it is unset before it goes out of scope.
    SetMdiArea(nullptr);
}

void TestServices::registryRecord()
{
    TestDb t(false);
    PubState.AppDir = QStringLiteral("/opt/velmora/bin/");
    WriteRegInfo();
    {
        auto reg = OpenRegKey(QStringLiteral("DorvaneTrqLum"));
        QCOMPARE(reg->value("SysProname").toString(), QStringLiteral("DorvaneTrq"));
        QCOMPARE(reg->value("ProVerNum").toString(), QStringLiteral("2.1.1305"));
        QCOMPARE(reg->value("DBVerNum").toString(), QStringLiteral("1304"));
        QCOMPARE(reg->value("ProPath").toString(), PubState.AppDir);
        reg->setValue("Creatdate", QStringLiteral("2000-01-01"));
    }
    PubState.AppDir = QStringLiteral("/usr/local/velmora/");
    WriteRegInfo();
    auto reg = OpenRegKey(QStringLiteral("DorvaneTrqLum"));
    QCOMPARE(reg->value("ProPath").toString(), PubState.AppDir);
    // Rewriting the record updates ProPath but must leave the existing Creatdate alone.
    QCOMPARE(reg->value("Creatdate").toString(),
             QStringLiteral("2000-01-01")); // only the path moved
    // The settings file lives under the test's own root, not the user's.
    QVERIFY(reg->fileName().startsWith(t.root));
}

void TestServices::helpTopicMissing()
{
    ScriptedUi ui;
    OpenHelpTopic(QStringLiteral("htm/没有这一页.htm"));
    // A missing topic gives exactly one message.
    QCOMPARE(ui.texts().size(), 1);
    QVERIFY(ui.lastInfo().startsWith(QStringLiteral("帮助文件损坏")));
}

void TestServices::dropTempTable()
{
    TestDb t;
    ScriptedUi ui;
    QVERIFY(ExecSql(QStringLiteral("CREATE TEMP TABLE TempGoods (x INTEGER)")));
    DropTempTable(QStringLiteral("TempGoods"));
    // Creating the table again succeeds only if the drop removed it.
    QVERIFY(ExecSql(QStringLiteral("CREATE TEMP TABLE TempGoods (x INTEGER)")));
    DropTempTable(QStringLiteral("NotThere"));
    // Dropping a table that does not exist must not show anything.
    QVERIFY(ui.calls.isEmpty());
}

// A title longer than a file name may be: the proposed name keeps its
// extension and as much of the title as fits the file system.
void TestServices::exportProposesANameThatFits()
{
    ScriptedUi ui; // the save dialog is cancelled
    QStandardItemModel model(1, 1);
    model.setItem(0, 0, new QStandardItem(QStringLiteral("可乐")));
    QTableView view;
    view.setModel(&model);
    // Each repeat is 19 characters, 43 bytes in UTF-8, so the title is 380 characters and 860
    // bytes, well past 255.
    const QString title = QStringLiteral("华东\"长江\"贸易'联合';--有限公司").repeated(20);
    QCOMPARE(GridToExcel(&view, title, QString()), QString());
    QString proposed;
    for (const ScriptedUi::Call& c : ui.calls)
        if (c.kind == QLatin1String("savefile"))
            proposed = c.text2;
    QVERIFY2(proposed.endsWith(QStringLiteral(".xlsx")), qPrintable(proposed));
    // The limit is counted in UTF-8 bytes, not characters.
    QVERIFY(proposed.toUtf8().size() <= 255);
    // chopped(5) removes ".xlsx". What remains must be an unaltered prefix of the title, quotes
    // and all, and longer than 50 characters.
    QVERIFY(proposed.size() > 50 && title.startsWith(proposed.chopped(5)));
}

// A workbook the file system refuses (its folder is gone) is not reported
// as exported: the operator is told it was not written, and why.
void TestServices::exportThatCannotBeWrittenSaysWhy()
{
    ScriptedUi ui;
    QStandardItemModel model(1, 1);
    model.setItem(0, 0, new QStandardItem(QStringLiteral("可乐")));
    QTableView view;
    view.setModel(&model);
    QTemporaryDir dir;
    // The "gone" folder is never created, so the workbook cannot be written.
    const QString file = dir.filePath(QStringLiteral("gone/商品.xlsx"));
    QCOMPARE(GridToExcel(&view, QStringLiteral("商品"), QString(), QString(), file), QString());
    // No info message means nothing claims the export is complete.
    QCOMPARE(ui.texts(QStringLiteral("info")), QStringList());
    // The error carries the system's reason after the \r\r separator.
    QCOMPARE(ui.texts(QStringLiteral("error")),
             QStringList{QStringLiteral("文件写入错误！\r\rNo such file or directory")});
    // A failed write must not leave a partial file behind.
    QVERIFY(!QFile::exists(file));
}

QTEST_MAIN(TestServices)
#include "tst_services.moc"
