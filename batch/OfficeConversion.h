#pragma once
// Office documents (Word, Excel, PowerPoint, OpenDocument, RTF) turned into PDF
// by LibreOffice run headless, a few documents at a time, each in a temporary
// folder with a profile of its own: two conversions never share a profile, and
// the user's own is never touched. A conversion runs while the render pool
// renders, and is polled rather than waited for.
#include "platform/ProcessStart.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QTemporaryDir;

namespace pendrel::batch {

class OfficeConversion {
public:
    // What a conversion gives back: the PDF, or the reason there is none.
    using Done = std::function<void(const QByteArray& pdf, const QString& failure)>;

    // program: the converter's path (soffice). atOnce: how many run at the same
    // time, each with its own folder and profile.
    OfficeConversion(platform::ProcessStarter& starter, QString program,
                     std::chrono::milliseconds limit = std::chrono::seconds(120), int atOnce = 1);
    // Ends the conversions still running; their `done` never runs.
    ~OfficeConversion();
    OfficeConversion(const OfficeConversion&) = delete;
    OfficeConversion& operator=(const OfficeConversion&) = delete;

    // soffice as found on PATH; "" when it is not installed.
    static QString findProgram();

    // Queues the document; `done` runs from a later poll(). suffix: the file
    // name's extension ("docx"), which tells the converter what it reads.
    void convert(const QByteArray& document, const QString& suffix, Done done);
    // Starts what is queued and finishes what has ended or run out of time.
    void poll();
    // Conversions queued or running.
    int pending() const;

private:
    struct Job {
        QByteArray document;
        QString suffix;
        Done done;
    };
    struct Running {
        Job job;
        std::unique_ptr<QTemporaryDir> folder;
        long long process = 0;
        std::chrono::steady_clock::time_point started;
    };
    void startNext();
    bool ended(Running& running, QByteArray& pdf, QString& failure);
    // Ends a running conversion and waits for it.
    void stopRunning(Running& running);

    platform::ProcessStarter& starter_;
    QString program_;
    std::chrono::milliseconds limit_;
    int atOnce_;
    std::deque<Job> queue_;
    std::vector<Running> running_;
};

} // namespace pendrel::batch
