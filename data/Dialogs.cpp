/*
 * Routes every operator prompt, message and wait window through one installed IOperatorUi, or
 * through a log-only one while none is installed. RunAction is the boundary for each user action:
 * it counts nesting per thread, closes that level's wait windows on every exit path, and turns
 * SilentAbort, database errors and other exceptions into a false result plus at most one message.
 */
#include "Dialogs.h"

#include "Dm.h"

#include <QDebug>

namespace {
// Set only by SetOperatorUi and not owned here; while it is null, ui() hands out the log-only
// fallback.
IOperatorUi* g_ui = nullptr;

// Used before the program installs its interface (command-line tools, early
// start-up): everything goes to the log and every question answers "no".
class LogOnlyUi final : public IOperatorUi
{
public:
    void ShowInfo(const QString& text) override { qWarning().noquote() << "提示信息:" << text; }
    int MsgBox(MsgButtons, MsgIcon, const QString& text, const QString& caption) override
    {
        qWarning().noquote() << caption << text;
        return 0;
    }
    int ShowMsgDlg(DlgIcon, DlgButtons, const QString& text, const QString& text2) override
    {
        qWarning().noquote() << text << text2;
        return 0;
    }
    void ShowWait(const QString&, WaitAnim) override {}
    void ShowError(const QString& text) override { qWarning().noquote() << text; }
    void Progress(const QString&, qint64, qint64) override {}
};

IOperatorUi& ui()
{
    static LogOnlyUi fallback;
    return g_ui ? *g_ui : fallback;
}
} // namespace

// An interface that does not override these file prompts answers as if the operator cancelled.
QString IOperatorUi::AskSaveFile(const QString&, const QString&, const QString&)
{
    return {};
}

QString IOperatorUi::AskOpenFile(const QString&, const QString&, const QString&)
{
    return {};
}

QString IOperatorUi::AskFolder(const QString&, const QString&)
{
    return {};
}

void IOperatorUi::OpenDocument(const QString&) {}

QString AskSaveFile(const QString& caption, const QString& suggested, const QString& filter)
{
    return ui().AskSaveFile(caption, suggested, filter);
}

QString AskOpenFile(const QString& caption, const QString& folder, const QString& filter)
{
    return ui().AskOpenFile(caption, folder, filter);
}

QString AskFolder(const QString& caption, const QString& folder)
{
    return ui().AskFolder(caption, folder);
}

void OpenDocument(const QString& path)
{
    ui().OpenDocument(path);
}

IOperatorUi* SetOperatorUi(IOperatorUi* ui)
{
    // The previous interface is returned so a caller, such as a test, can put it back afterwards.
    IOperatorUi* old = g_ui;
    g_ui = ui;
    return old;
}

IOperatorUi* OperatorUi()
{
    return &ui();
}

void ShowInfo(const QString& text)
{
    ui().ShowInfo(text);
}

int MsgBox(MsgButtons buttons, MsgIcon icon, const QString& text, const QString& caption)
{
    return ui().MsgBox(buttons, icon, text, caption);
}

int ShowMsgDlg(DlgIcon icon, DlgButtons buttons, const QString& text, const QString& text2)
{
    return ui().ShowMsgDlg(icon, buttons, text, text2);
}

void ShowWait(const QString& text, WaitAnim anim)
{
    ui().ShowWait(text, anim);
}

void ShowError(const QString& text)
{
    ui().ShowError(text);
}

void ShowProgress(const QString& text, qint64 done, qint64 total)
{
    ui().Progress(text, done, total);
}

void Refuse(const QString& text)
{
    ShowInfo(text);
    // The operator has already seen the text, so RunAction catches this and returns false without
    // showing another box.
    throw SilentAbort();
}

void IOperatorUi::EndWait(int) {}

namespace {
thread_local int g_actionDepth = 0;
} // namespace

int ActionDepth()
{
    return g_actionDepth;
}

bool RunAction(const std::function<void()>& action)
{
    // The wait windows an action showed close when it ends, however it ends:
    // a dialog's own event loop never runs the deferred deletion that would
    // otherwise remove them.
    struct Depth
    {
        // The level is the depth after incrementing. The outermost action gets 1 and a RunAction
        // nested inside it gets 2, so EndWait(2) closes only the nested action's windows.
        int level = ++g_actionDepth;
        ~Depth()
        {
            ui().EndWait(level);
            --g_actionDepth;
        }
    } depth;
    try {
        action();
        return true;
    } catch (const SilentAbort&) {
        return false;
    } catch (const DbError& e) {
        ReportDbError(e);
        return false;
    } catch (const std::exception& e) {
        // DbError is caught first because it derives from std::runtime_error; swapping the
        // handlers would send it to the generic error box.
        ShowError(QString::fromUtf8(e.what()));
        return false;
    } catch (...) {
        ShowError(QStringLiteral("未知错误"));
        return false;
    }
}

void ReportDbError(const DbError& e)
{
    qWarning().noquote() << "statement failed:" << e.error.text();
    // The operator sees only the statement text; the driver's message is written to the log.
    ShowInfo(e.sql);
}
