#pragma once

#include "Dialogs.h"

#include <QMessageBox>
#include <QPointer>
#include <memory>

class QProgressDialog;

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
    int MsgBox(int kind, const QString& icon, const QString& text, const QString& caption) override;
    int ShowMsgDlg(int iconKind, int buttonKind, const QString& text, const QString& text2) override;
    void ShowWait(const QString& text, int animKind) override;
    void ShowError(const QString& text) override;
    void Progress(const QString& text, qint64 done, qint64 total) override;
    QString AskSaveFile(const QString& caption, const QString& suggested,
                        const QString& filter) override;
    QString AskOpenFile(const QString& caption, const QString& folder,
                        const QString& filter) override;
    QString AskFolder(const QString& caption, const QString& folder) override;
    void OpenDocument(const QString& path) override;

private:
    QPointer<QProgressDialog> m_progress;
};
