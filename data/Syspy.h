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

// Lines of the built-in reading tables whose syllables do not match their
// word (or repeat a word); empty when the tables are sound.
QStringList PyTableFaults();
