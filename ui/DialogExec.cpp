/*
 * Runs modal dialogs through one process-wide runner that a test may replace; with no runner
 * installed, dialogs fall back to exec().
 */
#include "DialogExec.h"

#include <QDialog>

namespace {
DialogRunner& runner()
{
    static DialogRunner r;
    return r;
}
} // namespace

int ExecDialog(QDialog& dialog)
{
    if (runner())
        return runner()(dialog);
    return dialog.exec();
}

DialogRunner SetDialogRunner(DialogRunner r)
{
    DialogRunner old = std::move(runner());
    runner() = std::move(r);
    return old;
}
