/*
 * The database side of the word book. Kinds come from Z_Wordsort, and words live in Z_Wordbook
 * with Typenum, Words, py (initials) and gd, keyed by Autoid. SaveWord and DeleteWord do their
 * checks and writes inside RunInTransaction. They report a refusal by throwing WordRefusal out of
 * the transaction body, and each catches it and turns it into its outcome, so a refusal never
 * leaves a partial write.
 */
#include "WordOps.h"

#include "SqlDialect.h"
#include "SysPub.h"
#include "Syspy.h"

#include <QSqlQuery>

namespace {

// WordRefusal is thrown and caught only within this file. It carries the outcome kind together
// with the message shown to the operator.
struct WordRefusal
{
    WordOutcome::Kind kind;
    QString message;
};

// This module name appears on every log row written here.
const QString kModule = QStringLiteral("数据字典");

} // namespace

QList<WordKindRow> WordKinds()
{
    QList<WordKindRow> out;
    // Kinds are sorted by items first, with typenum breaking ties.
    QSqlQuery q = RunQuery(MainDb(), QStringLiteral("SELECT typenum, typename FROM Z_Wordsort "
                                                    "ORDER BY items, typenum"));
    while (q.next())
        out.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed()});
    return out;
}

QString WordKindName(const QString& typenum)
{
    // When the kind is missing, the scalar is invalid and converts to an empty string.
    return ScalarOn(MainDb(), QStringLiteral("SELECT typename FROM Z_Wordsort WHERE typenum=?"),
                    {typenum.trimmed()})
        .toString()
        .trimmed();
}

SqlWithBinds WordListSql(const QString& typenum, const QString& find)
{
    SqlWithBinds r;
    r.sql = QStringLiteral("SELECT * FROM Z_Wordbook WHERE Typenum=?");
    r.binds << typenum.trimmed();
    const QString text = find.trimmed();
    if (!text.isEmpty()) {
        // The word and its initials are joined before matching, and COALESCE keeps a null py from
        // nulling the whole text. Because of the join, a match may span both parts: word "ab" with
        // py "cd" matches "bc". The comparison operator comes from the database dialect. The
        // ESCAPE clause makes the pattern built by LikeAnywhere read backslash as its escape
        // character.
        r.sql += QStringLiteral(" AND (COALESCE(Words,'') || COALESCE(py,'')) %1 ? ESCAPE '\\'")
                     .arg(Dialect::LikeCI(Dialect::Of(MainDb())));
        r.binds << LikeAnywhere(text);
    }
    // Ordering by Autoid lists words in the order their rows were inserted.
    r.sql += QStringLiteral(" ORDER BY Autoid");
    return r;
}

WordOutcome SaveWord(const QString& typenum, const QString& kindName, bool adding, qint64 autoid,
                     const QString& loadedWord, const QString& wordIn)
{
    // Both the word and the kind number are trimmed. An empty word is refused before any
    // transaction starts.
    const QString word = wordIn.trimmed();
    const QString kind = typenum.trimmed();
    if (word.isEmpty())
        return {WordOutcome::Empty, QStringLiteral("请输入%1再保存！").arg(kindName)};
    const QString stale = QStringLiteral("所选数据之前已被其他用户修改或删除，无法保存修改！\r\r"
                                         "请关闭窗体，并“刷新”数据后重新选择！");
    WordOutcome out;
    try {
        RunInTransaction(MainDb(), [&] {
            out = WordOutcome{};
            if (!adding) {
                // On an edit, the stored word is read again. A missing row, or a trimmed word
                // different from the one the dialog loaded, means someone else changed it, so the
                // save is refused as Stale.
                const QVariant now = ScalarOn(
                    MainDb(), QStringLiteral("SELECT Words FROM Z_Wordbook WHERE Autoid=?"),
                    {autoid});
                if (!now.isValid() || now.toString().trimmed() != loadedWord.trimmed())
                    throw WordRefusal{WordOutcome::Stale, stale};
            }
            // A word unchanged by the edit is not tested against itself.
            if ((adding || word != loadedWord.trimmed()) &&
                ScalarOn(MainDb(),
                         QStringLiteral("SELECT 1 FROM Z_Wordbook WHERE Typenum=? AND Words=? "
                                        "AND Autoid<>?"),
                         {kind, word, adding ? qint64(-1) : autoid})
                    .isValid())
                throw WordRefusal{WordOutcome::Taken,
                                  QStringLiteral("已包含同名数据，请重新录入！")};
            const QString py = GetPy(word, 2, 255);
            if (adding) {
                MustExec(MainDb(),
                         QStringLiteral("INSERT INTO Z_Wordbook (Typenum, Words, py, gd) "
                                        "VALUES (?, ?, ?, 0)"),
                         {kind, word, py});
                // The new Autoid is read back by kind and word. The duplicate test just above
                // leaves at most one such row.
                out.autoid = ScalarOn(MainDb(),
                                      QStringLiteral("SELECT Autoid FROM Z_Wordbook WHERE "
                                                     "Typenum=? AND Words=?"),
                                      {kind, word})
                                 .toLongLong();
                WriteLog(1, kModule, QStringLiteral("新增"),
                         QStringLiteral("新增：%1/%2").arg(kindName, word));
            } else {
                // The update must change exactly one row; otherwise it is treated as Stale.
                if (MustExec(MainDb(),
                             QStringLiteral("UPDATE Z_Wordbook SET Words=?, py=? WHERE Autoid=?"),
                             {word, py, autoid}) != 1)
                    throw WordRefusal{WordOutcome::Stale, stale};
                out.autoid = autoid;
                WriteLog(1, kModule, QStringLiteral("编辑"),
                         QStringLiteral("%1/%2").arg(kindName, word));
            }
            out.word = word;
        });
    } catch (const WordRefusal& r) {
        // A refusal returns only its kind and message, so autoid and word keep their defaults of 0
        // and empty.
        return {r.kind, r.message};
    }
    return out;
}

ActionOutcome DeleteWord(qint64 autoid, const QString& kindName)
{
    ActionOutcome out;
    try {
        RunInTransaction(MainDb(), [&] {
            // Reading gd together with the word lets one query both confirm that the row exists
            // and check whether it is built-in.
            QSqlQuery q = RunQuery(
                MainDb(), QStringLiteral("SELECT Words, gd FROM Z_Wordbook WHERE Autoid=?"),
                {autoid});
            if (!q.next())
                throw WordRefusal{WordOutcome::Stale,
                                  QStringLiteral("所选数据之前已被其他用户修改或删除！\r\r"
                                                 "并“刷新”数据后重新选择！")};
            // A nonzero gd marks a built-in word, and such a word is refused.
            if (q.value(1).toInt() != 0)
                throw WordRefusal{WordOutcome::Stale,
                                  QStringLiteral("此数据为内置固定数据，不能删除！")};
            const QString word = q.value(0).toString().trimmed();
            MustExec(MainDb(), QStringLiteral("DELETE FROM Z_Wordbook WHERE Autoid=?"), {autoid});
            WriteLog(1, kModule, QStringLiteral("删除"),
                     QStringLiteral("%1/%2").arg(kindName, word));
        });
        out.done = true;
    } catch (const WordRefusal& r) {
        // Only the message is kept here. The caller of DeleteWord learns of the refusal from done
        // being false.
        out.message = r.message;
    }
    return out;
}
