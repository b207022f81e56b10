/*
 * Puts the operator's messages, questions, wait windows, progress and file choices on screen as Qt
 * dialogs. Every box is parented to the window the operator is in, which activeParent finds.
 * NewMessageBox builds each box so its text stays plain and its carriage returns become line
 * breaks. A wait window opened inside an action is kept with that action's depth: EndWait closes
 * those at or deeper than a given depth, and each box first closes all of them so none stays above
 * it. Progress keeps one dialog, made on its first call and removed by a call without a total.
 */
#include "QtOperatorUi.h"

#include "KeyRepeat.h"
#include "Oth_ShowMsg.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QUrl>

namespace {
// The window that raises a box: the one the operator works in. A box with
// a parent opens centred on it; without one it would open at the screen's
// corner where no window manager places it.
QWidget* activeParent()
{
    // Tried in order: a modal dialog already open, the active window, the window holding the
    // focus, then any visible main window; null when none is found.
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    if (QWidget* w = QApplication::activeWindow())
        return w;
    if (QWidget* f = QApplication::focusWidget())
        return f->window();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("QMainWindow"))
            return w;
    return nullptr;
}
} // namespace

QString LineBreaks(const QString& text)
{
    // Message texts mark a line break with a carriage return.
    QString t = text;
    // CRLF pairs go first, so "a\r\nb" gives one break, "a\nb", rather than two.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

std::unique_ptr<QMessageBox> NewMessageBox(QMessageBox::Icon icon, const QString& caption,
                                           const QString& text, QWidget* parent)
{
    KeyRepeat::Watch();
    auto box =
        std::make_unique<QMessageBox>(icon, caption, QString(), QMessageBox::NoButton, parent);
    // The format is set before the text, so a message that starts like markup is never
    // auto-detected as rich text.
    box->setTextFormat(Qt::PlainText);
    box->setText(LineBreaks(text));
    return box;
}

void QtOperatorUi::ShowInfo(const QString& text)
{
    closeWaits();
    const auto box =
        NewMessageBox(QMessageBox::Information, QStringLiteral("提示信息"), text, activeParent());
    box->addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box->exec();
}

int QtOperatorUi::MsgBox(MsgButtons buttons, MsgIcon icon, const QString& text,
                         const QString& caption)
{
    closeWaits();
    QMessageBox::Icon ic = QMessageBox::NoIcon;
    switch (icon) {
    case MsgIcon::None:
        break;
    case MsgIcon::Question:
        ic = QMessageBox::Question;
        QApplication::beep();
        break;
    case MsgIcon::Information:
        ic = QMessageBox::Information;
        break;
    case MsgIcon::Warning:
        ic = QMessageBox::Warning;
        break;
    case MsgIcon::Error:
        ic = QMessageBox::Critical;
        break;
    }
    // Boxes that wait for a choice beep as well.
    if (buttons == MsgButtons::OkCancel || buttons == MsgButtons::YesNo ||
        buttons == MsgButtons::YesNoCancel)
        QApplication::beep();
    const auto boxPtr = NewMessageBox(ic, caption, text, activeParent());
    QMessageBox& box = *boxPtr;
    // Each added button is paired with the number MsgBox returns for it: OK and Yes give 1, No
    // gives 2 in YesNoCancel, and Cancel gives 0; in AbortRetryIgnore, Abort gives 1, Retry 2 and
    // Ignore 0.
    QList<QPair<QAbstractButton*, int>> answers;
    auto add = [&](const QString& t, QMessageBox::ButtonRole role, int answer) {
        answers.append({box.addButton(t, role), answer});
    };
    switch (buttons) {
    case MsgButtons::Ok:
        add(QStringLiteral("确定"), QMessageBox::AcceptRole, 0);
        break;
    case MsgButtons::OkCancel:
        add(QStringLiteral("确定"), QMessageBox::AcceptRole, 1);
        add(QStringLiteral("取消"), QMessageBox::RejectRole, 0);
        break;
    case MsgButtons::YesNo:
        add(QStringLiteral("是(&Y)"), QMessageBox::YesRole, 1);
        add(QStringLiteral("否(&N)"), QMessageBox::NoRole, 0);
        break;
    case MsgButtons::YesNoCancel:
        add(QStringLiteral("是(&Y)"), QMessageBox::YesRole, 1);
        add(QStringLiteral("否(&N)"), QMessageBox::NoRole, 2);
        add(QStringLiteral("取消"), QMessageBox::RejectRole, 0);
        break;
    case MsgButtons::AbortRetryIgnore:
        add(QStringLiteral("中止(&A)"), QMessageBox::RejectRole, 1);
        add(QStringLiteral("重试(&R)"), QMessageBox::AcceptRole, 2);
        add(QStringLiteral("忽略(&I)"), QMessageBox::DestructiveRole, 0);
        break;
    }
    box.exec();
    // The clicked button is looked up among the pairs; when it is none of them, the answer is 0,
    // the same as Cancel.
    for (const auto& [button, answer] : answers)
        if (box.clickedButton() == button)
            return answer;
    return 0;
}

int QtOperatorUi::ShowMsgDlg(DlgIcon icon, DlgButtons buttons, const QString& text,
                             const QString& text2)
{
    closeWaits();
    QApplication::beep();
    TOth_showmsgfrm dlg(icon, buttons, text, text2, activeParent());
    dlg.exec();
    return dlg.answer();
}

void QtOperatorUi::ShowWait(const QString& text, WaitAnim anim)
{
    // Parented like a box, the wait window opens centred over the operator's window.
    auto* w = new TOth_waitfrm(text, anim, activeParent());
    // It must not become the active window, or the next box would be its child.
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    // Events other than input are handled now, so the window paints before the work that follows
    // holds up the loop; the operator's keys and clicks stay queued.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // A wait opened inside an action is kept with that action's depth, for EndWait to close.
    const int depth = ActionDepth();
    if (depth > 0)
        m_waits.append({w, depth});
    else
        w->deleteLater(); // outside any action: goes when control returns to the loop
}

void QtOperatorUi::EndWait(int depth)
{
    // Walks from the end, so removeAt never shifts an entry not yet visited. Entries below the
    // given depth belong to enclosing actions and stay. A window already closed and deleted leaves
    // a null QPointer, and its entry is simply dropped.
    for (qsizetype i = m_waits.size() - 1; i >= 0; --i) {
        if (m_waits[i].depth < depth)
            continue;
        if (QWidget* w = m_waits[i].window)
            w->close();
        m_waits.removeAt(i);
    }
}

void QtOperatorUi::closeWaits()
{
    // Depth 0 matches every entry, so all wait windows close.
    EndWait(0);
}

void QtOperatorUi::ShowError(const QString& text)
{
    closeWaits();
    const auto box =
        NewMessageBox(QMessageBox::Critical, QStringLiteral("错误"), text, activeParent());
    box->addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box->exec();
}

void QtOperatorUi::Progress(const QString& text, qint64 done, qint64 total)
{
    // A total of zero or less ends the progress: the dialog is deleted later, and the next call
    // with a total makes a new one.
    if (total <= 0) {
        if (m_progress)
            m_progress->deleteLater();
        m_progress = nullptr;
        return;
    }
    if (!m_progress) {
        // The range is fixed at 0 to 1000, and the empty cancel text gives no cancel button. The
        // dialog appears only when the work lasts over 300 ms, and it blocks the other windows
        // while shown.
        m_progress = new QProgressDialog(text, QString(), 0, 1000, activeParent());
        m_progress->setWindowTitle(QStringLiteral("稍后......"));
        m_progress->setMinimumDuration(300);
        m_progress->setWindowModality(Qt::ApplicationModal);
    }
    m_progress->setLabelText(text);
    // The 64-bit product keeps large counts from overflowing before the division: 250 of 1000
    // gives 250, and 3 of 4 gives 750.
    m_progress->setValue(int(done * 1000 / total));
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString QtOperatorUi::AskSaveFile(const QString& caption, const QString& suggested,
                                  const QString& filter)
{
    // Empty when the operator cancels.
    return QFileDialog::getSaveFileName(activeParent(), caption, suggested, filter);
}

QString QtOperatorUi::AskOpenFile(const QString& caption, const QString& folder,
                                  const QString& filter)
{
    return QFileDialog::getOpenFileName(activeParent(), caption, folder, filter);
}

QString QtOperatorUi::AskFolder(const QString& caption, const QString& folder)
{
    return QFileDialog::getExistingDirectory(activeParent(), caption, folder);
}

void QtOperatorUi::OpenDocument(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
