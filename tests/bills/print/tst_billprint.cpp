/*
 * Tests bill print templates against a test database. It covers the numbering, renaming, deleting
 * and missing-file rules of BillPrintOps, the template chooser form and the report designer.
 * Before each test, init creates a scripted UI, a fresh database and a temporary share folder
 * named through an environment variable, then copies the factory template into it. Dialogs are
 * answered by runners installed with SetDialogRunner. Messages are read back from the scripted UI,
 * which each check clears first. After each test, cleanup restores the environment variable,
 * deletes the folder and clears the runner.
 */
#include "BillPrint.h"
#include "BillPrintForms.h"
#include "BillPrintOps.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dm.h"
#include "Paths.h"
#include "PubState.h"
#include "ReportDesigner.h"
#include "SampleBill.h"
#include "ScriptedUi.h"
#include "SourcePath.h"
#include "TestDb.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Bill type under which every template row these tests make is stored.
const QString kCode = QStringLiteral("CGRK");
// Source template copied in as the factory file; each template made from it must equal it byte for
// byte.
const QString kFactory = SourcePath(QStringLiteral("tests/bills/print/data/GoodsIn.rmf"));

PrintData::BillData receipt(int lines)
{
    return SampleReceipt(lines);
}

// Runs a scalar query on the configuration connection and returns it as an int.
int rowCount(const QString& sql, const Binds& b = {})
{
    return ScalarOn(DmFrm->ADOConnConfig, sql, b).toInt();
}

// Template numbers in the order List returns them; the expected lists are compared in order, so
// sequence matters.
QList<int> prtnums()
{
    QList<int> out;
    for (const BillPrintOps::Row& r : BillPrintOps::List(DmFrm->ADOConnConfig, kCode))
        out << r.prtnum;
    return out;
}

// An unreadable or missing file reads as an empty array.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the file's contents; the check fails when the file cannot be opened for writing.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// Bill printing with the database: the template rules, the chooser and
// the designer.
class TestBillPrint : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void templateRules_data();
    void templateRules();
    void missingFileDropsRowWithTheUsesMessage_data();
    void missingFileDropsRowWithTheUsesMessage();
    void storedFileNameStaysInsideTheFolder();

    void chooserAddsAndRefusesWithoutTemplates();
    void designerPlacesItemsAndSavesBack();

private:
    std::unique_ptr<TestDb> db;
    std::unique_ptr<ScriptedUi> ui;
    std::unique_ptr<QTemporaryDir> share;
    // Value the share-folder variable had before the test, put back in cleanup.
    QByteArray oldShare;
};

void TestBillPrint::init()
{
    ui = std::make_unique<ScriptedUi>();
    db = std::make_unique<TestDb>();
    // A share folder of our own with the test template as the factory file.
    oldShare = qgetenv("VELMORA_SHARE_DIR");
    share = std::make_unique<QTemporaryDir>();
    qputenv("VELMORA_SHARE_DIR", share->path().toUtf8());
    // Creates the report folders under the temporary share before any template file is written.
    QDir().mkpath(share->path() + QStringLiteral("/report/save"));
    // Each test needs the factory file in place; Add refuses without it, as the "factory file
    // missing" case shows.
    QVERIFY(QFile::copy(kFactory, BillPrintOps::FactoryFile(QStringLiteral("GoodsIn"))));
}

void TestBillPrint::cleanup()
{
    // The variable is restored before the folder is deleted, and the runner is cleared so a test's
    // lambda, which captures its locals, is never called again.
    qputenv("VELMORA_SHARE_DIR", oldShare);
    share.reset();
    db.reset();
    ui.reset();
    SetDialogRunner({});
}

// Steps: "add <name>", "remove <n>", "rename <n> <name>", "gone <n>" (its
// file removed behind the program), "leftover <n>" (a stray file of that
// number), "use <n>" (open in a preview), "nofactory", "failinsert".
struct RuleCase
{
    QStringList steps;
    // Expected template numbers, in List order.
    QList<int> prtnums; // afterwards
    QString message;    // the last message shown, empty for none
    QStringList files;  // template files afterwards
};
Q_DECLARE_METATYPE(RuleCase)

void TestBillPrint::templateRules_data()
{
    QTest::addColumn<RuleCase>("c");
    QTest::newRow("first template is number 1") << RuleCase{{"add 入库单"}, {1}, {}, {"GoodsIn1"}};
    // After 1, 2 and 3, removing 3 leaves 2 as the highest, so the next add gets 3 again. The
    // stale file left under that number must be replaced by a fresh copy.
    QTest::newRow("deleted last number given again, leftover overwritten")
        << RuleCase{{"add a", "add b", "add c", "remove 3", "leftover 3", "add d"},
                    {1, 2, 3},
                    {},
                    {"GoodsIn1", "GoodsIn2", "GoodsIn3"}};
    // With 2 and 3 left the highest is 3, so the next add gets 4 rather than refilling 1: numbers
    // follow the highest one in use.
    QTest::newRow("deleted first number not given again")
        << RuleCase{{"add a", "add b", "add c", "remove 1", "add d"},
                    {2, 3, 4},
                    {},
                    {"GoodsIn2", "GoodsIn3", "GoodsIn4"}};
    QTest::newRow("rename keeps number and file")
        << RuleCase{{"add a", "rename 1 新名称"}, {1}, {}, {"GoodsIn1"}};
    // Renaming a row whose file has gone fails, and the row is dropped from the table with this
    // message.
    QTest::newRow("rename of a gone file drops the row")
        << RuleCase{{"add a", "add b", "gone 1", "rename 1 x"},
                    {2},
                    "格式文件 GoodsIn1.rmf 被删除！请新建一个后再试！",
                    {"GoodsIn2"}};
    QTest::newRow("delete refused while in use")
        << RuleCase{{"add a", "use 1", "remove 1"},
                    {1},
                    "该格式正被其他用户编辑或使用，无法删除，请稍后再试！",
                    {"GoodsIn1"}};
    QTest::newRow("delete of a gone file removes the row")
        << RuleCase{{"add a", "gone 1", "remove 1"}, {}, {}, {}};
    QTest::newRow("empty name refused")
        << RuleCase{{"add   "}, {}, "必须输入格式名称，否则无法创建！", {}};
    QTest::newRow("empty new name refused")
        << RuleCase{{"add a", "rename 1  "}, {1}, "必须输入格式名称，否则无法创建！", {"GoodsIn1"}};
    QTest::newRow("factory file missing")
        << RuleCase{{"nofactory", "add a"},
                    {},
                    "无法新增！默认格式文件 GoodsIn.rmf 被删除！请重新安装程序！",
                    {}};
    // Once the trigger is in place, the next insert throws. The template file already copied for
    // it must be removed again, leaving only GoodsIn1.
    QTest::newRow("failed insert removes the copy")
        << RuleCase{{"add a", "failinsert", "add b"}, {1}, "insert failed", {"GoodsIn1"}};
}

void TestBillPrint::templateRules()
{
    QFETCH(RuleCase, c);
    const QSqlDatabase cfg = DmFrm->ADOConnConfig;
    std::unique_ptr<BillPrintOps::InUse> inUse;
    QString message;
    auto file = [](int n) {
        return BillPrintOps::TemplateFile(QStringLiteral("GoodsIn%1").arg(n));
    };
    for (const QString& step : c.steps) {
        // The op is the first word, and arg is everything after it. For "rename 1 新名称", n is 1 and
        // the new name is arg's second word. For a name step, n is 0. For "add   ", arg is the
        // blank rest, which Add must refuse as an empty name.
        const QString op = step.section(QLatin1Char(' '), 0, 0);
        const QString arg = step.section(QLatin1Char(' '), 1);
        const int n = arg.section(QLatin1Char(' '), 0, 0).toInt();
        // Starts as success so that steps calling no operation never set the message.
        BillPrintOps::Outcome o{true};
        if (op == QLatin1String("add")) {
            try {
                o = BillPrintOps::Add(cfg, kCode, QStringLiteral("采购入库单"), arg, {});
            } catch (const DbError&) {
                // Add reports a failed insert by throwing DbError; the test turns it into a failed
                // outcome with a fixed message.
                o = {false, QStringLiteral("insert failed")};
            }
        } else if (op == QLatin1String("remove")) {
            o = BillPrintOps::Remove(cfg, kCode, n);
        } else if (op == QLatin1String("rename")) {
            // The contents are read before the rename so the check can show a rename leaves the
            // file untouched.
            const QString before = QString::fromUtf8(readFile(file(n)));
            o = BillPrintOps::Rename(cfg, kCode, n, arg.section(QLatin1Char(' '), 1), {});
            if (o.ok) {
                QCOMPARE(QString::fromUtf8(readFile(file(n))), before);
                // Only the first row is checked; in every rename case the renamed row is number 1
                // and listed first.
                QCOMPARE(BillPrintOps::List(cfg, kCode).front().prtname,
                         arg.section(QLatin1Char(' '), 1));
            }
        } else if (op == QLatin1String("gone")) {
            QVERIFY(QFile::remove(file(n)));
        } else if (op == QLatin1String("leftover")) {
            writeFile(file(n), "stale");
        } else if (op == QLatin1String("use")) {
            // Kept until the end of the test, so the file stays in use for any later remove step.
            inUse = std::make_unique<BillPrintOps::InUse>(file(n));
        } else if (op == QLatin1String("nofactory")) {
            QVERIFY(QFile::remove(BillPrintOps::FactoryFile(QStringLiteral("GoodsIn"))));
        } else if (op == QLatin1String("failinsert")) {
            // SQLite trigger that aborts every later insert into Sys_billPrint.
            QVERIFY(ExecSqlOn(cfg, QStringLiteral("CREATE TRIGGER tr_fail BEFORE INSERT ON "
                                                  "Sys_billPrint BEGIN SELECT RAISE(ABORT, "
                                                  "'refused'); END")));
        }
        // Only the message of the last failing step is kept and compared.
        if (!o.ok)
            message = o.message;
    }
    QCOMPARE(message, c.message);
    QCOMPARE(prtnums(), c.prtnums);
    QStringList files = QDir(BillPrintOps::ReportDir()).entryList({QStringLiteral("*.rmf")});
    // Drops the ".rmf" extension so the names compare with the expected list.
    for (QString& f : files)
        f.chop(4);
    QCOMPARE(files, c.files);
    // Every template left is the factory file as copied (a leftover was
    // overwritten), and its row names its file.
    for (const BillPrintOps::Row& r : BillPrintOps::List(cfg, kCode)) {
        QCOMPARE(r.prtFile, QStringLiteral("GoodsIn%1").arg(r.prtnum));
        // Every file left must equal the factory template, which also proves a "stale" leftover
        // was overwritten.
        QCOMPARE(readFile(file(r.prtnum)), readFile(kFactory));
        QCOMPARE(r.billname, QStringLiteral("采购入库单"));
    }
}

void TestBillPrint::missingFileDropsRowWithTheUsesMessage_data()
{
    QTest::addColumn<int>("use");
    QTest::addColumn<QString>("message");
    // The enum is carried as an int in the data column and turned back with Use(use).
    QTest::newRow("design") << int(BillPrintOps::Use::Design)
                            << "格式文件 GoodsIn1.rmf 被删除，无法设计！请新建一个后再试！";
    QTest::newRow("preview") << int(BillPrintOps::Use::Preview)
                             << "无法预览！格式文件 GoodsIn1.rmf 被删除，请新建一个后再试！";
    QTest::newRow("print") << int(BillPrintOps::Use::Print)
                           << "无法打印！格式文件 GoodsIn1.rmf 被删除！请新建一个后再试！";
}

void TestBillPrint::missingFileDropsRowWithTheUsesMessage()
{
    QFETCH(int, use);
    QFETCH(QString, message);
    const QSqlDatabase cfg = DmFrm->ADOConnConfig;
    // Name and remark are given with surrounding blanks; the checks after show they are stored
    // trimmed.
    QVERIFY(
        BillPrintOps::Add(cfg, kCode, {}, QStringLiteral(" 名称 "), QStringLiteral(" 备注 ")).ok);
    QCOMPARE(BillPrintOps::List(cfg, kCode).front().prtname, QStringLiteral("名称"));
    QCOMPARE(BillPrintOps::List(cfg, kCode).front().rem, QStringLiteral("备注"));
    // While the file exists, FileFor returns its full path in prtFile.
    BillPrintOps::Outcome o = BillPrintOps::FileFor(cfg, kCode, 1, BillPrintOps::Use(use));
    QVERIFY(o.ok);
    QCOMPARE(o.prtFile, BillPrintOps::TemplateFile(QStringLiteral("GoodsIn1")));
    QVERIFY(QFile::remove(o.prtFile));
    // The same call after the file is removed fails, drops the row and gives the message that
    // belongs to the use.
    o = BillPrintOps::FileFor(cfg, kCode, 1, BillPrintOps::Use(use));
    QVERIFY(!o.ok && o.rowDropped);
    QCOMPARE(o.message, message);
    QVERIFY(prtnums().isEmpty());
}

void TestBillPrint::storedFileNameStaysInsideTheFolder()
{
    const QSqlDatabase cfg = DmFrm->ADOConnConfig;
    // A row whose file name points outside the Report folder is treated as
    // a template whose file has gone: the outside file is never touched.
    const QString outside = BillPrintOps::ReportDir() + QStringLiteral("/../outside.rmf");
    QVERIFY(Paths::EnsureDir(BillPrintOps::ReportDir()));
    writeFile(outside, "keep");
    QVERIFY(ExecSqlOn(
        cfg,
        QStringLiteral("INSERT INTO Sys_billPrint (Billtype, Billname, Prtname, "
                       "Prtnum, PrtFile, Rem) VALUES (?,?,?,?,?,?)"),
        {kCode, QString(), QStringLiteral("x"), 1, QStringLiteral("../outside"), QString()}));
    // TemplateFile gives no path for such a name, which is why Remove treats the file as gone and
    // only deletes the row.
    QVERIFY(BillPrintOps::TemplateFile(QStringLiteral("../outside")).isEmpty());
    QVERIFY(BillPrintOps::Remove(cfg, kCode, 1).ok);
    QVERIFY(QFile::exists(outside));
    QVERIFY(prtnums().isEmpty());
}

void TestBillPrint::chooserAddsAndRefusesWithoutTemplates()
{
    // Opened with no templates stored for the bill type.
    TOth_BillPrintfrm form(QStringLiteral("采购入库单"), kCode, {}, receipt(3));
    QCOMPARE(form.windowTitle(), QStringLiteral("采购入库单-报表格式选择"));
    // No template yet: everything but adding is refused with its message.
    struct Refusal
    {
        QPushButton* button;
        const char* text;
    };
    // The UI is cleared before each click so lastInfo shows only that button's message.
    for (const Refusal& r : {Refusal{form.Btsee, "无打印报表格式！新增一个格式后再编辑！"},
                             Refusal{form.BtPrint, "无打印报表格式！新增一个格式后再编辑！"},
                             Refusal{form.btsj, "无报表格式，新增一个格式后再编辑！"},
                             Refusal{form.btcmm, "无报表格式，新增一个格式后再编辑！"},
                             Refusal{form.btdel, "无打印报表格式文件！"}}) {
        ui->clear();
        r.button->click();
        QCOMPARE(ui->lastInfo(), QString::fromUtf8(r.text));
    }
    // Adding through the add dialog: an empty name is refused, then added.
    int shown = 0;
    // Stands in for running each dialog. Dialogs other than the add dialog return 0 at once. The
    // first click with an empty name must be refused, or the runner returns -1 and the add fails.
    // The padded name is then accepted, and the dialog's own result is returned.
    SetDialogRunner([&shown, this](QDialog& d) {
        auto* add = qobject_cast<TOth_BillPrintAddfrm*>(&d);
        if (!add)
            return 0;
        ++shown;
        ui->clear();
        add->Btadd->click();
        if (ui->lastInfo() != QStringLiteral("必须输入格式名称，否则无法创建！"))
            return -1;
        add->Prtname->setText(QStringLiteral("  标准格式 "));
        add->Btadd->click();
        return add->result();
    });
    form.Btadd->click();
    QCOMPARE(shown, 1);
    // The form's query is refreshed after the add and shows the trimmed name.
    QCOMPARE(form.ADOQuery1->RecordCount(), 1);
    QCOMPARE(form.ADOQuery1->Value(0, QStringLiteral("Prtname")).toString(),
             QStringLiteral("标准格式"));
    QCOMPARE(form.CurrentPrtnum(), 1);
    QCOMPARE(
        rowCount(QStringLiteral("SELECT COUNT(*) FROM Sys_billPrint WHERE Billtype=?"), {kCode}),
        1);
    // The preview opens on the file (runner answers at once), and while it
    // is open the file counts as in use.
    bool wasInUse = false;
    // The runner returns at once, so the preview closes straight away. In-use is sampled while the
    // preview dialog is being run and checked again after it returns.
    SetDialogRunner([&wasInUse](QDialog& d) {
        if (d.objectName() == QLatin1String("ReportPreview"))
            wasInUse =
                BillPrintOps::IsInUse(BillPrintOps::TemplateFile(QStringLiteral("GoodsIn1")));
        return 0;
    });
    form.Btsee->click();
    QVERIFY(wasInUse);
    QVERIFY(!BillPrintOps::IsInUse(BillPrintOps::TemplateFile(QStringLiteral("GoodsIn1"))));
    // Delete asks first; cancelled keeps it, confirmed removes row and file.
    ui->answer(0);
    form.btdel->click();
    QCOMPARE(form.ADOQuery1->RecordCount(), 1);
    ui->answer(1);
    form.btdel->click();
    QCOMPARE(form.ADOQuery1->RecordCount(), 0);
    QVERIFY(!QFile::exists(BillPrintOps::TemplateFile(QStringLiteral("GoodsIn1"))));
}

void TestBillPrint::designerPlacesItemsAndSavesBack()
{
    const QSqlDatabase cfg = DmFrm->ADOConnConfig;
    QVERIFY(BillPrintOps::Add(cfg, kCode, {}, QStringLiteral("a"), {}).ok);
    const QString file = BillPrintOps::TemplateFile(QStringLiteral("GoodsIn1"));
    const PrintData::BillData data = receipt(3);
    {
        // Scoped so the designer lets go of the file before it is loaded again and handed to
        // DesignTemplate.
        ReportDesigner d(file, data);
        QVERIFY(!d.Modified());
        // A field added to the lines offers the lines' fields.
        int lines = -1;
        // Finds the index of the lines band; the check after it requires the template to have one.
        for (int b = 0; b < int(d.Doc().bands.size()); ++b)
            if (d.Doc().bands[size_t(b)].kind == Report::BandKind::Lines)
                lines = b;
        QVERIFY(lines >= 0);
        // Selects the band with no item, so AddItem places the new field in it and SelectedItem
        // returns its index.
        d.Select(lines, -1);
        d.AddItem(Report::ItemType::Field);
        const int item = d.SelectedItem();
        auto* field = d.findChild<QComboBox*>(QStringLiteral("itemField"));
        // The field list is filled from the list table's field names in the sample data.
        QVERIFY(field->findText(QStringLiteral("Goodsnum")) >= 0);
        // Choosing "text" as the format is saved as an empty format, as the check after loading
        // shows.
        field->setCurrentText(QStringLiteral("spec"));
        d.findChild<QComboBox*>(QStringLiteral("itemFormat"))
            ->setCurrentText(QStringLiteral("text"));
        // Moved and sized as the mouse does, the band made taller.
        d.SetItemRect(lines, item, QRectF(40.5, 0, 20, 5.5));
        d.findChild<QDoubleSpinBox*>(QStringLiteral("bandHeight"))->setValue(7);
        d.findChild<QComboBox*>(QStringLiteral("pageSize"))->setCurrentText(QStringLiteral("A5"));
        QVERIFY(d.Modified());
        // Saving writes the template back and clears the modified flag.
        QVERIFY(d.SaveTemplate());
        QVERIFY(!d.Modified());
        // A band of a kind the template has is refused.
        ui->clear();
        // Adding a second lines band is refused with a message instead of adding it.
        RunAction([&] { d.AddBand(Report::BandKind::Lines); });
        QCOMPARE(ui->lastInfo(), QStringLiteral("“明细”栏已经有了！"));
    }
    Report::Document doc;
    // Reloads from disk so the checks see what SaveTemplate wrote, not the designer's memory.
    QVERIFY(Report::Load(file, doc));
    const Report::Band* band = doc.FindBand(Report::BandKind::Lines);
    QCOMPARE(band->height, 7.0);
    // The added field is the last item of its band.
    const Report::Item& added = band->items.back();
    QCOMPARE(added.type, Report::ItemType::Field);
    QCOMPARE(added.field, QStringLiteral("spec"));
    QCOMPARE(added.rect, QRectF(40.5, 0, 20, 5.5));
    QVERIFY(added.format.isEmpty());
    QCOMPARE(doc.page.size, QStringLiteral("A5"));
    // An extra value the factory template carries must survive the designer's save unchanged.
    QCOMPARE(doc.extra.value(QStringLiteral("designerNote")).toString(),
             QStringLiteral("kept as it is"));
    // While the designer has the file, it cannot be deleted; a file that is
    // no template is not opened in it.
    SetDialogRunner([&](QDialog&) {
        const BillPrintOps::Outcome o = BillPrintOps::Remove(cfg, kCode, 1);
        return o.ok ? 1 : 0;
    });
    QVERIFY(RunAction([&] { DesignTemplate(file, data, nullptr); }));
    QVERIFY(QFile::exists(file));
    // Content that is not a template, so DesignTemplate must report it cannot be read instead of
    // opening the designer.
    writeFile(file, "broken");
    ui->clear();
    RunAction([&] { DesignTemplate(file, data, nullptr); });
    QVERIFY(ui->lastInfo().startsWith(QStringLiteral("格式文件 GoodsIn1.rmf 无法读取！")));
}

QTEST_MAIN(TestBillPrint)
#include "tst_billprint.moc"
