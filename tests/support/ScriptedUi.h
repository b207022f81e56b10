#pragma once

#include "Dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

// Test double of the operator interface: records every call and answers
// questions from a queue (0 when the queue is empty). Installs itself on
// construction and restores the previous interface when destroyed.
class ScriptedUi final : public IOperatorUi
{
public:
    struct Call
    {
        QString kind; // "info", "msgbox", "msgdlg", "wait", "error", "savefile", "openfile",
                      // "folder", "open"
        QString text;
        QString text2; // caption (msgbox) or second text (msgdlg)
        // Enumerators' values: msgbox buttons; msgdlg icon and buttons; wait animation.
        int a = 0, b = 0;
        int icon = 0; // msgbox icon (MsgIcon's value)
    };

    ScriptedUi();
    ~ScriptedUi() override;

    void ShowInfo(const QString& text) override;
    int MsgBox(MsgButtons buttons, MsgIcon icon, const QString& text,
               const QString& caption) override;
    int ShowMsgDlg(DlgIcon icon, DlgButtons buttons, const QString& text,
                   const QString& text2) override;
    void ShowWait(const QString& text, WaitAnim anim) override;
    void ShowError(const QString& text) override;
    void Progress(const QString& text, qint64 done, qint64 total) override;
    QString AskSaveFile(const QString& caption, const QString& suggested,
                        const QString& filter) override;
    QString AskOpenFile(const QString& caption, const QString& folder,
                        const QString& filter) override;
    QString AskFolder(const QString& caption, const QString& folder) override;
    // Recorded as "open"; nothing is started.
    void OpenDocument(const QString& path) override;

    // Queue answers for the next questions (MsgBox and ShowMsgDlg).
    void answer(int a) { answers.append(a); }
    // Texts of the calls of one kind, in order.
    QStringList texts(const QString& kind = QStringLiteral("info")) const;
    // The last text shown by ShowInfo/ShowError, empty when none.
    QString lastInfo() const;
    void clear()
    {
        calls.clear();
        progress.clear();
    }

    QList<Call> calls;
    // Progress reports, kept apart from the calls: long work reports many.
    struct ProgressStep
    {
        QString text;
        qint64 done = 0, total = 0;
    };
    QList<ProgressStep> progress;
    QList<int> answers;
    // What the file and folder questions answer (empty: cancelled).
    QString saveFileAnswer;
    QString openFileAnswer;
    QString folderAnswer;

private:
    int next();
    IOperatorUi* m_prev = nullptr;
};
