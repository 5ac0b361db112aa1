#pragma once
// What a run tells the person watching it: a bar on a terminal that redraws at
// most a few times a second (messages done of the total, the rate, the time
// left), and the closing summary line.
#include <QString>
#include <chrono>
#include <cstdio>

namespace pendrel::batch {

struct Counts {
    qint64 exported = 0;
    qint64 skipped = 0;
    qint64 failed = 0;
    qint64 done() const { return exported + skipped + failed; }
};

// "[#####.....]  120/1000  12%  31.4 msg/s  0:28 left"
QString progressLine(const Counts& counts, qint64 total, double seconds, int width = 30);

// "1000 exported, 0 skipped, 2 failed in 48.3 s"
QString summaryLine(const Counts& counts, double seconds);

// The text with what a terminal would obey instead of showing (control
// characters, escapes among them) and what would turn or hide the text around
// it (format characters, line and paragraph separators) written as visible
// escapes: \x1B, \u{202E}.
QString terminalText(const QString& text);

// Draws the bar on a terminal stream; silent when the stream is not one.
class ProgressBar {
public:
    ProgressBar(std::FILE* stream, bool enabled);
    void update(const Counts& counts, qint64 total, double seconds, bool force = false);
    // Clears the bar so that a line of text can be printed in its place.
    void clear();

private:
    std::FILE* stream_;
    bool enabled_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point last_{};
};

} // namespace pendrel::batch
