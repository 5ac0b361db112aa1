#pragma once
// The signals that stop a run. The first SIGINT or SIGTERM asks the run to stop:
// it starts nothing new and finishes the PDFs being rendered. A second one ends
// the program at once, as the user then means. A run that has not answered the
// request within the grace period (busy reading or laying out one huge message)
// is ended then: its finished PDFs are whole, the rest is left for --resume.
// Either way the exit status is the one a shell expects of the signal, 128 + its
// number (130 for SIGINT, 143 for SIGTERM), never 0.
#include <atomic>
#include <chrono>

namespace pendrel::batch::stopsignals {

// Installs the handlers and the thread that watches the grace period; errorFd is
// where that thread says why it ends the program.
void install(std::chrono::milliseconds grace, int errorFd);

// Set by the first signal.
const std::atomic<bool>& requested();

// The run has seen the request and starts nothing new.
void answered();

// 0 while no signal came, otherwise 128 + the number of the first one.
int exitStatus();

} // namespace pendrel::batch::stopsignals
