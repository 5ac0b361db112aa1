#pragma once
// How much of a message one printout lays out, and the text it prints as blocks
// the web engine lays out in time proportional to their length.
//
// The engine's cost grows with what it lays out: 1 MB of ordinary HTML took it
// 18 s and 1 GB, 1 MB of plain text 13 s and 1.5 GB, a subject of 1 MB 11 s. A
// printout stays within 20 s and 1 GB for any message by printing at most these
// many characters; past them the HTML prints as its text, and the text prints in
// part, up to a note that names how much is left out.
#include <QString>

namespace pendrel::printout {

struct TextLimits {
    // The cleaned HTML body, markup and all; past it the body prints as its text.
    qsizetype htmlCharacters = 600'000;
    // The text of a body; past it an HTML body prints as its text, and a body
    // printed as text prints in part. 300,000 characters of text are some 65 pages,
    // laid out by the engine in 5 s and 550 MB.
    qsizetype textCharacters = 300'000;
    // Each line of the header block (a subject, the recipients).
    qsizetype headerCharacters = 20'000;
};

struct PrintedText {
    QString html;
    // Characters of the text left out after the printed part; 0 when whole.
    qsizetype leftOut = 0;
    qsizetype total = 0;
};

// What printedText() is given.
enum class TextKind {
    Plain, // text as written, to be escaped
    Html,  // HTML text: escaped, character references allowed, counted as written
};

// Text as blocks that keep its blanks and line breaks. A line longer than 2,000
// characters goes on in a block of its own, and a block holds at most 100 lines:
// the engine lays out a line in a time that grows faster than its length (a line
// of 360,000 characters took it 48 s, the same characters in lines of 90 took 5 s).
// Past `limit` characters the text stops, never inside a character or a
// reference, and a note names how many are left out.
PrintedText printedText(const QString& text, qsizetype limit, TextKind kind);

} // namespace pendrel::printout
