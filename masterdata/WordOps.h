#pragma once

// The work of the word book, without widgets: its kinds, the listing of one
// kind, saving and deleting a word with the refusals.

#include "MasterOps.h"

#include <QList>
#include <QString>

struct WordKindRow
{
    QString typenum;
    QString name;
};

// The kinds in their display order.
QList<WordKindRow> WordKinds();
// A kind's name by its number, empty when there is none.
QString WordKindName(const QString& typenum);

// The words of a kind in the order they were added; with `find`, only those
// whose word or initials hold it (the operator's % and _ match themselves).
SqlWithBinds WordListSql(const QString& typenum, const QString& find = {});

struct WordOutcome
{
    enum Kind { Saved, Empty, Taken, Stale };
    Kind kind = Saved;
    QString message; // the refusal when not saved
    qint64 autoid = 0;
    QString word; // the word as stored
};

// Adds a word to a kind or changes one (`autoid`, as the dialog loaded it:
// `loadedWord`), with its initials and its log row, in one transaction.
// `kindName` is the kind's caption in the messages and the log.
WordOutcome SaveWord(const QString& typenum, const QString& kindName, bool adding, qint64 autoid,
                     const QString& loadedWord, const QString& word);

// Deletes a word with its log row; a built-in word is refused.
ActionOutcome DeleteWord(qint64 autoid, const QString& kindName);
