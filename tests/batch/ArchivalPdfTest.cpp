// Archival PDFs through the real pendrel-export: a --pdfa run's PDFs are
// checked by Apache PDFBox's Preflight, which knows the first archival level
// only; where the third level allows what the first forbids, the test reads
// the files itself with qpdf's JSON, and reads the message's header fields
// back from the XMP. Every PDF a run writes, archival or not, ends each
// stream's data on a line of its own and gives its true length.
#include "batch/finish/PdfMetadata.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace pendrel;
using pendrel::batch::metadataOf;
using pendrel::batch::PdfMetadata;
using pendrel::batch::xmpPacket;

namespace {

struct Ran {
    int code = -1;
    QByteArray out;
};

Ran run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(600000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAll()};
}

QStringList pdfsIn(const QString& folder) {
    QStringList paths;
    for (const QString& name : QDir(folder).entryList({"*.pdf"}, QDir::Files, QDir::Name))
        paths << folder + QLatin1Char('/') + name;
    return paths;
}

// The letter the archival run prints, with what its PDF must say about it.
const QByteArray kLetter = "From: Ann Sender <ann@example.org>\nTo: bob@example.org\n"
                           "Cc: \"Doe, Jo\" <jo@example.org>, carol@example.org\n"
                           "Subject: Quarterly figures & notes\n"
                           "Date: Mon, 1 Jan 2024 10:00:00 -0500\n"
                           "Message-ID: <figures.1@example.org>\n"
                           "In-Reply-To: <q3.plan@example.org>\n"
                           "References: <q2.plan@example.org>\n <q3.plan@example.org>\n"
                           "MIME-Version: 1.0\n"
                           "Content-Type: multipart/mixed; boundary=outer\n\n"
                           "--outer\nContent-Type: text/html\n\n"
                           "<p>The figures, with a <a href=\"https://example.org/\">link</a>.</p>\n"
                           "<p style=\"opacity:0.5\">A faded footer, as newsletters have.</p>\n"
                           "--outer\nContent-Type: text/csv\n"
                           "Content-Disposition: attachment; filename=\"figures.csv\"\n\n"
                           "a,b\n1,2\n--outer--\n";

// A letter whose header fields hold what XML must escape or cannot hold at
// all, one of them very long: its PDF is archival all the same.
const QString kLongName = QString(2000, QLatin1Char('n'));
const QByteArray kHostile = "From: \"Eve ]]> <&>\" <eve@example.org>\n"
                            "To: \"" +
                            kLongName.toLatin1() +
                            "\" <long@example.org>\n"
                            "Subject: Hostile \x01 ]]> <b> & end\n"
                            "Date: Tue, 2 Jan 2024 08:00:00 +0000\n"
                            "In-Reply-To: no id ]]> & <\n"
                            "MIME-Version: 1.0\nContent-Type: text/plain\n\nHostile.\n";

// Preflight's findings, "1.2.2 : ..." lines, by their codes.
QMap<QString, QString> preflightErrors(const QString& pdf, QString* failure) {
    const QString java = QStandardPaths::findExecutable(QStringLiteral("java"));
    QStringList jars;
    for (const char* jar : {"preflight", "pdfbox2", "fontbox2", "xmpbox", "commons-logging",
                            "javax.activation", "jaxb-api"})
        jars << QStringLiteral("/usr/share/java/%1.jar").arg(QLatin1String(jar));
    for (const QString& jar : jars)
        if (!QFile::exists(jar))
            *failure =
                jar + QStringLiteral(
                          " is missing (libpdfbox2-java, libactivation-java, libjaxb-api-java)");
    if (java.isEmpty())
        *failure = QStringLiteral("no java");
    if (!failure->isEmpty())
        return {};
    const Ran checked = run(java, {"-cp", jars.join(QLatin1Char(':')),
                                   "org.apache.pdfbox.preflight.Validator_A1b", pdf});
    QMap<QString, QString> errors;
    static const QRegularExpression line(QStringLiteral("^(\\d+(?:\\.\\d+)*) : (.*)$"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(QString::fromUtf8(checked.out)); it.hasNext();) {
        const auto match = it.next();
        errors.insert(match.captured(1), match.captured(2));
    }
    if (errors.isEmpty() && !checked.out.contains("is a valid PDF/A-1b file"))
        *failure = QStringLiteral("Preflight said: ") + QString::fromUtf8(checked.out);
    return errors;
}

// The PDF's objects as qpdf's JSON gives them, streams' data decoded.
class PdfObjects {
public:
    explicit PdfObjects(const QString& pdf) {
        const Ran shown = run(
            "qpdf", {"--json=2", "--json-stream-data=inline", "--decode-level=generalized", pdf});
        for (const QJsonValue& part : QJsonDocument::fromJson(shown.out)["qpdf"].toArray()) {
            const QJsonObject objects = part.toObject();
            for (auto it = objects.begin(); it != objects.end(); ++it)
                objects_.insert(it.key(), it.value().toObject());
        }
    }
    QJsonObject trailer() const { return objects_.value("trailer")["value"].toObject(); }
    // Every dictionary that is an object of its own.
    QList<QJsonObject> dictionaries() const {
        QList<QJsonObject> all;
        for (const QJsonObject& object : objects_)
            if (object["value"].isObject())
                all << object["value"].toObject();
        return all;
    }
    // A reference's dictionary (a stream's own), anything else as it is.
    QJsonValue resolved(const QJsonValue& value) const {
        static const QRegularExpression reference(QStringLiteral("^\\d+ \\d+ R$"));
        if (!value.isString() || !reference.match(value.toString()).hasMatch())
            return value;
        const QJsonObject object = objects_.value("obj:" + value.toString());
        return object.contains("stream") ? object["stream"]["dict"] : object["value"];
    }
    QJsonObject dict(const QJsonValue& value) const { return resolved(value).toObject(); }
    QByteArray streamData(const QJsonValue& reference) const {
        const QJsonObject object = objects_.value("obj:" + reference.toString());
        return QByteArray::fromBase64(object["stream"]["data"].toString().toLatin1());
    }

private:
    QMap<QString, QJsonObject> objects_;
};

// A text string as qpdf's JSON writes it ("u:text").
QString text(const QJsonValue& value) {
    return value.toString().mid(2);
}

// "2024-01-01T10:00:00-05:00" as a PDF writes it: "D:20240101100000-05'00'".
QString pdfDateOf(const QString& xmp) {
    QString date = QStringLiteral("D:") + xmp.left(19).remove(QRegularExpression("[-:T]"));
    const QString offset = xmp.mid(19);
    return date + (offset == "Z" ? offset : offset.left(3) + "'" + offset.mid(4, 2) + "'");
}

// Each property of the packet (an element right below an rdf:Description) by
// "namespace name", with its text, spaces and all; rdf:li items joined by "|".
QMap<QString, QString> xmpProperties(const QByteArray& packet) {
    QMap<QString, QString> properties;
    QXmlStreamReader xml(packet);
    int belowDescription = -1;
    QString current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"Description")
                belowDescription = 0;
            else if (belowDescription >= 0 && ++belowDescription == 1)
                current = xml.namespaceUri().toString() + QLatin1Char(' ') + xml.name().toString();
            else if (xml.name() == u"li" && !properties.value(current).isEmpty())
                properties[current] += QLatin1Char('|');
        } else if (xml.isEndElement() && belowDescription >= 0) {
            if (xml.name() == u"Description")
                belowDescription = -1;
            else
                --belowDescription;
        } else if (xml.isCharacters() && belowDescription >= 1) {
            properties[current] += xml.text().toString();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return properties;
}

// The names and value types the packet's extension schema declares.
QMap<QString, QString> declaredProperties(const QByteArray& packet) {
    QMap<QString, QString> declared;
    QXmlStreamReader xml(packet);
    QString name;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.namespaceUri() != u"http://www.aiim.org/pdfa/ns/property#")
            continue;
        if (xml.name() == u"name")
            name = xml.readElementText();
        else if (xml.name() == u"valueType")
            declared.insert(name, xml.readElementText());
    }
    return declared;
}

const QString kDc = QStringLiteral("http://purl.org/dc/elements/1.1/ ");
const QString kXmp = QStringLiteral("http://ns.adobe.com/xap/1.0/ ");
const QString kId = QStringLiteral("http://www.aiim.org/pdfa/ns/id/ ");
const QString kOwn = QStringLiteral("urn:pendrel:mail:1.0# ");

} // namespace

// The families of Preflight's findings where the third archival level allows
// what the first does not: embedded files (1.4.7 in the catalog's names, 1.2.9
// in an embedded file's entry), the identification's level number (7.11 wants 1),
// a subset font's list of the glyphs it holds (3.1.11: a composite font need
// not carry one any more), and transparency (2.2: a picture's soft mask or a
// transparency group; 4.1: a constant opacity, as a faded paragraph of HTML
// mail gives), which the later levels allow on a page whose colours the output
// intent defines. Each is checked in the test instead.
const QStringList kThirdLevelFamilies = {"1.4.7", "1.2.9", "7.11", "3.1.11", "2.2", "4.1"};

TEST(ArchivalPdf, PdfaRunPassesPreflightAndCarriesItsFilesAndMetadata) {
    test::TempFolder t;
    const QString letter = t.write("in/letter.eml", kLetter);
    const QString hostile = t.write("in/hostile.eml", kHostile);
    const QString msg = QStringLiteral(PENDREL_FIXTURES_DIR "/msg/unicode.msg");
    const Ran exported =
        run(PENDREL_EXPORT_PROGRAM,
            {letter, hostile, msg, "--output", t.file("out"), "--pdfa", "--embed-original",
             "--attachments", "embed", "--bates", "ABC", "--quiet"});
    ASSERT_EQ(exported.code, 0) << exported.out.toStdString();
    const QStringList pdfs = pdfsIn(t.file("out"));
    ASSERT_EQ(pdfs.size(), 3);

    for (const QString& path : pdfs) {
        SCOPED_TRACE(path.toStdString());
        const PdfObjects pdf(path);
        const QJsonObject trailer = pdf.trailer();
        EXPECT_FALSE(trailer.contains("/Encrypt"));
        const QJsonObject root = pdf.dict(trailer["/Root"]);

        // sRGB with its profile inside the file.
        const QJsonArray intents = pdf.resolved(root["/OutputIntents"]).toArray();
        ASSERT_EQ(intents.size(), 1);
        const QJsonObject intent = pdf.dict(intents[0]);
        EXPECT_EQ(intent["/S"].toString(), "/GTS_PDFA1");
        EXPECT_EQ(pdf.dict(intent["/DestOutputProfile"])["/N"].toInt(), 3);
        EXPECT_EQ(pdf.streamData(intent["/DestOutputProfile"]).mid(36, 4), "acsp");

        // Every embedded file is an associated file, the original as the source.
        QMap<QString, QString> relationships;
        for (const QJsonValue& entry : pdf.resolved(root["/AF"]).toArray()) {
            const QJsonObject described = pdf.dict(entry);
            const QJsonObject file = pdf.dict(pdf.dict(described["/EF"])["/F"]);
            EXPECT_TRUE(file["/Subtype"].isString());
            EXPECT_TRUE(described.contains("/UF") && described.contains("/F"));
            relationships.insert(text(described["/UF"]), described["/AFRelationship"].toString());
        }
        const Ran listed = run("qpdf", {"--list-attachments", path});
        EXPECT_EQ(listed.out.count(" -> "), relationships.size()) << listed.out.toStdString();
        const bool isLetter = relationships.contains("figures.csv");
        const bool isMsg = relationships.contains("original.msg");
        EXPECT_EQ(relationships.value(isMsg ? "original.msg" : "original.eml"), "/Source");
        if (isLetter) {
            EXPECT_EQ(relationships.value("figures.csv"), "/Data");
        }

        // Every font the pages use is embedded.
        int fonts = 0;
        for (const QJsonObject& dict : pdf.dictionaries()) {
            if (dict["/Type"].toString() != "/FontDescriptor")
                continue;
            ++fonts;
            EXPECT_TRUE(dict.contains("/FontFile") || dict.contains("/FontFile2") ||
                        dict.contains("/FontFile3"))
                << dict["/FontName"].toString().toStdString();
        }
        EXPECT_GT(fonts, 0);

        // Transparency as the later levels allow it: opacities from 0 to 1 and
        // the blend modes every reader knows.
        int faded = 0;
        for (const QJsonObject& dict : pdf.dictionaries()) {
            for (const char* opacity : {"/ca", "/CA"}) {
                if (!dict.contains(opacity))
                    continue;
                const double value = dict[opacity].toDouble(-1);
                EXPECT_TRUE(value >= 0 && value <= 1) << opacity;
                faded += value < 1;
            }
            static const QStringList kStandardBlends = {
                "/Normal",    "/Compatible", "/Multiply",   "/Screen",    "/Overlay",
                "/Darken",    "/Lighten",    "/ColorDodge", "/ColorBurn", "/HardLight",
                "/SoftLight", "/Difference", "/Exclusion",  "/Hue",       "/Saturation",
                "/Color",     "/Luminosity"};
            const QString blend = dict["/BM"].toString("/Normal");
            EXPECT_TRUE(kStandardBlends.contains(blend)) << blend.toStdString();
        }
        if (isLetter) {
            EXPECT_GT(faded, 0);
        }

        // Info and XMP say the same; for the letter, what the test wrote.
        const QJsonObject info = pdf.dict(trailer["/Info"]);
        const QMap<QString, QString> xmp = xmpProperties(pdf.streamData(root["/Metadata"]));
        EXPECT_EQ(xmp.value(kId + "part"), "3");
        EXPECT_EQ(xmp.value(kId + "conformance"), "B");
        EXPECT_EQ(xmp.value(kDc + "title"), text(info["/Title"]));
        EXPECT_EQ(xmp.value(kDc + "creator"), text(info["/Author"]));
        const QString created = xmp.value(kXmp + "CreateDate");
        EXPECT_FALSE(created.isEmpty());
        EXPECT_EQ(pdfDateOf(created), text(info["/CreationDate"]));
        const QString messageId = xmp.value(kOwn + "MessageID");
        EXPECT_EQ(messageId, text(info["/MessageID"]));
        // Each of our own properties is declared, a list as one.
        const QMap<QString, QString> declared =
            declaredProperties(pdf.streamData(root["/Metadata"]));
        for (auto it = xmp.begin(); it != xmp.end(); ++it) {
            if (it.key().startsWith(kOwn)) {
                EXPECT_TRUE(declared.contains(it.key().mid(kOwn.size()))) << it.key().toStdString();
            }
        }
        for (const char* list : {"To", "Cc", "Bcc", "InReplyTo", "References"})
            EXPECT_EQ(declared.value(list), "seq Text") << list;
        EXPECT_EQ(declared.value("Date"), "Date");
        // The message's header fields, as the test wrote them.
        if (isLetter) {
            EXPECT_EQ(xmp.value(kDc + "title"), "Quarterly figures & notes");
            EXPECT_EQ(xmp.value(kDc + "creator"), "Ann Sender <ann@example.org>");
            EXPECT_EQ(created, "2024-01-01T10:00:00-05:00");
            EXPECT_EQ(messageId, "figures.1@example.org");
            EXPECT_EQ(xmp.value(kOwn + "From"), "Ann Sender <ann@example.org>");
            EXPECT_EQ(xmp.value(kOwn + "To"), "bob@example.org");
            EXPECT_EQ(xmp.value(kOwn + "Cc"), "\"Doe, Jo\" <jo@example.org>|carol@example.org");
            EXPECT_EQ(xmp.value(kOwn + "Subject"), "Quarterly figures & notes");
            EXPECT_EQ(xmp.value(kOwn + "Date"), "2024-01-01T10:00:00-05:00");
            EXPECT_EQ(xmp.value(kOwn + "InReplyTo"), "q3.plan@example.org");
            EXPECT_EQ(xmp.value(kOwn + "References"), "q2.plan@example.org|q3.plan@example.org");
        } else if (!isMsg) {
            EXPECT_EQ(xmp.value(kOwn + "From"), "Eve ]]> <&> <eve@example.org>");
            EXPECT_EQ(xmp.value(kOwn + "To"), kLongName + " <long@example.org>");
            EXPECT_EQ(xmp.value(kOwn + "Subject"), "Hostile \uFFFD ]]> <b> & end");
            EXPECT_EQ(xmp.value(kDc + "title"), "Hostile \uFFFD ]]> <b> & end");
            EXPECT_EQ(xmp.value(kOwn + "InReplyTo"), "no id ]]> & <");
            EXPECT_EQ(xmp.value(kOwn + "Date"), "2024-01-02T08:00:00Z");
        } else {
            EXPECT_FALSE(xmp.value(kOwn + "From").isEmpty());
            EXPECT_EQ(xmp.value(kOwn + "Subject"), xmp.value(kDc + "title"));
        }
        // Preflight finds nothing outside the families checked above.
        QString failure;
        const QMap<QString, QString> errors = preflightErrors(path, &failure);
        if (!failure.isEmpty())
            GTEST_SKIP() << "Preflight cannot run: " << failure.toStdString();
        for (auto it = errors.begin(); it != errors.end(); ++it) {
            const bool allowed = std::any_of(
                kThirdLevelFamilies.begin(), kThirdLevelFamilies.end(), [&](const QString& family) {
                    return it.key() == family || it.key().startsWith(family + '.');
                });
            EXPECT_TRUE(allowed) << it.key().toStdString() << " : " << it.value().toStdString();
        }
    }
}

// The header fields an archival PDF carries: a store's recipient table where it
// kept one (the blind copies only come from there), else the line as written,
// split only where a comma or semicolon stands outside a quoted name. A plain
// PDF carries none of them.
TEST(ArchivalPdf, AnArchivalPacketCarriesEveryHeaderFieldAPlainOneNone) {
    mail::ItemContent stored;
    // A carriage return as it is would read back as a line feed.
    stored.subject = QStringLiteral("Plans\r\nfor Q3");
    stored.senderEmailAddress = QStringLiteral("ann@example.org");
    stored.to = QStringLiteral("Bob; Doe, Jo");
    stored.recipients = {{mail::Recipient::Kind::To, "Bob", "bob@example.org"},
                         {mail::Recipient::Kind::To, "Doe, Jo", ""},
                         {mail::Recipient::Kind::Bcc, "", "hidden@example.org"}};
    stored.inReplyTo = QStringLiteral(" <q3@example.org>");
    stored.references = QStringLiteral("<q1@example.org>\t<q2@example.org> <q3@example.org>");
    stored.sentOn = QDateTime(QDate(2024, 1, 1), QTime(15, 0), QTimeZone::utc());
    stored.sentOffset = -5 * 3600;
    const PdfMetadata fromStore = metadataOf(stored, QStringLiteral("Inbox"));

    mail::ItemContent written;
    written.to =
        QStringLiteral("\"Doe, Jo\" <jo@example.org>, ann@example.org; (a, b) c@example.org");
    written.inReplyTo = QStringLiteral("your note of Monday");
    const PdfMetadata fromLine = metadataOf(written, QStringLiteral("Inbox"));

    const QMap<QString, QString> store = xmpProperties(xmpPacket(fromStore, true));
    EXPECT_EQ(store.value(kOwn + "From"), "ann@example.org");
    EXPECT_EQ(store.value(kOwn + "To"), "Bob <bob@example.org>|Doe, Jo");
    EXPECT_EQ(store.value(kOwn + "Bcc"), "hidden@example.org");
    EXPECT_FALSE(store.contains(kOwn + "Cc"));
    EXPECT_EQ(store.value(kOwn + "Subject"), "Plans\r\nfor Q3");
    EXPECT_EQ(store.value(kOwn + "Date"), "2024-01-01T10:00:00-05:00");
    EXPECT_EQ(store.value(kOwn + "InReplyTo"), "q3@example.org");
    EXPECT_EQ(store.value(kOwn + "References"), "q1@example.org|q2@example.org|q3@example.org");

    const QMap<QString, QString> line = xmpProperties(xmpPacket(fromLine, true));
    EXPECT_EQ(line.value(kOwn + "To"),
              "\"Doe, Jo\" <jo@example.org>|ann@example.org|(a, b) c@example.org");
    EXPECT_EQ(line.value(kOwn + "InReplyTo"), "your note of Monday");
    EXPECT_FALSE(line.contains(kOwn + "Date"));

    for (const QString& key : xmpProperties(xmpPacket(fromStore, false)).keys())
        EXPECT_FALSE(key.startsWith(kOwn))
            << "a plain PDF says more than before: " << key.toStdString();
}

// A plain run's PDF, with its files and stamps: every "endstream" has a line
// end before it, and Preflight finds no stream whose length is wrong or whose
// end is out of place. The run's folder is not resumed as an archival one.
TEST(ArchivalPdf, EveryPdfEndsItsStreamsOnALineOfTheirOwn) {
    test::TempFolder t;
    const QString letter = t.write("in/letter.eml", kLetter);
    const Ran exported =
        run(PENDREL_EXPORT_PROGRAM, {letter, "--output", t.file("out"), "--attachments", "embed",
                                     "--page-numbers", "--quiet"});
    ASSERT_EQ(exported.code, 0) << exported.out.toStdString();
    const Ran resumed =
        run(PENDREL_EXPORT_PROGRAM, {letter, "--output", t.file("out"), "--attachments", "embed",
                                     "--page-numbers", "--pdfa", "--resume", "--quiet"});
    EXPECT_EQ(resumed.code, 2);
    EXPECT_TRUE(resumed.out.contains("--pdfa")) << resumed.out.toStdString();
    const QStringList pdfs = pdfsIn(t.file("out"));
    ASSERT_FALSE(pdfs.isEmpty());
    for (const QString& path : pdfs) {
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        int streams = 0;
        for (qsizetype at = bytes.indexOf("endstream"); at >= 0;
             at = bytes.indexOf("endstream", at + 1), ++streams)
            EXPECT_TRUE(at > 0 && (bytes[at - 1] == '\n' || bytes[at - 1] == '\r')) << at;
        EXPECT_GT(streams, 0);
        QString failure;
        const QMap<QString, QString> errors = preflightErrors(path, &failure);
        if (!failure.isEmpty())
            GTEST_SKIP() << "Preflight cannot run: " << failure.toStdString();
        for (const char* code : {"1.2.2", "1.2.5"})
            EXPECT_FALSE(errors.contains(code))
                << code << " : " << errors.value(code).toStdString();
    }
}

// A PDF attached and appended that draws with a font it does not carry leaves
// its message's file short of PDF/A: the report says so and names the font.
TEST(ArchivalPdf, AppendedPagesWithoutTheirFontsAreReportedNotArchival) {
    test::TempFolder t;
    const QByteArray page =
        "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
        "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
        "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >> endobj\n"
        "4 0 obj << /Length 38 >> stream\nBT /F1 12 Tf 72 720 Td (Statement) Tj ET\n"
        "endstream endobj\n"
        "5 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n"
        "trailer << /Root 1 0 R >>\n%%EOF\n";
    t.write("sloppy.pdf", page);
    ASSERT_EQ(run("qpdf", {t.file("sloppy.pdf"), t.file("statement.pdf")}).code, 3);
    QFile statement(t.file("statement.pdf"));
    ASSERT_TRUE(statement.open(QIODevice::ReadOnly));
    const QString letter =
        t.write("in/letter.eml",
                "From: ann@example.org\nSubject: Statement\nDate: Mon, 1 Jan 2024 10:00:00 +0000\n"
                "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\n"
                "Content-Type: text/plain\n\nThe statement.\n--b\nContent-Type: application/pdf\n"
                "Content-Disposition: attachment; filename=\"statement.pdf\"\n"
                "Content-Transfer-Encoding: base64\n\n" +
                    statement.readAll().toBase64() + "\n--b--\n");
    const Ran exported =
        run(PENDREL_EXPORT_PROGRAM, {letter, "--output", t.file("out"), "--pdfa", "--attachments",
                                     "append", "--report", t.file("report.csv"), "--quiet"});
    ASSERT_EQ(exported.code, 0) << exported.out.toStdString();
    QFile report(t.file("report.csv"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray lines = report.readAll();
    EXPECT_TRUE(lines.contains("not PDF/A: fonts not embedded (Helvetica)")) << lines.data();
}
