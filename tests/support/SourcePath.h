#pragma once

#include <QString>

// A file of the source tree the tests and benchmarks read (sample workbooks,
// report cases, help pages), by its path below the tree's root.
QString SourcePath(const QString& relative);

// A program built beside the running test, in the same folder.
QString BuiltProgram(const QString& name);
