#pragma once

#include <QString>

// Upper-case pinyin initials of a Chinese text, kept as a search code beside
// names. flags: bit 0 whole syllables instead of initials, bit 1 "?" for a
// character without a reading, bit 2 keep characters that are not letters or
// digits; negative flags give an empty text. Every caller uses flags 2 and
// length 255: 中国人A-1 gives ZGRA1.
// Flag bit 3: the text is a person's name, so a leading surname reads as a
// surname (曾 Z, 单 S, 解 X, …).
inline constexpr int PyPersonName = 8;

QString GetPy(const QString& text, int flags = 2, int maxLength = 255);

// Whose name a record holds, for its initials.
enum class PyName {
    Thing,   // goods, places, accounts, words
    Person,  // an employee: always a person's name
    Partner, // a customer or supplier: a person's name when it looks like one
};
// The initials kept with a record's name (its "py" column), the same for
// every path that writes them: the dialogs, the import, a change of code,
// a rebuild of the initials.
QString RecordPy(PyName kind, const QString& name);
// Whether a partner's name reads as a person's: two to four Han characters
// that begin with a surname and end in no word of trade (店, 行, 记, …).
bool LooksLikePersonName(const QString& name);

// Lines of the built-in reading tables whose syllables do not match their
// word (or repeat a word); empty when the tables are sound.
QStringList PyTableFaults();
