#pragma once
// SIGTERM (a logout, `kill`), SIGHUP (the terminal gone) and SIGINT (Ctrl+C) as
// window events: a signal handler may do almost nothing, so it only writes the
// signal's number into a pipe, and the event loop hears it from there and can
// end the program the way closing its windows does.
#include <QObject>
#include <chrono>

class QSocketNotifier;

namespace pendrel::app {

class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; at most one object may exist at a time.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Blocks the calling (window) thread until a termination signal comes or the
    // timeout has passed, without letting window events run; a signal that came
    // is handled (received() emitted) before it returns. True when one came. With
    // no pipe it only sleeps.
    bool waitFor(std::chrono::milliseconds timeout);

signals:
    void received(int signal);

private:
    void readPipe();

    int pipe_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace pendrel::app
