#pragma once

#include "Dialogs.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <memory>

class QProgressDialog;
class QWidget;

// A message text as shown on screen: carriage returns become line breaks.
QString LineBreaks(const QString& text);

// A message box showing `text` as plain text: names and other data in a
// message never turn into markup.
std::unique_ptr<QMessageBox> NewMessageBox(QMessageBox::Icon icon, const QString& caption,
                                           const QString& text, QWidget* parent);

// The operator interface of the running program: real Qt dialogs.
class QtOperatorUi final : public IOperatorUi
{
public:
    void ShowInfo(const QString& text) override;
    int MsgBox(MsgButtons buttons, MsgIcon icon, const QString& text,
               const QString& caption) override;
    int ShowMsgDlg(DlgIcon icon, DlgButtons buttons, const QString& text,
                   const QString& text2) override;
    void ShowWait(const QString& text, WaitAnim anim) override;
    void EndWait(int depth) override;
    void ShowError(const QString& text) override;
    void Progress(const QString& text, qint64 done, qint64 total) override;
    QString AskSaveFile(const QString& caption, const QString& suggested,
                        const QString& filter) override;
    QString AskOpenFile(const QString& caption, const QString& folder,
                        const QString& filter) override;
    QString AskFolder(const QString& caption, const QString& folder) override;
    void OpenDocument(const QString& path) override;

private:
    // A box or a file dialog means the work has stopped to ask or tell the
    // operator: the wait windows go first, so none stays on top of it.
    void closeWaits();
    QPointer<QProgressDialog> m_progress;
    struct Wait
    {
        QPointer<QWidget> window;
        int depth = 0;
    };
    QList<Wait> m_waits;
};
