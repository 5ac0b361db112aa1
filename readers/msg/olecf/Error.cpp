/*
 * Wraps one libolecf error pointer. It frees the error before each reuse and on destruction, and
 * turns the library's backtrace into a short reason that failure() appends to a message.
 */
#include "readers/msg/olecf/Error.h"

#include <vector>

namespace pendrel::readers::olecf {

Error::~Error() {
    libolecf_error_free(&error_);
}

libolecf_error_t** Error::out() {
    // Freeing first means one Error can serve several calls in turn, holding only the latest
    // error.
    libolecf_error_free(&error_);
    return &error_;
}

QString Error::text() const {
    if (error_ == nullptr)
        return {};
    std::vector<char> buffer(4096, '\0');
    if (libolecf_error_backtrace_sprint(error_, buffer.data(), buffer.size()) < 0)
        return {};
    // The backtrace lists the innermost cause first, one "function: message" a line.
    QString first = QString::fromUtf8(buffer.data()).section(u'\n', 0, 0).trimmed();
    const qsizetype colon = first.indexOf(QLatin1String(": "));
    // Strips the prefix only when the text before ": " has no space, as a function name would;
    // "libolecf_file_open: unable to open" becomes "unable to open".
    if (colon > 0 && !first.left(colon).contains(u' '))
        first = first.mid(colon + 2);
    return first;
}

Failure failure(const QString& what, const Error& error) {
    const QString reason = error.text();
    return Failure(reason.isEmpty() ? what : what + QStringLiteral(" (") + reason + u')');
}

} // namespace pendrel::readers::olecf
