#pragma once
// A window command that lets window events run while it works: whether it runs
// now, and whether its window, closing, asked it to stop. A window refuses a
// second start while it runs (the first would lose what the second undoes), and
// both marks clear however the run ends.
namespace pendrel::core {

class RunningCommand {
public:
    bool isRunning() const { return running_; }
    bool stopRequested() const { return stopRequested_; }
    // Asks the run going now to stop; does nothing when none runs.
    void stop() { stopRequested_ = running_; }

    // Marks one run for as long as it lives.
    class Run {
    public:
        explicit Run(RunningCommand& command) : command_(command) { command_.running_ = true; }
        ~Run() { command_.running_ = command_.stopRequested_ = false; }
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

    private:
        RunningCommand& command_;
    };

private:
    bool running_ = false;
    bool stopRequested_ = false;
};

} // namespace pendrel::core
