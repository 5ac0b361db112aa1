#pragma once
// Characters of a page that no font can draw. The web engine prints such a
// character as empty space, with no sign that text is missing; the printout puts
// a mark in its place and counts it by script, so that the page shows the gap and
// the record of the print names it.
#include <QString>
#include <QStringList>
#include <functional>

namespace pendrel::printout {

// What the page prints in place of a character no font draws. Every font set the
// programs print with has it (Liberation and DejaVu both do).
inline constexpr char16_t kNoFontMark = u'\u25A1'; // WHITE SQUARE

// How every such note ends, for whoever must tell them from other notes.
inline constexpr char kNoFontNoteEnd[] = ": no font";

struct MarkedText {
    QString html;
    // One note per script, in the order of the scripts' names:
    // "12 characters in Han script printed as □: no font".
    QStringList notes;
};

// `html` with every character of its text that `canDraw` refuses replaced by
// kNoFontMark: the text between tags, character references included. What the
// page does not print as text (tags and their attributes, comments, <style>,
// <script> and <title>) is left as it is, and so are the characters no font needs
// to draw: spaces, controls, format marks and variation selectors.
MarkedText markUndrawable(const QString& html, const std::function<bool(char32_t)>& canDraw);

} // namespace pendrel::printout
