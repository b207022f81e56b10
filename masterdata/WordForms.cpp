/*
 * The word-book widgets: an MDI window that lists the words of each kind, a modal dialog that adds
 * or edits one word, and a picker that returns a chosen word. All three list words through
 * WordListSql. The dialog saves through SaveWord, and the window deletes through DeleteWord. In
 * the window, the tree of kinds sets Kind and Typenum, and these drive every ListWords call.
 * Adding and editing go through AddWord, which runs the dialog and returns the Autoid of the last
 * saved word, so the caller can re-list the rows and select that word.
 */
#include "WordForms.h"

#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "GridLayout.h"
#include "MasterTree.h"
#include "SysPub.h"
#include "WordOps.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// ShowMdiForm receives this pointer. Being a QPointer, it becomes null once the window is
// destroyed.
QPointer<TZ_Wordbookfrm> g_wordbook;
const QString kModKey = QStringLiteral("wordbook");
// This is the item-data role under which each tree item carries its kind's typenum; the visible
// text is the kind's name.
constexpr int TypenumRole = Qt::UserRole + 1;

// Replaces the "Words" column header with the kind's name. Nothing happens when the grid has no
// such column, because ColumnByField then returns a negative index.
void titleWordColumn(DbGrid* grid, const QString& kind)
{
    const int col = grid->ColumnByField(QStringLiteral("Words"));
    if (col >= 0)
        grid->SetColumnTitle(col, kind);
}

} // namespace

void RegisterWordbookGridDesigns()
{
    // Both designs share these two columns: the word at width 200 and its mnemonic code at width
    // 100.
    const std::vector<GridColDesign> cols{{"Words", "数据", 200}, {"py", "助记码", 100}};
    // The "zl" design is registered under kModKey for the window, and "sel" under "sel_wordbook"
    // for the picker. These keys must match the LoadGridCols calls below.
    RegisterGridDesign({QStringLiteral("zl"), QStringLiteral("资料"), kModKey,
                        QStringLiteral("数据字典"), 0, QStringLiteral("列表"), true, cols});
    RegisterGridDesign({QStringLiteral("sel"), QStringLiteral("选择"),
                        QStringLiteral("sel_wordbook"), QStringLiteral("数据选择"), 0,
                        QStringLiteral("列表"), true, cols});
}

// ---------------------------------------------------------------- window

TZ_Wordbookfrm* OpenWordbook(const QString& callerName)
{
    // CallFrom is overwritten on every call, including when an already open window is brought
    // back.
    TZ_Wordbookfrm* f = ShowMdiForm(g_wordbook);
    f->CallFrom = callerName;
    return f;
}

TZ_Wordbookfrm::TZ_Wordbookfrm(QWidget* parent)
    : TbaseMdizlfrm(kModKey, QStringLiteral("数据字段"), parent)
{
    setObjectName(QStringLiteral("TZ_Wordbookfrm"));
    setWindowTitle(QStringLiteral("数据字典"));
    titleLabel->setText(QStringLiteral("数据字典"));
    resize(560, 420);
    // The word book keeps words only: no categories, layouts, import,
    // deactivation, searches, printing or export.
    for (QToolButton* b :
         {Baddlb, btEditlb, btdellb, Btal, Bprint, Bout, btin, isstop, Fisstop, Bfind})
        b->hide();
    // Each of these is null-checked, and the label is looked up by object name. A missing widget
    // is simply skipped.
    for (QWidget* w : {static_cast<QWidget*>(Qfind), static_cast<QWidget*>(btfindgo),
                       titlePanel->findChild<QWidget*>(QStringLiteral("QfindLabel"))})
        if (w)
            w->hide();
    Badd->setText(QStringLiteral("新增(&A)"));
    Bedit->setText(QStringLiteral("修改(&E)"));
    Bdel->setText(QStringLiteral("删除(&D)"));
    Bflash->setText(QStringLiteral("刷新(&F)"));
    Bclose->setText(QStringLiteral("退出(&X)"));
    keyHint->hide();
    categoryTree->setContextMenuPolicy(Qt::NoContextMenu);
    // The grid columns are loaded before the tree is filled. Selecting the first kind below opens
    // the query immediately.
    LoadGridCols(grid, QStringLiteral("zl"), kModKey, true, 0);

    // One top-level item is added per kind, in the order WordKinds returns them.
    for (const WordKindRow& k : WordKinds()) {
        auto* n = new QTreeWidgetItem(categoryTree, {k.name});
        n->setData(0, TypenumRole, k.typenum);
    }
    // Kind and Typenum are set before ListWords runs, because ListWords reads both. A null current
    // item, which occurs when the tree is cleared, changes nothing.
    connect(categoryTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* n) {
        if (!n)
            return;
        Kind = n->text(0);
        Typenum = n->data(0, TypenumRole).toString();
        RunAction([this] { ListWords(); });
    });
    // Every reopen of ADOQuery1 resets the model, so the count line always follows the last
    // listing. Five words give " ：共 5 条" after the kind's name.
    connect(ADOQuery1, &QAbstractItemModel::modelReset, this, [this] {
        SetCountLine(Kind, QStringLiteral(" ：共 %1 条").arg(ADOQuery1->RecordCount()));
    });
    // Making the first kind current fires currentItemChanged, so the window opens with that kind
    // listed. With no kinds, Typenum stays empty and nothing is listed.
    if (categoryTree->topLevelItemCount() > 0)
        categoryTree->setCurrentItem(categoryTree->topLevelItem(0));
}

void TZ_Wordbookfrm::ListWords()
{
    // Before any kind is chosen, the previous listing, if any, stays as it is.
    if (Typenum.isEmpty())
        return;
    const SqlWithBinds q = WordListSql(Typenum);
    ADOQuery1->Open(q.sql, q.binds);
    // The header is retitled after every open, so it always names the kind currently listed.
    titleWordColumn(grid, Kind);
}

void TZ_Wordbookfrm::onAdd()
{
    if (Typenum.isEmpty())
        Refuse(QStringLiteral("请先选择数据类别！"));
    QString word;
    // AddWord returns 0 when nothing was saved, so the list is reloaded only after at least one
    // save. After several continuous adds, the last saved word is selected.
    if (const qint64 id = AddWord(windowTitle(), Kind, Typenum, EditKind::Add, 0, word)) {
        ListWords();
        SelectAutoid(grid, id);
    }
}

void TZ_Wordbookfrm::onEdit()
{
    if (ADOQuery1->IsEmpty())
        return;
    const int row = grid->CurrentRecord();
    QString word;
    const qint64 id = ADOQuery1->Value(row, QStringLiteral("Autoid")).toLongLong();
    // The result is not checked: the list is reloaded and the same Autoid reselected even when the
    // edit was cancelled.
    AddWord(windowTitle(), Kind, Typenum, EditKind::Edit, id, word);
    ListWords();
    SelectAutoid(grid, id);
}

void TZ_Wordbookfrm::onDelete()
{
    if (ADOQuery1->IsEmpty())
        return;
    const int row = grid->CurrentRecord();
    const QString word = ADOQuery1->Value(row, QStringLiteral("Words")).toString().trimmed();
    // Any answer other than 1 from the box leaves the word in place.
    if (MsgBox(MsgButtons::YesNo, MsgIcon::Question,
               QStringLiteral("确定要删除%1“%2 ”吗？").arg(Kind, word),
               QStringLiteral("删除确认")) != 1)
        return;
    // DeleteWord refuses a word that is already gone and a built-in word. Its message is passed to
    // Refuse.
    const ActionOutcome o =
        DeleteWord(ADOQuery1->Value(row, QStringLiteral("Autoid")).toLongLong(), Kind);
    if (!o.done)
        Refuse(o.message);
    ListWords();
    // The cursor stays on the same row index, clamped to the new last row. Deleting row 4 of 5
    // leaves 4 rows, so row min(4, 3) = 3 is selected.
    grid->SetCurrentRecord(qMin(row, ADOQuery1->RecordCount() - 1));
}

// ---------------------------------------------------------------- dialog

TZ_WordBookAddfrm::TZ_WordBookAddfrm(const QString& kindName, const QString& typenum, EditKind mode,
                                     qint64 autoid, QWidget* parent)
    : TBaseModZlAddfrm(parent), m_kind(kindName), m_typenum(typenum), m_mode(mode), m_autoid(autoid)
{
    setObjectName(QStringLiteral("TZ_WordBookAddfrm"));
    ModKey = kModKey;
    ModName = QStringLiteral("字典数据添加");
    auto* g = new QGridLayout(fieldsPanel);
    wordsLabel = new QLabel(kindName + QStringLiteral("*："), fieldsPanel);
    words = new QLineEdit(fieldsPanel);
    words->setObjectName(QStringLiteral("words"));
    g->addWidget(wordsLabel, 0, 0);
    g->addWidget(words, 0, 1);
    g->setRowStretch(1, 1);
    resize(320, 120);
    // An edit reads the stored word into m_loaded. SaveWord later compares the row against it to
    // detect a change made by someone else. The continuous-add box cb1 is hidden, since it matters
    // only when adding.
    if (mode == EditKind::Edit) {
        setWindowTitle(kindName + QStringLiteral("-修改"));
        Btadd->setText(QStringLiteral("保存(&A)"));
        Btclose->setText(QStringLiteral("退出(&C)"));
        cb1->hide();
        m_loaded = ScalarOn(DmFrm->ADOConnMain,
                            QStringLiteral("SELECT Words FROM Z_Wordbook WHERE Autoid=?"), {autoid})
                       .toString()
                       .trimmed();
        words->setText(m_loaded);
    } else {
        setWindowTitle(kindName + QStringLiteral("-添加"));
        Btadd->setText(QStringLiteral("新增(&A)"));
        Btclose->setText(QStringLiteral("取消(&C)"));
    }
    words->setFocus();
}

void TZ_WordBookAddfrm::onSave()
{
    // Every mode other than Edit counts as adding.
    const bool adding = m_mode != EditKind::Edit;
    const WordOutcome o = SaveWord(m_typenum, m_kind, adding, m_autoid, m_loaded, words->text());
    // On Stale the dialog closes, because the record it was opened for has changed. On Empty or
    // Taken it stays open with the cursor in the word box for correction.
    if (o.kind != WordOutcome::Saved) {
        ShowInfo(o.message);
        if (o.kind == WordOutcome::Stale)
            close();
        else
            words->setFocus();
        return;
    }
    // These fields are overwritten on each save, so after continuous adds AddWord reports the last
    // word saved.
    SavedWord = o.word;
    SavedAutoid = o.autoid;
    IsOk = 1;
    // With continuous add checked, the dialog clears the box and stays open after a successful
    // save. IsOk is already set, so closing it later still counts as saved.
    if (adding && cb1->isChecked()) {
        words->clear();
        words->setFocus();
        return;
    }
    accept();
}

qint64 AddWord(const QString& callerName, const QString& kindName, const QString& typenum,
               EditKind mode, qint64 autoid, QString& word)
{
    // The dialog lives on the stack for the modal run only. Its results are copied out before it
    // is destroyed.
    TZ_WordBookAddfrm f(kindName, typenum, mode, autoid);
    f.CallFrom = callerName;
    ExecDialog(f);
    word = f.SavedWord;
    return f.SavedAutoid;
}

// ---------------------------------------------------------------- picker

TSel_Wordbookfrm::TSel_Wordbookfrm(const QString& kindName, const QString& typenum, QWidget* parent)
    : TBaseModSelfrm(parent), m_kind(kindName), m_typenum(typenum)
{
    setObjectName(QStringLiteral("TSel_Wordbookfrm"));
    ModKey = QStringLiteral("sel_wordbook");
    ModName = QStringLiteral("数据选择");
    setWindowTitle(kindName + QStringLiteral("选择"));
    resize(360, 400);
    categoryTree->hide();
    Btaddlb->hide();
    BtMore->hide();
    Findtype->hide();
    // The first label in the find group is renamed for the kind, for example "学历快速查询：", and every
    // other label is hidden.
    const QList<QLabel*> labels = findGroup->findChildren<QLabel*>();
    if (!labels.isEmpty())
        labels.first()->setText(kindName + QStringLiteral("快速查询："));
    for (qsizetype i = 1; i < labels.size(); ++i)
        labels.at(i)->hide();
    LoadGridCols(grid, QStringLiteral("sel"), QStringLiteral("sel_wordbook"), true, 0);
    // Each keystroke in the find box re-runs the query with the new text.
    connect(Findtj, &QLineEdit::textChanged, this, [this] { RunAction([this] { ListRows(); }); });
    // The first listing, with the find box empty, shows every word of the kind.
    ListRows();
    titleWordColumn(grid, kindName);
}

void TSel_Wordbookfrm::ListRows()
{
    const SqlWithBinds q = WordListSql(m_typenum, Findtj->text());
    ADOQuery1->Open(q.sql, q.binds);
}

void TSel_Wordbookfrm::onSelect()
{
    const int r = grid->CurrentRecord();
    // The dialog is accepted even with no current row. IsOk is set only when a row exists, so
    // SelectWord then returns an empty word.
    if (r >= 0 && !ADOQuery1->IsEmpty()) {
        Word = ADOQuery1->Value(r, QStringLiteral("Words")).toString().trimmed();
        IsOk = 1;
    }
    accept();
}

void TSel_Wordbookfrm::onAdd()
{
    // The same right as adding in the word-book window.
    CheckRight(kModKey, Right::Isadd);
    QString word;
    const qint64 id = AddWord(windowTitle(), m_kind, m_typenum, EditKind::Add, 0, word);
    // An id of 0 means the dialog saved nothing, so the list stays unchanged.
    if (!id)
        return;
    ListRows();
    SelectAutoid(grid, id);
}

void SelectWord(const QString& callerName, const QString& kindName, const QString& typenum,
                QString& word)
{
    // The word is cleared first, so a cancelled picker leaves it empty.
    word.clear();
    TSel_Wordbookfrm f(kindName, typenum);
    f.CallFrom = callerName;
    ExecDialog(f);
    if (f.IsOk)
        word = f.Word;
}
