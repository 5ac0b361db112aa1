#include "app/SignalAwareClock.h"

#include "app/TerminationSignals.h"

#include <QCoreApplication>
#include <QThread>

namespace pendrel::app {

void SignalAwareClock::sleep(std::chrono::milliseconds duration) {
    // The signals' pipe belongs to the window thread's event loop: another thread
    // reading it would take a request to end from that loop.
    const QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) {
        system_.sleep(duration);
        return;
    }
    termination_.waitFor(duration);
}

} // namespace pendrel::app
