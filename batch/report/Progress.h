#pragma once
// What a run tells the person watching it: a bar on a terminal that redraws at
// most a few times a second (items done of the total, the rate, the time
// left), and the closing summary line.
#include <QString>
#include <chrono>
#include <cstdio>
#include <map>

namespace pendrel::batch {

// Every item of a run ends as exactly one of these.
struct Counts {
    qint64 exported = 0;
    qint64 skipped = 0; // already there (--resume)
    qint64 leftOut = 0;
    qint64 failed = 0;
    // The left-out items by why ("not mail", "given twice"), in name order.
    std::map<QString, qint64> leftOutWhy;
    qint64 done() const { return exported + skipped + leftOut + failed; }
};

// "[#####.....] 120/1000 12%  31.4 msg/s  0:28 left", within `columns` - 1
// characters: the bar shrinks first, then the rate and the time left go.
QString progressLine(const Counts& counts, qint64 total, double seconds, int columns = 80);

// "pendrel-export: 120/1000 12%  31.4 msg/s  0:28 left", the line of --progress.
QString tenthLine(const Counts& counts, qint64 total, double seconds);

// "996 exported, 0 already there, 12 left out (12 not mail), 2 failed in 48.3 s"
QString summaryLine(const Counts& counts, double seconds);

// The text with what a terminal would obey instead of showing (control
// characters, escapes among them) and what would turn or hide the text around
// it (format characters, line and paragraph separators) written as visible
// escapes: \x1B, \u{202E}.
QString terminalText(const QString& text);

// Draws the bar on a terminal stream, redrawn in place at the terminal's width;
// on a stream that is no terminal, silent, or with `tenths` a line each time
// another tenth of the run is done.
class ProgressBar {
public:
    ProgressBar(std::FILE* stream, bool enabled, bool tenths = false);
    void update(const Counts& counts, qint64 total, double seconds, bool force = false);
    // Clears the bar so that a line of text can be printed in its place.
    void clear();

private:
    int columns() const;

    std::FILE* stream_;
    bool terminal_;
    bool enabled_;
    bool tenths_;
    int lastTenth_ = 0;
    bool shown_ = false;
    std::chrono::steady_clock::time_point last_{};
};

} // namespace pendrel::batch
