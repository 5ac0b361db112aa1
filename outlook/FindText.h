#pragma once
// The one rule of Find: an item holds the text when its body, its sender's name,
// its sender's address or its received time as the "Date" column shows it
// holds the text, compared in upper case by the locale's rule. The main
// window's walk and the command line's --find choose by it alike.
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace pendrel::outlook {

struct FindFields {
    QString body;
    QString senderName;
    QString senderAddress;
    QDateTime received;
};

bool holdsFindText(const QString& wanted, const FindFields& item,
                   const QLocale& locale = QLocale());

} // namespace pendrel::outlook
