#include "batch/report/Progress.h"

#include <QStringList>
#include <algorithm>
#include <sys/ioctl.h>
#include <unistd.h>

namespace pendrel::batch {

namespace {

QString clockText(double seconds) {
    const qint64 s = static_cast<qint64>(seconds + 0.5);
    if (s >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(s / 3600)
            .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString progressLine(const Counts& counts, qint64 total, double seconds, int columns) {
    const qint64 done = counts.done();
    const double share = total > 0 ? double(done) / double(total) : 1.0;
    // What is said, most needed first; what does not fit the width goes,
    // least needed first, and the bar takes what room is left, at most 30.
    QStringList parts = {QStringLiteral("%1/%2 %3%").arg(done).arg(total).arg(int(share * 100))};
    if (seconds > 0 && done > 0) {
        const double rate = double(done) / seconds;
        parts << QStringLiteral("%1 msg/s").arg(rate, 0, 'f', 1)
              << QStringLiteral("%1 left").arg(clockText(double(total - done) / rate));
    }
    // The last column stays free: a terminal that wraps there would start a
    // new line with every redraw.
    const int room = columns - 1;
    QString text = parts.join(QStringLiteral("  "));
    while (text.size() > room && parts.size() > 1) {
        parts.removeAt(parts.size() == 3 ? 1 : parts.size() - 1);
        text = parts.join(QStringLiteral("  "));
    }
    const int barWidth = std::min(30, room - int(text.size()) - 3);
    if (barWidth < 5)
        return text.left(std::max(0, room));
    const int filled = static_cast<int>(share * barWidth);
    return QLatin1Char('[') + QString(filled, QLatin1Char('#')) +
           QString(barWidth - filled, QLatin1Char('.')) + QStringLiteral("] ") + text;
}

QString tenthLine(const Counts& counts, qint64 total, double seconds) {
    return QStringLiteral("pendrel-export: ") +
           progressLine(counts, total, seconds, 200).section(QStringLiteral("] "), 1);
}

QString terminalText(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const char32_t code =
            pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : char32_t(text[i].unicode());
        switch (QChar::category(code)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph: {
            const QString hex = QString::number(uint(code), 16).toUpper();
            shown += code < 0x100 ? QStringLiteral("\\x") + hex.rightJustified(2, QLatin1Char('0'))
                                  : QStringLiteral("\\u{") +
                                        hex.rightJustified(4, QLatin1Char('0')) + QLatin1Char('}');
            break;
        }
        default:
            shown += QStringView(text).mid(i, pair ? 2 : 1);
        }
        i += pair ? 1 : 0;
    }
    return shown;
}

QString summaryLine(const Counts& counts, double seconds) {
    QStringList why;
    for (const auto& [reason, count] : counts.leftOutWhy)
        why << QStringLiteral("%1 %2").arg(count).arg(reason);
    return QStringLiteral("%1 exported, %2 already there, %3 left out%4, %5 failed in %6 s")
        .arg(counts.exported)
        .arg(counts.skipped)
        .arg(counts.leftOut)
        .arg(why.isEmpty()
                 ? QString()
                 : QStringLiteral(" (") + why.join(QStringLiteral(", ")) + QLatin1Char(')'))
        .arg(counts.failed)
        .arg(seconds, 0, 'f', 1);
}

ProgressBar::ProgressBar(std::FILE* stream, bool enabled, bool tenths)
    : stream_(stream), terminal_(::isatty(::fileno(stream))), enabled_(enabled && terminal_),
      tenths_(enabled && tenths && !terminal_) {}

int ProgressBar::columns() const {
    winsize size{};
    if (::ioctl(::fileno(stream_), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

void ProgressBar::update(const Counts& counts, qint64 total, double seconds, bool force) {
    if (tenths_) {
        const int tenth = total > 0 ? int(counts.done() * 10 / total) : 10;
        if (tenth > lastTenth_) {
            lastTenth_ = tenth;
            std::fprintf(stream_, "%s\n", qPrintable(tenthLine(counts, total, seconds)));
            std::fflush(stream_);
        }
        return;
    }
    if (!enabled_)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && shown_ && now - last_ < std::chrono::milliseconds(200))
        return;
    last_ = now;
    shown_ = true;
    // The width is asked each time: the window may have been resized.
    std::fprintf(stream_, "\r\033[K%s",
                 qPrintable(progressLine(counts, total, seconds, columns())));
    std::fflush(stream_);
}

void ProgressBar::clear() {
    if (!enabled_ || !shown_)
        return;
    std::fprintf(stream_, "\r\033[K");
    std::fflush(stream_);
    shown_ = false;
}

} // namespace pendrel::batch
