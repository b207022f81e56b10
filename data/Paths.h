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
// Makes sure a folder exists; returns false when it cannot be created. The
// folders it makes are the owner's only (0700): they hold the books.
bool EnsureDir(const QString& dir);
// Creates an empty file that only its owner may read and write (0600), so
// that whatever is written into it later is never readable by others. False
// when the file exists already or cannot be made, with the system's reason
// in `error`.
bool CreatePrivateFile(const QString& path, QString* error = nullptr);
// Gives an existing file owner-only read and write (0600).
bool MakePrivate(const QString& path);

// The longest name of a file that the file systems take, in bytes.
constexpr qsizetype NameMax = 255;
// `front` followed by `tail` as a file name of at most `maxBytes` bytes in
// UTF-8: where the whole is longer, `front` loses whole characters from its
// end; `tail` (a date, an extension) stays as it is. A slash in `front`
// becomes "_".
QString FitFileName(const QString& front, const QString& tail, qsizetype maxBytes = NameMax);
// The program's own words for a file that could not be written, followed
// by the system's reason when there is one.
QString FileWriteErrorText(const QString& reason);
} // namespace Paths
