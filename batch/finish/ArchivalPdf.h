#pragma once
// What --pdfa adds so that a message's PDF is kept as an archive keeps a
// document (PDF/A-3, level B): the colour space every page is meant in, with
// its profile inside the file; every embedded file listed among the document's
// associated files with what it is to the document, its type and its date; and
// every annotation printed as it shows. The XMP side (the identification and
// the description of our own properties) is written with the metadata.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

class QPDF;

namespace pendrel::batch {

// Where Debian keeps the sRGB profile (icc-profiles-free).
inline constexpr const char* kSrgbProfilePath = "/usr/share/color/icc/sRGB.icc";
// The font every reader draws Helvetica's widths with, embedded in the stamps
// (fonts-liberation2).
inline constexpr const char* kStampFontPath =
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

struct ArchivalProfile {
    // The ICC profile of sRGB, as read from its file.
    QByteArray srgbProfile;
    // The font program the page stamps are drawn with (see PageStamps.h).
    QByteArray stampFont;
};

// The profile and the stamps' font read from their files; *reason says why
// not when it returns none (a file missing, no ICC profile of an RGB colour
// space, no TrueType font).
std::optional<ArchivalProfile> readArchivalProfile(const QString& profilePath,
                                                   const QString& fontPath, QString* reason);

// Adds the output intent and, for every embedded file, its place in the
// catalog's associated files (an original keeps its relationship, any other
// file is data), a type (application/octet-stream when it has none) and the
// date filesDate as its modification date when it is valid. Raises what the
// PDF library raises.
void makeArchival(QPDF& pdf, const ArchivalProfile& profile, const QDateTime& filesDate);

// What keeps a finished PDF from being archival that --pdfa cannot mend: the
// fonts its pages use without carrying them (pages appended from an attached
// PDF may), by name. None when there is nothing, or when the PDF cannot be
// read (its writer would have failed first).
QStringList fontsNotEmbedded(const QByteArray& pdf);

} // namespace pendrel::batch
