#pragma once
// Judges a cleaned message as the browser will read it: the text is parsed again
// as the body of a page, and nothing may be found in it that runs, navigates,
// refreshes or fetches from outside the message. Independent of the cleaner's own
// rules, so that the fuzz target and the tests catch a cleaner that lets something
// through.
#include <QString>

namespace pendrel::fuzz {

// "" when the cleaned HTML is safe; otherwise what was found.
QString unsafeContent(const QString& cleanedHtml);

} // namespace pendrel::fuzz
