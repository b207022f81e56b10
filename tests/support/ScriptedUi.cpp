/*
 * Records the operator-interface calls made by the code under test into `calls`, or into
 * `progress` for progress reports, and answers each question from preset state. MsgBox and
 * ShowMsgDlg take the next queued answer, while the file and folder questions return the matching
 * stored string. Construction installs the object through SetOperatorUi and keeps the interface
 * that call returned, so that destruction can put it back. texts and lastInfo read the recorded
 * calls back for a test's checks.
 */
#include "ScriptedUi.h"

#include <QDir>

ScriptedUi::ScriptedUi()
{
    m_prev = SetOperatorUi(this);
}

ScriptedUi::~ScriptedUi()
{
    SetOperatorUi(m_prev);
}

int ScriptedUi::next()
{
    // An empty queue answers 0: after answer(2), two questions get 2 and then 0.
    return answers.isEmpty() ? 0 : answers.takeFirst();
}

void ScriptedUi::ShowInfo(const QString& text)
{
    calls.append({QStringLiteral("info"), text});
}

int ScriptedUi::MsgBox(MsgButtons buttons, MsgIcon icon, const QString& text,
                       const QString& caption)
{
    // The buttons go into `a` and the icon into `icon`, with `b` left at 0, whereas msgdlg stores
    // its icon in `a` and its buttons in `b`.
    calls.append({QStringLiteral("msgbox"), text, caption, int(buttons), 0, int(icon)});
    return next();
}

int ScriptedUi::ShowMsgDlg(DlgIcon icon, DlgButtons buttons, const QString& text,
                           const QString& text2)
{
    calls.append({QStringLiteral("msgdlg"), text, text2, int(icon), int(buttons)});
    return next();
}

void ScriptedUi::ShowWait(const QString& text, WaitAnim anim)
{
    calls.append({QStringLiteral("wait"), text, QString(), int(anim)});
}

void ScriptedUi::ShowError(const QString& text)
{
    calls.append({QStringLiteral("error"), text});
}

void ScriptedUi::Progress(const QString& text, qint64 done, qint64 total)
{
    progress.append({text, done, total});
}

QString ScriptedUi::AskSaveFile(const QString& caption, const QString& suggested,
                                const QString& filter)
{
    // The filter is dropped: only the caption and the suggested name are recorded, as text and
    // text2.
    calls.append({QStringLiteral("savefile"), caption, suggested});
    return saveFileAnswer;
}

QString ScriptedUi::AskOpenFile(const QString& caption, const QString& folder,
                                const QString& filter)
{
    calls.append({QStringLiteral("openfile"), caption, folder});
    return openFileAnswer;
}

QString ScriptedUi::AskFolder(const QString& caption, const QString& folder)
{
    calls.append({QStringLiteral("folder"), caption, folder});
    return folderAnswer;
}

void ScriptedUi::OpenDocument(const QString& path)
{
    calls.append({QStringLiteral("open"), path});
}

QStringList ScriptedUi::texts(const QString& kind) const
{
    QStringList out;
    for (const Call& c : calls)
        if (c.kind == kind)
            out << c.text;
    return out;
}

QString ScriptedUi::lastInfo() const
{
    // The search runs from the newest call backwards, so the latest info or error wins.
    for (auto it = calls.crbegin(); it != calls.crend(); ++it)
        if (it->kind == QLatin1String("info") || it->kind == QLatin1String("error"))
            return it->text;
    return {};
}
