#pragma once
// The error a libpff call may fill in, owned and freed here.
#include "outlook/Errors.h"
#include "platform/Failure.h"

#include <QString>
#include <libpff.h>

namespace pendrel::outlook::pff {

class Error {
public:
    Error() = default;
    ~Error();
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;

    // The place for the next call to fill in; an earlier error is dropped.
    libpff_error_t** out();
    bool isSet() const { return error_ != nullptr; }
    // The most specific of the messages libpff gave ("unable to read file header
    // data."), without the name of the function that gave it.
    QString text() const;

private:
    libpff_error_t* error_ = nullptr;
};

// A Failure whose description is what, followed by the library's reason when
// there is one: "what (reason)".
Failure failure(const QString& what, const Error& error, long number = errors::kFailed);

} // namespace pendrel::outlook::pff
