#include "delimited/DBXExport.h"
#include "platform/Failure.h"
#include "support/TempFolder.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <gtest/gtest.h>
#include <unistd.h>

namespace pendrel::delimited {
namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

qsizetype openDescriptors() {
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size();
}

class DelimitedExport : public ::testing::Test {
protected:
    test::TempFolder folder;
    QString out = folder.file(QStringLiteral("out.txt"));
    DBXExport exporter;

    QByteArray csvOf(QVariantList values) {
        exporter.Init(values, out);
        EXPECT_EQ(exporter.ExportAsCSV(), 0);
        return readAll(out);
    }
};

TEST_F(DelimitedExport, WritesRawValuesWithSeparatorsOnlyBetweenThem) {
    QVariantList values{"a", "b", "c"};
    exporter.Init(values, out);
    EXPECT_EQ(exporter.ExportAsCSV(), 0);
    EXPECT_EQ(readAll(out), QByteArray("a,b,c"));
    EXPECT_EQ(exporter.ExportAsTabDelimited(), 0);
    EXPECT_EQ(readAll(out), QByteArray("a\tb\tc"));
    EXPECT_EQ(exporter.ExportAsRowDelimited(), 0);
    EXPECT_EQ(readAll(out), QByteArray("a\r\nb\r\nc"));

    // No quoting or escaping, whatever the value holds.
    EXPECT_EQ(csvOf({"x,y", "say \"hi\"", "two\r\nlines", ""}),
              QByteArray("x,y,say \"hi\",two\r\nlines,"));
    EXPECT_EQ(csvOf({"only"}), QByteArray("only"));
    EXPECT_EQ(csvOf({}), QByteArray()); // an empty file, not a missing one
}

TEST_F(DelimitedExport, LongListIsWrittenWhole) {
    QVariantList values;
    QByteArray expected;
    for (int i = 0; i < 30000; ++i) {
        values << i;
        expected += (i == 0 ? "" : "\r\n") + QByteArray::number(i);
    }
    exporter.Init(values, out);
    EXPECT_EQ(exporter.ExportAsRowDelimited(), 0);
    EXPECT_EQ(readAll(out), expected);
}

TEST_F(DelimitedExport, ValuesBecomeTextInWindows1252) {
    EXPECT_EQ(csvOf({42, 1.5, -7LL, 1.0 / 3.0, 0.1f, true, false, QVariant(), QDate(2024, 1, 31)}),
              QByteArray("42,1.5,-7,0.333333333333333,0.1,True,False,,2024-01-31"));
    // Characters outside the code page (one outside the basic plane included)
    // become one "?" each.
    EXPECT_EQ(csvOf({QStringLiteral("caf\u00e9"), QStringLiteral("\u20ac"),
                     QStringLiteral("\u65e5\u672c"), QStringLiteral("a\U0001F600b")}),
              QByteArray("caf\xe9,\x80,??,a?b"));
}

TEST_F(DelimitedExport, ValueWithoutTextFormFailsAfterWritingTheValuesBeforeIt) {
    QObject object;
    const std::pair<QVariant, long> cases[] = {{QVariantMap{{"k", 1}}, 13},
                                               {QVariantList{1}, 13},
                                               {QStringList{"one"}, 13},
                                               {QVariant::fromValue(&object), 13},
                                               {QVariant::fromValue(nullptr), 94}};
    for (const auto& [bad, number] : cases) {
        SCOPED_TRACE(bad.typeName());
        QVariantList values{"a", "b", bad, "d"};
        exporter.Init(values, out);
        const qsizetype descriptors = openDescriptors();
        try {
            exporter.ExportAsCSV();
            ADD_FAILURE() << "no failure raised";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.number(), number);
        }
        EXPECT_EQ(openDescriptors(), descriptors) << "file left open";
        EXPECT_EQ(readAll(out), QByteArray("a,b,"));
    }
}

TEST_F(DelimitedExport, InitDeletesTheOldFileAndExportOverwritesOneThatStayed) {
    folder.write(QStringLiteral("out.txt"), "old");
    QVariantList values{"a", "b"};
    exporter.Init(values, out);
    EXPECT_FALSE(QFileInfo::exists(out));

    // A file there at export time, as one Init could not delete, keeps no old bytes.
    folder.write(QStringLiteral("out.txt"), "a much longer old content");
    EXPECT_EQ(exporter.ExportAsCSV(), 0);
    EXPECT_EQ(readAll(out), QByteArray("a,b"));
}

TEST_F(DelimitedExport, ListIsReadWhenTheExportRuns) {
    QVariantList values{"a"};
    exporter.Init(values, out);
    values << "b" << 3;
    values[0] = "z";
    EXPECT_EQ(exporter.ExportAsCSV(), 0);
    EXPECT_EQ(readAll(out), QByteArray("z,b,3"));
}

TEST_F(DelimitedExport, FailedOpenOrWriteReturnsItsErrorNumber) {
    EXPECT_EQ(exporter.ExportAsCSV(), 76) << "no Init: no file name";

    QVariantList values{"a", "b"};
    EXPECT_NO_THROW(exporter.Init(values, folder.file(QStringLiteral("missing/out.csv"))));
    EXPECT_EQ(exporter.ExportAsCSV(), 76);
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("missing"))));

    exporter.Init(values, folder.path()); // a folder in the file's place
    EXPECT_EQ(exporter.ExportAsCSV(), 75);
    EXPECT_TRUE(QFileInfo(folder.path()).isDir());

    if (QFileInfo::exists(QStringLiteral("/dev/full"))) {
        exporter.Init(values, out);
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), out)); // after Init, which deletes it
        EXPECT_EQ(exporter.ExportAsCSV(), 61);
    }
}

TEST_F(DelimitedExport, ReadOnlyFolder) {
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not hold for root";
    const QString locked = folder.path() + "/locked";
    const QString kept = folder.write(QStringLiteral("locked/out.txt"), "old content here");
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    QVariantList values{"new"};
    exporter.Init(values, kept); // cannot delete it
    const qint16 overwrite = exporter.ExportAsCSV();
    exporter.Init(values, locked + "/other.txt");
    const qint16 create = exporter.ExportAsCSV();
    QFile::setPermissions(locked, QFile::permissions(locked) | QFileDevice::WriteOwner);

    EXPECT_EQ(overwrite, 0);
    EXPECT_EQ(readAll(kept), QByteArray("new"));
    EXPECT_EQ(create, 75);
}

} // namespace
} // namespace pendrel::delimited
