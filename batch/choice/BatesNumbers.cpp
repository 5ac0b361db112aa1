#include "batch/choice/BatesNumbers.h"

#include <QStringList>

namespace pendrel::batch {

namespace {
constexpr qsizetype kMaxPrefix = 40;
constexpr int kMaxDigits = 15;
constexpr qint64 kMaxStart = 999'999'999'999'999;
} // namespace

QString BatesNumbering::label(qint64 offset) const {
    return prefix + QStringLiteral("%1").arg(start + offset, digits, 10, QLatin1Char('0'));
}

qint64 BatesNumbering::last() const {
    qint64 widest = 9;
    for (int i = 1; i < digits; ++i)
        widest = widest * 10 + 9;
    return widest;
}

bool BatesNumbering::fits(qint64 offset) const {
    return offset >= 0 && offset <= last() - start;
}

ParsedBates parseBates(const QString& value) {
    ParsedBates parsed;
    const QStringList parts = value.split(QLatin1Char(':'));
    const auto refuse = [&](const QString& why) {
        parsed.error = QStringLiteral("--bates takes PREFIX[:START[:DIGITS]], ") + why;
        return parsed;
    };
    if (parts.size() > 3)
        return refuse(QStringLiteral("not \"%1\"").arg(value));
    BatesNumbering numbering;
    numbering.prefix = parts[0];
    if (numbering.prefix.size() > kMaxPrefix)
        return refuse(QStringLiteral("with a prefix of at most %1 characters").arg(kMaxPrefix));
    for (const QChar c : numbering.prefix) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return refuse(QStringLiteral("with a prefix of printable ASCII characters"));
    }
    if (parts.size() > 1) {
        bool number = false;
        numbering.start = parts[1].toLongLong(&number);
        if (!number || numbering.start < 0 || numbering.start > kMaxStart)
            return refuse(QStringLiteral("START a whole number from 0, not \"%1\"").arg(parts[1]));
    }
    if (parts.size() > 2) {
        bool number = false;
        numbering.digits = parts[2].toInt(&number);
        if (!number || numbering.digits < 1 || numbering.digits > kMaxDigits)
            return refuse(
                QStringLiteral("DIGITS from 1 to %1, not \"%2\"").arg(kMaxDigits).arg(parts[2]));
    }
    // Known before anything is read: the very first page would not fit.
    if (numbering.start > numbering.last())
        return refuse(QStringLiteral("with a START of at most DIGITS digits: %1 has more than %2")
                          .arg(numbering.start)
                          .arg(numbering.digits));
    parsed.numbering = numbering;
    return parsed;
}

} // namespace pendrel::batch
