#pragma once

#include <QString>

// Where things live at run time. Every folder can be moved by an environment
// variable so that tests run in a temporary folder:
//   VELMORA_CONFIG_DIR  (LogStp.ini, Configs.qdb, registry record)
//   VELMORA_DATA_DIR    (master.db and the embedded account sets)
//   VELMORA_SHARE_DIR   (read-only files shipped with the program)
//   VELMORA_RUNTIME_DIR (single-instance lock, session files)
namespace Paths {
QString ConfigDir();
QString DataDir();
QString ShareDir();
QString RuntimeDir();
QString BackupDir(); // "Backup" beside the data folder
QString LogStpPath();
QString ConfigDbPath();        // the PC's Configs.qdb
QString FactoryConfigDbPath(); // the factory copy shipped with the program
// Makes sure a folder exists; returns false when it cannot be created.
bool EnsureDir(const QString& dir);
} // namespace Paths
