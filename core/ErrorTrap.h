#pragma once
// The error trap of a procedure: it runs the procedure's numbered steps, and when
// one fails it reports the failure with the step's line number and goes on with
// the next step. A failed step has no effect; the trap stays armed.
//
//   ErrorTrap trap{ctx.errors, {"Form2", "PushButton3_Click", Closing::Screenshot}};
//   trap.step(100, [&] { ... });
//   if (trap.test(102, [&] { return ...; }))   // a failing test lets its guarded steps run
//       trap.step(104, [&] { ... });
//
// A failure inside a called procedure without a trap of its own ends that
// procedure and is reported here with the calling line, which is what an
// exception thrown through a step does.
#include "core/ErrorReport.h"

#include <exception>
#include <optional>

namespace pendrel::core {

class ErrorTrap {
public:
    // A trap that shows the error report.
    ErrorTrap(ErrorReport& report, ErrorLocation where)
        : report_(&report), where_(std::move(where)) {}
    // A silent trap: a failure is read and discarded, without a box.
    static ErrorTrap silent() { return ErrorTrap(); }

    template <class Step> void step(int line, Step&& body) {
        line_ = line;
        try {
            body();
        } catch (...) {
            handle(std::current_exception());
        }
    }

    // Evaluates a condition. When the evaluation itself fails, the failure is
    // handled and the answer is true: the steps it guards run next.
    template <class Condition> bool test(int line, Condition&& condition) {
        line_ = line;
        try {
            return static_cast<bool>(condition());
        } catch (...) {
            handle(std::current_exception());
            return true;
        }
    }

    int currentLine() const { return line_; }
    int failureCount() const { return failures_; }
    const QString& lastDescription() const { return lastDescription_; }

private:
    ErrorTrap() = default;
    void handle(std::exception_ptr failure);

    ErrorReport* report_ = nullptr;
    ErrorLocation where_;
    int line_ = 0;
    int failures_ = 0;
    QString lastDescription_;
};

// The description a failure carries, whatever was thrown.
QString describeFailure(std::exception_ptr failure);

} // namespace pendrel::core
