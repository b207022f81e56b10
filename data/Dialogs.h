#pragma once

#include <QString>
#include <exception>
#include <functional>

// Ends the whole user action without a further message. Thrown by a failed
// check after it has told the operator why; caught by RunAction, the one
// boundary every menu command, button and key handler goes through.
struct SilentAbort : std::exception
{
    const char* what() const noexcept override { return "SilentAbort"; }
};

// Buttons of a system message box (MsgBox). The answer is 1 for OK, Yes or
// Abort, 2 for No or Retry, 0 for Cancel, Ignore or a closed box.
enum class MsgButtons { Ok = 1, OkCancel = 2, YesNo = 3, YesNoCancel = 4, AbortRetryIgnore = 5 };
// Icon of a system message box; a question beeps once more.
enum class MsgIcon { None, Question, Information, Warning, Error };
// Icon and buttons of the program's own question dialog (ShowMsgDlg). The
// answer is 1 for OK or Yes, 2 for No, 0 for Cancel or a closed dialog.
enum class DlgIcon { None = 0, Question = 1, Warning = 2, Error = 3 };
// YesNoDefaultNo: a question whose safe answer is No; 1 for Yes, else 0.
enum class DlgButtons { Ok = 1, OkCancel = 2, YesNoCancel = 3, YesNoDefaultNo = 4 };
// Animation of the wait window: the book for some queries, the busy one for
// most long operations.
enum class WaitAnim { None = 0, Book = 1, Busy = 2 };

// How the operator is asked and told. The program installs one that shows
// real dialogs; tests install one that records the calls and answers from a
// script, so that no test ever waits on a modal dialog.
class IOperatorUi
{
public:
    virtual ~IOperatorUi() = default;
    // Information box titled "提示信息", one OK button.
    virtual void ShowInfo(const QString& text) = 0;
    // System message box titled `caption`.
    virtual int MsgBox(MsgButtons buttons, MsgIcon icon, const QString& text,
                       const QString& caption) = 0;
    // The program's own question dialog "提示信息".
    virtual int ShowMsgDlg(DlgIcon icon, DlgButtons buttons, const QString& text,
                           const QString& text2) = 0;
    // Wait window shown while a long synchronous operation runs; it goes away
    // when the user action that showed it ends (see EndWait).
    virtual void ShowWait(const QString& text, WaitAnim anim) = 0;
    // Closes the wait windows shown at action depth `depth` or deeper
    // (ActionDepth()). RunAction calls it as each action ends.
    virtual void EndWait(int depth);
    // The standard error box for an unexpected failure.
    virtual void ShowError(const QString& text) = 0;
    // Progress of a long operation (0..total); total 0 ends it.
    virtual void Progress(const QString& text, qint64 done, qint64 total) = 0;
    // Asks where to save a file; empty when the operator cancels.
    virtual QString AskSaveFile(const QString& caption, const QString& suggested,
                                const QString& filter);
    // Asks for an existing file to open; empty when the operator cancels.
    virtual QString AskOpenFile(const QString& caption, const QString& folder,
                                const QString& filter);
    // Asks for a folder; empty when the operator cancels.
    virtual QString AskFolder(const QString& caption, const QString& folder);
    // Opens a document with the desktop's default program.
    virtual void OpenDocument(const QString& path);
};

// Installs the operator interface (not owned); returns the previous one.
IOperatorUi* SetOperatorUi(IOperatorUi* ui);
IOperatorUi* OperatorUi();

void ShowInfo(const QString& text);
int MsgBox(MsgButtons buttons, MsgIcon icon, const QString& text, const QString& caption);
int ShowMsgDlg(DlgIcon icon, DlgButtons buttons, const QString& text, const QString& text2 = {});
void ShowWait(const QString& text, WaitAnim anim = WaitAnim::Busy);
void ShowError(const QString& text);
void ShowProgress(const QString& text, qint64 done, qint64 total);
QString AskSaveFile(const QString& caption, const QString& suggested, const QString& filter);
QString AskOpenFile(const QString& caption, const QString& folder, const QString& filter);
QString AskFolder(const QString& caption, const QString& folder);
void OpenDocument(const QString& path);

// Shows the text and ends the action.
[[noreturn]] void Refuse(const QString& text);

class DbError;
// Tells the operator that a statement failed: the information box with the
// statement's text (the driver's message goes to the log).
void ReportDbError(const DbError& e);

// Runs one user action. A SilentAbort ends it quietly; any other exception
// ends it with the standard error box. Returns false when the action ended
// early. Nothing escapes into Qt's event loop.
bool RunAction(const std::function<void()>& action);
// How many RunAction calls are running on this thread (0 outside any action).
int ActionDepth();
