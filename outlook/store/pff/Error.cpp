/*
 * Keeps the error slot that libpff calls fill in and turns the error into a short reason. Each
 * call is given error.out(), which frees any earlier error first, so one Error can serve several
 * calls in a row.
 */
#include "outlook/store/pff/Error.h"

#include <QStringList>
#include <vector>

namespace pendrel::outlook::pff {

Error::~Error() {
    libpff_error_free(&error_);
}

libpff_error_t** Error::out() {
    // Freeing here lets one Error be reused without leaking the error of an earlier call.
    libpff_error_free(&error_);
    return &error_;
}

QString Error::text() const {
    if (error_ == nullptr)
        return {};
    std::vector<char> buffer(4096, '\0');
    if (libpff_error_backtrace_sprint(error_, buffer.data(), buffer.size()) < 0)
        return {};
    // The backtrace lists the innermost cause first, one "function: message" a line.
    const QString backtrace = QString::fromUtf8(buffer.data());
    QString first = backtrace.section(u'\n', 0, 0).trimmed();
    const qsizetype colon = first.indexOf(QLatin1String(": "));
    // "libpff_file_open: unable to open file." becomes "unable to open file.". A message like "bad
    // value: 3" stays whole, because the part before the colon contains a space and so is not a
    // function name.
    if (colon > 0 && !first.left(colon).contains(u' '))
        first = first.mid(colon + 2);
    return first;
}

Failure failure(const QString& what, const Error& error, long number) {
    const QString reason = error.text();
    // For example, "The file could not be read" with the reason "unable to open file." gives "The
    // file could not be read (unable to open file.)".
    return Failure(reason.isEmpty() ? what : what + QStringLiteral(" (") + reason + u')', number);
}

} // namespace pendrel::outlook::pff
