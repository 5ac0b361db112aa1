#pragma once
// A failed operation, carrying the description that the error report shows.
//
// Operations of the platform stand-ins and of the program's own procedures raise
// this where the original interfaces raise a run-time error; an error trap catches
// it, reports the description and goes on with the next step.
#include <QByteArray>
#include <QString>
#include <exception>

namespace pendrel {

class Failure : public std::exception {
public:
    explicit Failure(QString description, long number = 0)
        : description_(std::move(description)), number_(number), utf8_(description_.toUtf8()) {}

    const QString& description() const { return description_; }
    // The error number where one is known (0 otherwise).
    long number() const { return number_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString description_;
    long number_;
    QByteArray utf8_;
};

} // namespace pendrel
