#pragma once
// A failed comparison of Qt text prints the text, not the bytes of the object:
// googletest finds these through the argument's namespace. Every test program
// includes this header first (see tests/CMakeLists.txt), so it names Qt's
// classes without including Qt: a file that includes GMime must see glib's
// headers before Qt's keywords.
#include <iosfwd>

class QString;
class QByteArray;

void PrintTo(const QString& text, std::ostream* out);
// Bytes as C would write them: printable ASCII as it is, the rest escaped.
void PrintTo(const QByteArray& bytes, std::ostream* out);
