#pragma once

#include <QString>

// Upper-case pinyin initials of a Chinese text, kept as a search code beside
// names. flags: bit 0 whole syllables instead of initials, bit 1 "?" for a
// character without a reading, bit 2 keep characters that are not letters or
// digits; negative flags give an empty text. Every caller uses flags 2 and
// length 255: 中国人A-1 gives ZGRA1.
QString GetPy(const QString& text, int flags = 2, int maxLength = 255);
