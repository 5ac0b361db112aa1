/*
 * Turns whatever a failed step threw into a description, counts the failure and, unless the trap
 * is silent, shows the description with the step's line.
 */
#include "core/ErrorTrap.h"

#include "platform/Failure.h"

#include <new>

namespace pendrel::core {

QString describeFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Failure& f) {
        return f.description();
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void ErrorTrap::handle(std::exception_ptr failure) {
    ++failures_;
    lastDescription_ = describeFailure(failure);
    if (report_)
        report_->show(lastDescription_, where_, line_);
}

} // namespace pendrel::core
