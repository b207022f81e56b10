/*
 * Free helpers for the master-data edit dialogs. ApplyAutoCode and WatchCodePrefix tie the 自动编码
 * tick box to the code box. CodeEditable decides whether a stored code may still change.
 * SaveFromDialog wraps SaveMaster with one retry after the operator accepts a same-name question,
 * then routes each refusal to the box it is about. It gets its outcome from SaveMaster, and the
 * caller keeps the saved Autoid from it.
 */
#include "MasterDialog.h"

#include "Dialogs.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>

void ApplyAutoCode(QLineEdit* code, const QCheckBox* zdnum, QWidget* name)
{
    if (zdnum->isChecked()) {
        code->setText(QStringLiteral("自动编码"));
        code->setEnabled(false);
        name->setFocus();
    } else {
        code->clear();
        code->setEnabled(true);
        code->setFocus();
    }
}

void WatchCodePrefix(QLineEdit* code, QCheckBox* zdnum, const QString& prefix)
{
    // For example, with prefix "KH", typing "kh" or "KHA" ticks the box, but "KH1" does not. A
    // hidden box is never ticked. With zdnum as the context object, the connection ends when the
    // box is destroyed.
    QObject::connect(code, &QLineEdit::textEdited, zdnum, [zdnum, prefix](const QString& t) {
        if (t.startsWith(prefix, Qt::CaseInsensitive) &&
            (t.size() <= prefix.size() || !t.at(prefix.size()).isDigit()) && !zdnum->isHidden())
            zdnum->setChecked(true);
    });
}

bool CodeEditable(const MasterKind& k, const QString& code)
{
    const QString c = code.trimmed();
    return !c.startsWith(k.prefix, Qt::CaseInsensitive) && !CodeInUse(k, c);
}

SaveOutcome SaveFromDialog(const MasterKind& k, SaveRequest& r, QWidget* code, QWidget* name,
                           QDialog* dialog)
{
    SaveOutcome o = SaveMaster(k, r);
    // When the operator answers No, the SameName outcome is returned as it came and no message box
    // is shown for it.
    if (o.kind == SaveOutcome::SameName) {
        if (MsgBox(MsgButtons::YesNo, MsgIcon::Question, o.message, QStringLiteral("提示信息")) !=
            1) {
            name->setFocus();
            return o;
        }
        r.sameNameAccepted = true;
        // The second SaveMaster call runs with sameNameAccepted set, and its outcome replaces the
        // first.
        o = SaveMaster(k, r);
    }
    switch (o.kind) {
    case SaveOutcome::NoCode:
    case SaveOutcome::CodeTaken:
        ShowInfo(o.message);
        // The code box may be null, and then nothing takes the focus. The name box is always
        // focused, with no null check.
        if (code)
            code->setFocus();
        break;
    case SaveOutcome::NoName:
    case SaveOutcome::SameName:
    case SaveOutcome::NameTaken:
        ShowInfo(o.message);
        name->setFocus();
        break;
    case SaveOutcome::Stale:
        ShowInfo(o.message);
        // A stale edit closes the dialog as rejected.
        dialog->reject();
        break;
    case SaveOutcome::Saved:
        break;
    }
    return o;
}
