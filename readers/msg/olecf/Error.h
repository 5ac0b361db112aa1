#pragma once
// The error a libolecf call may fill in, owned and freed here.
#include "platform/Failure.h"

#include <QString>
#include <libolecf.h>

namespace pendrel::readers::olecf {

class Error {
public:
    Error() = default;
    ~Error();
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;

    // The place for the next call to fill in; an earlier error is dropped.
    libolecf_error_t** out();
    // The most specific of the messages libolecf gave, without the name of the
    // function that gave it.
    QString text() const;

private:
    libolecf_error_t* error_ = nullptr;
};

// A Failure whose description is what, followed by the library's reason when
// there is one: "what (reason)".
Failure failure(const QString& what, const Error& error);

} // namespace pendrel::readers::olecf
