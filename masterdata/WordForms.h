#pragma once

// The word book: the window "数据字典", the word dialog "字典数据添加" and the
// picker "数据选择" that the "..." buttons beside text fields open.

#include "BaseMdizl.h"
#include "BaseModSel.h"
#include "BaseModzlAdd.h"

#include <QPointer>

class QLabel;
class QLineEdit;

class TZ_Wordbookfrm;
// Opens the word-book window once (brings an open one to the front).
TZ_Wordbookfrm* OpenWordbook(const QString& callerName = {});

// Adds words to a kind ("Add", with "连续新增" any number) or changes the
// word `autoid` ("Edit"). `word` is the word of the last save, empty when
// none; the result is that word's Autoid (0 when none was saved).
qint64 AddWord(const QString& callerName, const QString& kindName, const QString& typenum,
               EditKind mode, qint64 autoid, QString& word);

// The picker of one kind: the chosen word, trimmed, or empty.
void SelectWord(const QString& callerName, const QString& kindName, const QString& typenum,
                QString& word);

class TZ_Wordbookfrm : public TbaseMdizlfrm
{
    Q_OBJECT
public:
    explicit TZ_Wordbookfrm(QWidget* parent = nullptr);
    // Lists the words of the selected kind.
    void ListWords();
    QString Typenum, Kind; // the selected kind

protected:
    void onAdd() override;
    void onEdit() override;
    void onDelete() override;
    void onRefresh() override { ListWords(); }
};

class TZ_WordBookAddfrm : public TBaseModZlAddfrm
{
    Q_OBJECT
public:
    TZ_WordBookAddfrm(const QString& kindName, const QString& typenum, EditKind mode, qint64 autoid,
                      QWidget* parent = nullptr);
    QLabel* wordsLabel;
    QLineEdit* words; // "words"
    QString SavedWord;
    qint64 SavedAutoid = 0;

protected:
    void onSave() override;

private:
    QString m_kind, m_typenum, m_loaded;
    EditKind m_mode;
    qint64 m_autoid;
};

class TSel_Wordbookfrm : public TBaseModSelfrm
{
    Q_OBJECT
public:
    TSel_Wordbookfrm(const QString& kindName, const QString& typenum, QWidget* parent = nullptr);
    QString Word;
    void ListRows();

protected:
    void onSelect() override;
    void onAdd() override;

private:
    QString m_kind, m_typenum;
};
