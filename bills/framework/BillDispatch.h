#pragma once

#include <QString>
#include <functional>

// Opening any bill by its type code and number, without knowing its window.
// Each bill window registers its show function; a type whose window does
// not exist yet opens nothing.

// The show function of a bill window: caller name, bill number, open mode
// (1 normal, 2 view only).
using BillShowFn = std::function<void(const QString& caller, const QString& billnum, int mode)>;

void RegisterBillWindow(const QString& code, BillShowFn show);
// Whether a window of the type exists (codes compared exactly).
bool BillWindowExists(const QString& code);
// Opens the bill in the window of its type with the caller name "see".
// Without the type's right to run it, the bill opens view only.
void OpenBillByType(const QString& code, const QString& billnum, bool viewOnly);
