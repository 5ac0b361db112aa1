// A message that shows one large picture a thousand times prints within a bounded
// amount of memory: the picture is held once, not copied into the page for every
// reference. A program of its own, so that the peak it measures is this print's.
#include "PdfProbe.h"
#include "printout/Printout.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace pendrel;

namespace {

// A field in kB of a /proc/<pid> file: "VmHWM" of "status" is a process's peak
// resident size; "Pss" of "smaps_rollup" is its resident size with each shared
// page divided among the processes sharing it.
qint64 procKilobytes(const QString& pid, const char* file, const QByteArray& field) {
    QFile text("/proc/" + pid + "/" + file);
    if (!text.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : text.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    return 0;
}

QString parentOf(const QString& pid) {
    QFile file("/proc/" + pid + "/stat");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = file.readAll();
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const QList<QByteArray> rest = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return rest.size() > 1 ? QString::fromLatin1(rest[1]) : QString();
}

// Every process this one started (the web engine's own), and their children.
QStringList engineProcesses() {
    const QString self = QString::number(getpid());
    QStringList family{self};
    bool grew = true;
    const QStringList all = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    while (grew) {
        grew = false;
        for (const QString& pid : all)
            if (!family.contains(pid) && family.contains(parentOf(pid))) {
                family.append(pid);
                grew = true;
            }
    }
    family.removeFirst();
    return family;
}

// About a megabyte of PNG that does not compress.
QByteArray megabytePicture() {
    QImage noise(600, 600, QImage::Format_RGB32);
    QRandomGenerator random(11);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random.generate());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "PNG");
    return png;
}

class PictureMemoryTest : public test::PdfWriterTest {};

TEST_F(PictureMemoryTest, AThousandReferencesToAMegabytePicturePrintInLittleMemory) {
    mail::ItemContent item;
    item.subject = "Tiles";
    item.senderEmailAddress = "ann@example.com";
    item.attachments = {{"tile.png", "tile@x", "image/png", megabytePicture(), false, {}, {}}};
    ASSERT_GT(item.attachments[0].data.size(), 1'000'000);
    QByteArray body = "<p>Tiled picture</p>";
    for (int i = 0; i < 1000; ++i)
        body += "<img src=\"cid:tile@x\" width=40 height=40>";
    item.htmlBody = body;

    printout::ItemPrinter printer(h.events);
    const QString pdf = nextPdf("Tiles_1.pdf");
    printer.print(item, h.printers);
    // The program's own peak, where the page text is built and the pictures are
    // held, and what the engine's processes hold with the page still shown.
    const double program = procKilobytes(QString::number(getpid()), "status", "VmHWM") / 1024.0;
    double engine = 0;
    for (const QString& pid : engineProcesses())
        engine += procKilobytes(pid, "smaps_rollup", "Pss") / 1024.0;
    std::printf("program peak %.0f MB, web engine processes %.0f MB (proportional)\n", program,
                engine);
    EXPECT_LT(program, 300.0);
    EXPECT_LT(program + engine, 300.0);
    EXPECT_TRUE(test::pdfText(pdf).contains("Tiled picture"));
    EXPECT_FALSE(test::pdfImages(pdf).isEmpty());
}

} // namespace
