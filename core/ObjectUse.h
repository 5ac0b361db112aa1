#pragma once
// An object that a failed step left unset fails, when used, as an unset object
// variable does (error 91), instead of crashing: the caller's trap reports it and
// goes on.
#include "platform/Failure.h"

#include <memory>

namespace pendrel::core {

[[noreturn]] inline void objectNotSet() {
    throw Failure(QStringLiteral("Object variable or With block variable not set"), 91);
}

template <class T> T& use(const std::shared_ptr<T>& object) {
    if (!object)
        objectNotSet();
    return *object;
}

template <class T> T& use(T* object) {
    if (!object)
        objectNotSet();
    return *object;
}

} // namespace pendrel::core
