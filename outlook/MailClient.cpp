/*
 * Probes the mail set-up: the registered default mail program, whether the Outlook object can be
 * created, and the leading number of a version text. The first two catch every exception; only the
 * version parse throws, on overflow.
 */
#include "outlook/MailClient.h"

#include "platform/Failure.h"
#include "platform/RegistryScriptShell.h"

#include <cfenv>
#include <cmath>

namespace pendrel::outlook {

QString GetDefaultMailClient(platform::Registry& registry) {
    QString client;
    try {
        platform::ScriptShell shell(registry);
        client = shell.RegRead(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Clients\\Mail\\"))
                     .toString();
    } catch (...) {
        // Any failure to build the shell or read the key counts as no known client.
        return {};
    }
    if (client == QStringLiteral("Microsoft Outlook"))
        return QStringLiteral("Outlook");
    if (client == QStringLiteral("Outlook Express"))
        return QStringLiteral("Express");
    // Any other registered name, or none, gives the empty string.
    return {};
}

bool IsOutlookAvailable(const ApplicationFactory& factory) {
    try {
        return createObject(factory, kOutlookProgId) != nullptr;
    } catch (...) {
        return false;
    }
}

qint16 majorVersion(const QString& version) {
    // Leading blanks, an optional sign, digits and at most one decimal point.
    qsizetype i = 0;
    while (i < version.size() && version[i].isSpace())
        ++i;
    QString number;
    if (i < version.size() && (version[i] == QLatin1Char('-') || version[i] == QLatin1Char('+')))
        number += version[i++];
    bool point = false;
    for (; i < version.size(); ++i) {
        const QChar c = version[i];
        if (c.isDigit())
            number += c;
        else if (c == QLatin1Char('.') && !point) {
            point = true;
            number += c;
        } else
            break;
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    const double rounded =
        ok ? std::nearbyint(value) : 0.0; // the default mode rounds halves to even
    // A value such as "40000" does not fit qint16 and is raised as run-time error 6.
    if (rounded > 32767 || rounded < -32768)
        throw Failure(QStringLiteral("Overflow"), 6);
    return static_cast<qint16>(rounded);
}

} // namespace pendrel::outlook
