/*
 * Tests the word book: its factory kinds and words, the rules of SaveWord and DeleteWord, and the
 * find query from WordListSql, then the window, the add and edit dialog, and the picker, including
 * the picker as used from the customer dialog. Each test starts on a fresh TestDb, logged in as
 * Admin. Words are seeded through SaveWord itself, so counts of words and log rows are taken as
 * before and after values. Dialog tests use SetDialogRunner lambdas that tell the add dialog, the
 * picker and the customer dialog apart by type or by window title.
 */
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "KhForms.h"
#include "MasterOps.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "TestDb.h"
#include "WordForms.h"
#include "WordOps.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

// The word book: its kinds, saving and deleting words, the window, the
// dialog and the picker.
class TestWordbook : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void factoryKindsAndWords();
    void saveRefusals_data();
    void saveRefusals();
    void deleteRefusals_data();
    void deleteRefusals();
    void findByWordOrInitials_data();
    void findByWordOrInitials();

    void windowAddsEditsAndDeletes();
    void pickerFindsAddsAndChooses();
    void pickerAddRefusedWithoutRight();
    void customerDialogFillsRegionFromPicker();

private:
    std::unique_ptr<TestDb> db;
    std::unique_ptr<ScriptedUi> ui;
};

namespace {

int count(const QString& sql, const Binds& b = {})
{
    return ScalarOn(DmFrm->ADOConnMain, sql, b).toInt();
}

// Seeds a word through SaveWord as an add under the kind name "类" and returns the autoid it
// reports.
qint64 addWord(const QString& typenum, const QString& w)
{
    const WordOutcome o = SaveWord(typenum, QStringLiteral("类"), true, 0, {}, w);
    return o.autoid;
}

qint64 autoidOf(const QString& typenum, const QString& w)
{
    return ScalarOn(DmFrm->ADOConnMain,
                    QStringLiteral("SELECT Autoid FROM Z_Wordbook WHERE Typenum=? AND Words=?"),
                    {typenum, w})
        .toLongLong();
}

} // namespace

void TestWordbook::init()
{
    ui = std::make_unique<ScriptedUi>();
    db = std::make_unique<TestDb>();
    PubState.Username = QStringLiteral("Admin");
    PubState.UserMod = 0;
}

void TestWordbook::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetDialogRunner({});
    db.reset();
    ui.reset();
}

// The factory data holds 15 kinds, with 04, 05 and 17 left out. Kind 08 has 56 built-in words
// (gd=1), and py keeps the upper-case initials, as 千克 gives QK.
void TestWordbook::factoryKindsAndWords()
{
    const QList<WordKindRow> kinds = WordKinds();
    QStringList numbers;
    for (const WordKindRow& k : kinds)
        numbers << k.typenum;
    QCOMPARE(numbers, (QStringList{"01", "02", "03", "06", "07", "08", "09", "10", "11", "12", "13",
                                   "14", "15", "16", "18"}));
    QCOMPARE(WordKindName(QStringLiteral("11")), QStringLiteral("开户行"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Z_Wordbook WHERE Typenum='08' AND gd=1")),
             56);
    QCOMPARE(
        ScalarOn(DmFrm->ADOConnMain, QStringLiteral("SELECT py FROM Z_Wordbook WHERE Words='千克'"))
            .toString(),
        QStringLiteral("QK"));
}

// Each row runs against two seeded words of kind 02, 华东 and 华北. Words are trimmed before checking,
// so " 华东 " counts as taken. Uniqueness holds only within a kind. Editing a word to its own value
// still saves. The empty-word message uses the kind name passed to SaveWord.
void TestWordbook::saveRefusals_data()
{
    struct Row
    {
        const char* name;
        bool adding;
        // On an edit, a loaded value that differs from the stored word ("华北旧" against 华北) marks
        // the edit as Stale.
        const char* loaded; // edit: the word as the dialog loaded it
        const char* typenum;
        const char* word;
        WordOutcome::Kind kind;
        const char* message;
    };
    QTest::addColumn<bool>("adding");
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<QString>("typenum");
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    const char* stale = "所选数据之前已被其他用户修改或删除，无法保存修改！\r\r"
                        "请关闭窗体，并“刷新”数据后重新选择！";
    const Row rows[] = {
        {"empty", true, "", "02", "  ", WordOutcome::Empty, "请输入区域再保存！"},
        {"same kind", true, "", "02", " 华东 ", WordOutcome::Taken, "已包含同名数据，请重新录入！"},
        {"same word, other kind", true, "", "03", "华东", WordOutcome::Saved, ""},
        {"new word", true, "", "02", "华南", WordOutcome::Saved, ""},
        {"edit unchanged", false, "华北", "02", "华北", WordOutcome::Saved, ""},
        {"edit to another word of the kind", false, "华北", "02", "华东", WordOutcome::Taken,
         "已包含同名数据，请重新录入！"},
        {"edit of a word changed meanwhile", false, "华北旧", "02", "华中", WordOutcome::Stale,
         stale},
    };
    // Kind numbers are ASCII digits, so Latin-1 decoding is enough for them.
    for (const Row& r : rows)
        QTest::newRow(r.name) << r.adding << QString::fromUtf8(r.loaded)
                              << QString::fromLatin1(r.typenum) << QString::fromUtf8(r.word)
                              << int(r.kind) << QString::fromUtf8(r.message);
}

void TestWordbook::saveRefusals()
{
    QFETCH(bool, adding);
    QFETCH(QString, loaded);
    QFETCH(QString, typenum);
    QFETCH(QString, word);
    QFETCH(int, kind);
    QFETCH(QString, message);
    addWord(QStringLiteral("02"), QStringLiteral("华东"));
    const qint64 north = addWord(QStringLiteral("02"), QStringLiteral("华北"));
    const int wordsBefore = count(QStringLiteral("SELECT COUNT(*) FROM Z_Wordbook"));
    const int logsBefore = count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs"));
    // Edits always target 华北's autoid; adds pass 0.
    const WordOutcome o =
        SaveWord(typenum, QStringLiteral("区域"), adding, adding ? 0 : north, loaded, word);
    QCOMPARE(int(o.kind), kind);
    QCOMPARE(o.message, message);
    const bool saved = kind == WordOutcome::Saved;
    // An edit leaves the word count unchanged, but every successful save, add or edit, writes one
    // log row.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Z_Wordbook")),
             wordsBefore + (saved && adding ? 1 : 0));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs")), logsBefore + (saved ? 1 : 0));
    // The saved row holds the trimmed word under the kind it was saved to.
    if (saved)
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Z_Wordbook WHERE Autoid=? AND "
                                      "Words=? AND Typenum=?"),
                       {o.autoid, word.trimmed(), typenum}),
                 1);
}

// 个 is a built-in unit and cannot be deleted. Id 999999 is taken to be absent, which gives the
// gone message. Only the operator's own word is deleted.
void TestWordbook::deleteRefusals_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("built-in") << "个" << QStringLiteral("此数据为内置固定数据，不能删除！");
    QTest::newRow("gone") << "gone"
                          << QStringLiteral("所选数据之前已被其他用户修改或删除！\r\r"
                                            "并“刷新”数据后重新选择！");
    QTest::newRow("operator's word") << "盒装" << QString();
}

void TestWordbook::deleteRefusals()
{
    QFETCH(QString, which);
    QFETCH(QString, refusal);
    addWord(QStringLiteral("01"), QStringLiteral("盒装"));
    const qint64 id = which == QLatin1String("gone") ? 999999 : autoidOf("01", which);
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM Z_Wordbook"));
    const ActionOutcome o = DeleteWord(id, QStringLiteral("计量单位"));
    QCOMPARE(o.message, refusal);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Z_Wordbook")), before - (o.done ? 1 : 0));
    // The delete log's Rem joins the kind name and the word with a slash.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs WHERE Edittype='删除' AND "
                                  "Rem='计量单位/盒装'")),
             o.done ? 1 : 0);
}

// An empty find lists every word of the kind, in the order shown. The initials match ignores case.
// "%" and "_" are matched as literal characters, not as LIKE wildcards.
void TestWordbook::findByWordOrInitials_data()
{
    QTest::addColumn<QString>("find");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("all") << "" << QStringList{"广州", "杭州", "100%纯棉"};
    QTest::newRow("part of a word") << "州" << QStringList{"广州", "杭州"};
    QTest::newRow("initials, any case") << "gz" << QStringList{"广州"};
    QTest::newRow("percent only itself") << "%" << QStringList{"100%纯棉"};
    QTest::newRow("underscore only itself") << "_" << QStringList{};
}

void TestWordbook::findByWordOrInitials()
{
    QFETCH(QString, find);
    QFETCH(QStringList, words);
    for (const char* w : {"广州", "杭州", "100%纯棉"})
        addWord(QStringLiteral("14"), QString::fromUtf8(w));
    // 贵州 shares the initials of 广州 but belongs to kind 02, so its absence from the results proves
    // the kind filter.
    addWord(QStringLiteral("02"), QStringLiteral("贵州"));
    const SqlWithBinds q = WordListSql(QStringLiteral("14"), find);
    QSqlQuery r = RunQuery(DmFrm->ADOConnMain, q.sql, q.binds);
    QStringList got;
    while (r.next())
        got << r.value(QStringLiteral("Words")).toString();
    QCOMPARE(got, words);
}

// Opening twice returns the same window. It starts on the units kind, and choosing tree item 1
// switches to kind 02, which is empty.
void TestWordbook::windowAddsEditsAndDeletes()
{
    QPointer<TZ_Wordbookfrm> w = OpenWordbook();
    QCOMPARE(w, OpenWordbook()); // one window
    QCOMPARE(w->categoryTree->topLevelItemCount(), 15);
    QCOMPARE(w->Kind, QStringLiteral("计量单位"));
    const int units = w->ADOQuery1->RecordCount();
    QVERIFY(units > 10);
    // "区域": empty at first.
    w->categoryTree->setCurrentItem(w->categoryTree->topLevelItem(1));
    QCOMPARE(w->Typenum, QStringLiteral("02"));
    QCOMPARE(w->ADOQuery1->RecordCount(), 0);

    QStringList titles;
    // Only the add dialog shows cb1. With cb1 checked, the dialog stays open after each save, so
    // one run adds 华东, refuses the duplicate with an info message and then adds 华南. In edit mode
    // cb1 is hidden, and the runner renames the current word to 华南区.
    SetDialogRunner([&titles](QDialog& d) {
        auto& f = static_cast<TZ_WordBookAddfrm&>(d);
        titles << f.windowTitle();
        if (!f.cb1->isHidden()) {
            f.cb1->setChecked(true);
            f.words->setText(QStringLiteral("华东"));
            f.Btadd->click();
            f.words->setText(QStringLiteral("华东")); // refused, stays open
            f.Btadd->click();
            f.words->setText(QStringLiteral("华南"));
            f.Btadd->click();
            return 1;
        }
        f.words->setText(QStringLiteral("华南区"));
        f.Btadd->click();
        return 1;
    });
    w->Badd->click();
    QCOMPARE(w->ADOQuery1->RecordCount(), 2);
    QCOMPARE(ui->lastInfo(), QStringLiteral("已包含同名数据，请重新录入！"));
    // After the add dialog closes, the grid's current row is the last word added.
    QCOMPARE(w->grid->CurrentRecord(), 1); // the last word added
    w->Bedit->click();
    QCOMPARE(titles, (QStringList{"区域-添加", "区域-修改"}));
    QCOMPARE(w->ADOQuery1->Value(1, QStringLiteral("Words")).toString(), QStringLiteral("华南区"));

    // The answer 0 declines the confirmation, so the first delete click removes nothing. The
    // prompt quotes the word with a trailing space.
    ui->answer(0); // No
    w->Bdel->click();
    QCOMPARE(w->ADOQuery1->RecordCount(), 2);
    QCOMPARE(ui->calls.last().text, QStringLiteral("确定要删除区域“华南区 ”吗？"));
    ui->answer(1);
    w->Bdel->click();
    QCOMPARE(w->ADOQuery1->RecordCount(), 1);
    w->close();
}

// The find text "x" matches only 西北 by its initials, so one row is listed. Adding 西南 from the
// picker refreshes the list to two rows and makes the new word current, so Btsel returns it.
void TestWordbook::pickerFindsAddsAndChooses()
{
    addWord(QStringLiteral("02"), QStringLiteral("华东"));
    addWord(QStringLiteral("02"), QStringLiteral("西北"));
    SetDialogRunner([](QDialog& d) {
        if (auto* add = qobject_cast<TZ_WordBookAddfrm*>(&d)) {
            add->words->setText(QStringLiteral("西南"));
            add->Btadd->click();
            return 1;
        }
        auto& f = static_cast<TSel_Wordbookfrm&>(d);
        if (f.windowTitle() != QStringLiteral("区域选择"))
            return 0;
        f.Findtj->setText(QStringLiteral("x"));
        if (f.ADOQuery1->RecordCount() != 1)
            return 0;
        f.Btadd->click(); // the new word becomes the current row
        if (f.ADOQuery1->RecordCount() != 2)
            return 0;
        f.Btsel->click();
        return 1;
    });
    QString w;
    SelectWord(QStringLiteral("test"), QStringLiteral("区域"), QStringLiteral("02"), w);
    QCOMPARE(w, QStringLiteral("西南"));
}

// Without the add right, Btadd shows exactly one info message and opens no add dialog. The picker
// is cancelled, so the output word stays empty.
void TestWordbook::pickerAddRefusedWithoutRight()
{
    LoginOperatorWithoutAdd(QStringLiteral("wordbook"));
    int addOpened = 0;
    SetDialogRunner([&addOpened](QDialog& d) {
        if (qobject_cast<TZ_WordBookAddfrm*>(&d)) {
            ++addOpened;
            return 0;
        }
        static_cast<TSel_Wordbookfrm&>(d).Btadd->click();
        return 0;
    });
    QString w;
    SelectWord(QStringLiteral("test"), QStringLiteral("区域"), QStringLiteral("02"), w);
    QCOMPARE(addOpened, 0);
    QCOMPARE(ui->texts(), QStringList{QStringLiteral("您无权操作该功能！")});
    QVERIFY(w.isEmpty());
}

// The area picker finds 华东 by the word itself and the bank picker finds 宁波银行 by its initials. Row
// 0 is then chosen in each. The industry-type kind has no words, so choosing there changes nothing
// and hytype stays empty.
void TestWordbook::customerDialogFillsRegionFromPicker()
{
    addWord(QStringLiteral("02"), QStringLiteral("华东"));
    addWord(QStringLiteral("11"), QStringLiteral("宁波银行"));
    SetDialogRunner([](QDialog& d) {
        if (auto* sel = qobject_cast<TSel_Wordbookfrm*>(&d)) {
            sel->Findtj->setText(sel->windowTitle() == QStringLiteral("区域选择")
                                     ? QStringLiteral("华东")
                                     : QStringLiteral("nbyh"));
            sel->grid->SetCurrentRecord(0);
            sel->Btsel->click();
            return 1;
        }
        auto& f = static_cast<TZ_khAddfrm&>(d);
        f.areaButton->click();
        f.bankButton->click();
        f.hytypeButton->click(); // an empty kind: nothing chosen, nothing changed
        f.name->setText(QStringLiteral("新客户"));
        f.Btadd->click();
        return 1;
    });
    const qint64 id =
        EditKh(EditKind::Add, 0, QStringLiteral("客户资料"), QStringLiteral("00"), QString(), true);
    const QVariantMap row = ReadMasterRow(KhKind(), id);
    QCOMPARE(row.value("area").toString(), QStringLiteral("华东"));
    QCOMPARE(row.value("bankname").toString(), QStringLiteral("宁波银行"));
    QCOMPARE(row.value("hytype").toString(), QString());
}

QTEST_MAIN(TestWordbook)
#include "tst_wordbook.moc"
