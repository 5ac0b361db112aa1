/*
 * Formats the progress and summary lines and draws the bar on a terminal. The bar redraws at most
 * every 200 ms unless the update is forced. terminalText shows control and format characters as
 * visible escapes.
 */
#include "batch/Progress.h"

#include <QStringList>
#include <unistd.h>

namespace pendrel::batch {

namespace {

QString clockText(double seconds) {
    // Time is rounded to whole seconds: 95 s shows as "1:35", and 3725.4 s as "1:02:05".
    const qint64 s = static_cast<qint64>(seconds + 0.5);
    if (s >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(s / 3600)
            .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString progressLine(const Counts& counts, qint64 total, double seconds, int width) {
    const qint64 done = counts.done();
    // With a total of zero the bar shows full.
    const double share = total > 0 ? double(done) / double(total) : 1.0;
    // For example, 120 done of 1000 with a width of 30 gives 3 "#" characters.
    const int filled = static_cast<int>(share * width);
    QString line = QLatin1Char('[') + QString(filled, QLatin1Char('#')) +
                   QString(width - filled, QLatin1Char('.')) + QLatin1Char(']');
    line += QStringLiteral(" %1/%2 %3%").arg(done).arg(total).arg(int(share * 100));
    // The rate and the time left appear only once time has passed and an item is done, so there is
    // never a division by zero.
    if (seconds > 0 && done > 0) {
        const double rate = double(done) / seconds;
        line += QStringLiteral("  %1 msg/s").arg(rate, 0, 'f', 1);
        line += QStringLiteral("  %1 left").arg(clockText(double(total - done) / rate));
    }
    return line;
}

QString terminalText(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate without its pair is treated as a character on its own.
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

ProgressBar::ProgressBar(std::FILE* stream, bool enabled)
    : stream_(stream), enabled_(enabled && ::isatty(::fileno(stream))) {}

void ProgressBar::update(const Counts& counts, qint64 total, double seconds, bool force) {
    if (!enabled_)
        return;
    const auto now = std::chrono::steady_clock::now();
    // The first update is always drawn. After that, the 200 ms wait applies unless force is set.
    if (!force && shown_ && now - last_ < std::chrono::milliseconds(200))
        return;
    last_ = now;
    shown_ = true;
    // "\r\033[K" goes back to the start of the line and erases it, so a shorter line leaves
    // nothing behind.
    std::fprintf(stream_, "\r\033[K%s", qPrintable(progressLine(counts, total, seconds)));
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
