// The message list built from converted .eml files: reading a file's text, finding
// a header line, and the rows and names appended for a folder.
#include "express/EmlHeaders.h"

#include "platform/Failure.h"
#include "support/AppHarness.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace pendrel;

namespace {

class EmlHeadersTest : public ::testing::Test {
protected:
    test::AppHarness h;
    core::CheckList list;
    QStringList names;
    QString folder = h.root.file("mail");

    void SetUp() override {
        for (const char* title : {"From", "To", "Subject", "Date Received"})
            list.addColumn(title, 1440);
    }

    QString eml(const QString& name, const QByteArray& bytes) {
        return h.root.write("mail/" + name, bytes);
    }
    void parse() { express::ParseEMLFiles(h.ctx, folder, list, names); }
    QString value(const QString& text, const QString& name) {
        return express::GetData(h.ctx, text, name);
    }
    QStringList row(int k) const {
        return {list.text(k), list.subItem(k, 1), list.subItem(k, 2), list.subItem(k, 3)};
    }
};

TEST_F(EmlHeadersTest, DatedMessagesGetARowAndTheirNameInListingOrder) {
    list.add("kept"); // an earlier run's row stays
    names << "kept.eml";
    eml("a.eml", "From: Ann <ann@x>\r\nTo: Bob\r\nSubject: Hi\r\n\r\nbody\r\n"); // no Date
    eml("B.eml", "Date: Mon, 1 Jan 2024\r\nFrom: Ann\r\nTo: Bob\r\nSubject: Hi\r\n\r\nbody");
    eml("c.eml", "Subject: No recipient\r\nDate: Tue\r\nFrom: Cy\r\n");
    eml("d.eml", "");        // "empty file": no header in it
    eml("e.txt", "Date: x"); // not an .eml file
    parse();
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(names, (QStringList{"kept.eml", "B.eml", "c.eml"}));
    EXPECT_EQ(row(2), (QStringList{"Ann", "Bob", "Hi", "Mon, 1 Jan 2024"}));
    EXPECT_EQ(row(3), (QStringList{"Cy", "", "No recipient", "Tue"}));
    EXPECT_FALSE(list.checked(2) || list.checked(3));
    EXPECT_TRUE(h.ui.boxes().empty());
}

TEST_F(EmlHeadersTest, AMissingFolderAddsNothingAndReportsNothing) {
    folder = h.root.file("nowhere");
    parse();
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_TRUE(h.ui.boxes().empty());
}

TEST_F(EmlHeadersTest, AnUnreadableFileIsReportedAndDoesNotRepeatThePreviousRow) {
    eml("a.eml", "Date: one\r\nFrom: first\r\n");
    const QString locked = eml("b.eml", "Date: two\r\n");
    QFile::setPermissions(locked, {});
    if (QFile probe(locked); probe.open(QIODevice::ReadOnly)) {
        // Permissions do not stop this user: a kernel file that refuses reading does.
        const QString refusing = "/sys/bus/pci/rescan";
        QFile::remove(locked);
        if (!QFile::link(refusing, locked) || QFile(locked).open(QIODevice::ReadOnly))
            GTEST_SKIP() << "no file here refuses to be read";
    }
    parse();
    EXPECT_EQ(names, QStringList{"a.eml"});
    EXPECT_EQ(list.count(), 1);
    ASSERT_EQ(h.errorBoxes().size(), 1u);
    EXPECT_TRUE(h.errorBoxes()[0].text.contains("b.eml"));
    EXPECT_TRUE(h.errorBoxes()[0].text.contains("Express1.ParseEMLFiles at line 102"));
}

TEST_F(EmlHeadersTest, HeaderLinesMatchByExactNameAndColonWithOnlySpacesTrimmed) {
    const QString text = "DATE: caps\r\nSubject : gap\r\nsubject: lower\r\nSubject:   word  \r\n"
                         "To:\tindented \r\nFrom\r\nX: y\r\n";
    EXPECT_EQ(value(text, "Date"), "");
    EXPECT_EQ(value(text, "Subject"), "word");
    EXPECT_EQ(value(text, "To"), "\tindented");
    EXPECT_EQ(value(text, "From"), ""); // a line as long as the name alone
    // The first line wins, body lines included.
    EXPECT_EQ(value("Subject: first\r\n\r\nDate: in body\r\nDate: 2", "Date"), "in body");
    // A bare line feed does not end a line.
    EXPECT_EQ(value("Date: d\nFrom: f\n", "Date"), "d\nFrom: f\n");
    EXPECT_EQ(value("X: 1\nDate: d\n", "Date"), "");
    EXPECT_TRUE(h.ui.boxes().empty());
}

TEST_F(EmlHeadersTest, ValuesAreUnfoldedAndDecodedButTheDateStaysAsWritten) {
    const QString text =
        QString::fromUtf8("From: =?iso-8859-1?Q?Jo=E3o?= <joao@x>\r\n"
                          "To: =?koi8-r?B?8NLJ18XU?= <a@x>,\r\n =?utf-8?Q?Z=C3=A9?= <b@x>\r\n"
                          "Subject: =?utf-8?Q?Fw:_Cat=C3=B3lica_EAD_-_Novidades_Atu?=\r\n"
                          "\t=?utf-8?Q?alizadas:_Rematr=C3=ADcula?=\r\n"
                          "Date: =?utf-8?Q?Mon?=, 10 Feb 2025\r\n"
                          " 16:27:20 -0300\r\n"
                          "X-Folded: one\r\n"
                          "\r\n"
                          " body line that begins with a blank\r\n");
    EXPECT_EQ(value(text, "From"), QString::fromUtf8("João <joao@x>"));
    EXPECT_EQ(value(text, "To"), QString::fromUtf8("Привет <a@x>, Zé <b@x>"));
    EXPECT_EQ(value(text, "Subject"),
              QString::fromUtf8("Fw: Católica EAD - Novidades Atualizadas: Rematrícula"));
    EXPECT_EQ(value(text, "Date"), "=?utf-8?Q?Mon?=, 10 Feb 2025");
    // Unfolding stops at the first line that does not begin with a blank.
    EXPECT_EQ(value(text, "X-Folded"), "one");
    // A plain folded value keeps the blank that began its next line.
    EXPECT_EQ(value("Subject: first\r\n  second  \r\n", "Subject"), "first  second");
    EXPECT_EQ(value("Subject: =?bogus?Q?x?=\r\n", "Subject"), "=?bogus?Q?x?=");
    // A value on the last line of the text, with nothing after it.
    EXPECT_EQ(value("Subject: =?utf-8?Q?end?=", "Subject"), "end");
    EXPECT_TRUE(h.ui.boxes().empty());
}

TEST_F(EmlHeadersTest, FileTextKeepsEveryCharacterOfEitherEncoding) {
    EXPECT_EQ(express::ReadFileText(h.root.file("missing.eml")), "");
    EXPECT_EQ(express::ReadFileText(eml("empty.eml", "")), "empty file");
    EXPECT_EQ(express::ReadFileText(eml("ansi.eml", "Subject: Gar\xE7on\r\n")),
              QString::fromUtf8("Subject: Gar\u00E7on\r\n"));
    EXPECT_EQ(express::ReadFileText(eml("utf8.eml", "Subject: Gar\xC3\xA7on")),
              QString::fromUtf8("Subject: Gar\u00E7on"));
    // Two bytes per character, the mark kept, an odd last byte dropped.
    const QByteArray wide("\xFF\xFE"
                          "D\0:\0\r\0\n\0\x3B\x04!",
                          13);
    EXPECT_EQ(express::ReadFileText(eml("wide.eml", wide)),
              QString(QChar(0xFEFF)) + "D:\r\n" + QChar(0x043B));
    EXPECT_EQ(express::ReadFileText(eml("fe.eml", QByteArray("\xFE\x00", 2))), QChar(0x00FE));
    EXPECT_THROW(express::ReadFileText(h.root.path()), Failure); // a folder cannot be read
}

TEST_F(EmlHeadersTest, AUtf16FileMissesTheHeaderOnItsFirstLine) {
    const auto wide = [](const QString& text) {
        QByteArray bytes("\xFF\xFE", 2);
        for (const QChar c : text)
            bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        return bytes;
    };
    const QString headers = QString::fromUtf8("Date: Wed\r\nTo: \u0411\u043E\u0431\r\n");
    eml("first.eml", wide(headers));
    eml("second.eml", wide("From: x\r\n" + headers));
    parse();
    ASSERT_EQ(names, QStringList{"second.eml"});
    EXPECT_EQ(row(1), (QStringList{"", QString::fromUtf8("\u0411\u043E\u0431"), "", "Wed"}));
}

TEST_F(EmlHeadersTest, EveryDatedMessageOfAConvertedStoreIsListedAsItReads) {
    const QString converter = QStringLiteral(PENDREL_PROGRAM_DIR "/DBXToEML");
    const QString fixture = PENDREL_FIXTURES_DIR "/dbx/inbox-sample.dbx";
    if (QStandardPaths::findExecutable("undbx").isEmpty() || !QFile::exists(converter) ||
        !QFile::exists(fixture))
        FAIL() << "undbx, the converter or the DBX fixture is missing";
    QDir().mkpath(folder);
    ASSERT_EQ(QProcess::execute(converter, {fixture, folder}), 0);
    parse();
    EXPECT_EQ(list.count(), 28);
    ASSERT_EQ(names.size(), list.count());
    QStringList subjects;
    for (int k = 1; k <= list.count(); ++k) {
        const QString text = express::ReadFileText(folder + "/" + names[k - 1]);
        ASSERT_EQ(row(k), (QStringList{value(text, "From"), value(text, "To"),
                                       value(text, "Subject"), value(text, "Date")}));
        EXPECT_FALSE(list.subItem(k, 3).isEmpty());
        for (int column : {0, 1, 2})
            EXPECT_FALSE(row(k)[column].contains("=?")) << row(k)[column].toStdString();
        subjects << list.subItem(k, 2);
    }
    EXPECT_TRUE(subjects.contains(
        QString::fromUtf8("Fw: Católica EAD - Novidades Atualizadas: Rematrícula")));
    EXPECT_TRUE(
        subjects.contains(QString::fromUtf8("Fw: 💼 Estagiário, o UCB Integra quer ouvir você!")))
        << subjects.join(" | ").toStdString();
    EXPECT_TRUE(h.ui.boxes().empty());
}

} // namespace
