/*
 * Maps bill type codes to the functions that show their windows; opening a bill calls the
 * registered function, view-only when asked or when the operator lacks the run right.
 */
#include "BillDispatch.h"

#include "BillTypes.h"
#include "SysPub.h"

#include <QHash>

namespace {
QHash<QString, BillShowFn>& windows()
{
    static QHash<QString, BillShowFn> w;
    return w;
}
} // namespace

void RegisterBillWindow(const QString& code, BillShowFn show)
{
    windows().insert(code, std::move(show));
}

bool BillWindowExists(const QString& code)
{
    return windows().contains(code) && Engine::FindBillType(code) != nullptr;
}

void OpenBillByType(const QString& code, const QString& billnum, bool viewOnly)
{
    // Ledger-only codes, other cases and unknown codes open nothing.
    if (!BillWindowExists(code))
        return;
    const bool see = viewOnly || !HasRight(code, Right::IsRun);
    // The third argument is 2 to view the bill and 1 to run it.
    windows().value(code)(QStringLiteral("see"), billnum, see ? 2 : 1);
}
