#pragma once
// Office documents (Word, Excel, PowerPoint, OpenDocument, RTF) turned into PDF
// by LibreOffice, each in the closed box of OfficeBox.h.
//
// A LibreOffice start costs more than a second of processor time, several times
// what converting a small document costs. So each of a few slots keeps a box
// with LibreOffice running for the run, and hands it one document at a time:
// the document is written alone into the box's input folder and removed with
// its PDF afterwards, so each document still sees nothing but itself. The limits
// hold per document: one that passes its time (a base plus a share per
// megabyte) or its memory ends its box, and the next document gets a fresh one.
// A conversion runs while the render pool renders, and is polled rather than
// waited for.
#include <QByteArray>
#include <QString>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace pendrel::batch {

class OfficeConversion {
public:
    // What a conversion gives back: the PDF, or the reason there is none.
    using Done = std::function<void(const QByteArray& pdf, const QString& failure)>;

    struct Settings {
        // soffice, and bubblewrap's bwrap ("" when not installed).
        QString program;
        QString bubblewrap;
        // Where the boxes' folders go; this run's own (see RunFolder.h).
        QString scratch;
        // How many documents are converted at once, each in a box of its own.
        int atOnce = 1;
        // Each document in a box started for it alone, ended after it.
        bool boxPerDocument = false;
        // A document's time: base, plus perMegabyte for each megabyte it holds.
        std::chrono::milliseconds base{10000};
        std::chrono::milliseconds perMegabyte{250};
        // LibreOffice's start, not counted in any document's time.
        std::chrono::milliseconds start{30000};
        // The address space of each process in a box.
        qint64 memoryBytes = 1024ll * 1024 * 1024;
    };

    explicit OfficeConversion(Settings settings);
    // Ends the boxes; the `done` of conversions still running never runs.
    ~OfficeConversion();
    OfficeConversion(const OfficeConversion&) = delete;
    OfficeConversion& operator=(const OfficeConversion&) = delete;

    // soffice as found on PATH; "" when it is not installed.
    static QString findProgram();
    // The settings of a run: soffice and bwrap from PATH, this run's folder.
    // PENDREL_OFFICE_BOX_PER_DOCUMENT=1 starts a box for each document (the
    // benchmarks compare both ways).
    static Settings forRun(const QString& program, int atOnce);

    // Why documents of this kind ("docx") are not converted: the box cannot be
    // made on this machine, or LibreOffice lacks the component that reads
    // them; "" when they are.
    QString refusal(const QString& suffix);

    // Queues the document; `done` runs from a later poll(), or at once with the
    // refusal when there is one. suffix: the file name's extension ("docx"),
    // the converter's first guess at its kind.
    void convert(const QByteArray& document, const QString& suffix, Done done);
    // Hands queued documents to free boxes, and finishes what has ended or run
    // out of time.
    void poll();
    // Conversions queued or running.
    int pending() const;

private:
    struct Job {
        QByteArray document;
        QString suffix;
        Done done;
    };
    struct Box;
    // Whether the box moved on (a document finished, the box started or ended).
    bool advance(Box& box);
    void finish(Box& box, const QByteArray& pdf, const QString& failure);
    void startBox(Box& box);
    void endBox(Box& box);
    std::chrono::milliseconds limitFor(const QByteArray& document) const;

    Settings settings_;
    bool probed_ = false;
    QString boxProblem_;
    std::deque<Job> queue_;
    std::vector<std::unique_ptr<Box>> boxes_;
    int served_ = 0;
    int made_ = 0;
};

} // namespace pendrel::batch
