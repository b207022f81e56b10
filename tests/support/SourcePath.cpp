#include "SourcePath.h"

#include <QCoreApplication>

// The tree's path is compiled into this unit alone: on the command line of
// every test that reads a file of the tree it would make their objects differ
// from one clone to the next, and the compiler cache could not share them.
QString SourcePath(const QString& relative)
{
    return QStringLiteral(VELMORA_SOURCE_ROOT "/") + relative;
}

QString BuiltProgram(const QString& name)
{
    return QCoreApplication::applicationDirPath() + u'/' + name;
}
