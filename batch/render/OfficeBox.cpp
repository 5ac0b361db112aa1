#include "batch/render/OfficeBox.h"

#include "platform/FontSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace pendrel::batch::officebox {

namespace {

// The box's temporary folder lives in memory: bounded, so that a document
// cannot spend the machine's memory through it.
constexpr qint64 kTmpBytes = 128ll * 1024 * 1024;

// Serves one run's conversions inside the box: starts LibreOffice listening on
// a pipe that only the box sees, then converts one document a line names on
// standard input ("7.docx": in/7.docx to out/7.pdf) and answers with one line,
// "done", "failed <why>", or "memory" when LibreOffice refused the document on
// reaching its memory limit (argv[2] bytes), which it reports as unreadable.
// Ends when LibreOffice does, answering "ended <code>".
// The document is loaded hidden, read-only, with macros never run and links
// never updated; its kind is found from its content, and the PDF export is the
// one of the kind of document it turned out to be.
// It prints what the sender saw, the same in every run: a spreadsheet shows the
// results stored in it (LibreOffice marks volatile formulas such as RAND() and
// NOW(), and every formula of an .xls, to be calculated again whatever the
// profile says; with automatic calculation off a formula keeps its stored
// result), and a date or time field in a text shows the text stored with it.
// LibreOffice replaces a field's stored text with the time of the conversion
// while it loads, unless the document marks the field fixed (ODF's text:fixed,
// Word's w:fldLock): a copy of the document with those fields so marked is
// what is loaded. Anything that copy cannot be made of loads as it came.
const char kScript[] = R"py(import os, re, subprocess, sys, time, zipfile
import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException
from com.sun.star.lang import DisposedException

def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p

def say(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()

office = subprocess.Popen([sys.argv[1], "--headless", "--invisible", "--norestore", "--nologo",
                           "--nodefault", "--nolockcheck",
                           "-env:UserInstallation=file:///box/profile",
                           "--accept=pipe,name=pendrel-box;urp;"],
                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)

def near_memory_limit():
    most = 0
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/status" % pid) as status:
                for line in status:
                    if line.startswith("VmPeak:"):
                        most = max(most, int(line.split()[1]) * 1024)
        except (OSError, ValueError):
            pass
    return most >= int(sys.argv[2]) * 0.9

def failed(why):
    say("memory" if near_memory_limit() else "failed " + why)

def ended():
    if office.poll() is None:
        return False
    say("ended %d" % office.returncode)
    return True

local = uno.getComponentContext()
resolver = local.ServiceManager.createInstanceWithContext(
    "com.sun.star.bridge.UnoUrlResolver", local)
context = None
while context is None:
    if ended():
        sys.exit(1)
    try:
        context = resolver.resolve("uno:pipe,name=pendrel-box;urp;StarOffice.ComponentContext")
    except NoConnectException:
        time.sleep(0.05)
desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
say("ready")
EXPORTS = [("com.sun.star.text.GenericTextDocument", "writer_pdf_Export"),
           ("com.sun.star.sheet.SpreadsheetDocument", "calc_pdf_Export"),
           ("com.sun.star.presentation.PresentationDocument", "impress_pdf_Export"),
           ("com.sun.star.drawing.DrawingDocument", "draw_pdf_Export")]
NEVER_EXECUTE = 0
NO_UPDATE = 0

# Fields whose text LibreOffice would make from the clock rather than keep.
CLOCK_FIELDS = {"DATE", "TIME", "PRINTDATE", "SAVEDATE", "CREATEDATE"}
# Parts larger than this (as their zip declares) are left as they are: the
# copy must not cost what converting the document is bounded by.
MOST_PART_BYTES = 32 * 1024 * 1024

def fix_odf_fields(xml):
    def fixed(match):
        tag = re.sub(r'\s+text:fixed="[^"]*"', "", match.group(0))
        return tag[:len(match.group(1))] + ' text:fixed="true"' + tag[len(match.group(1)):]
    return re.sub(r'(<text:(?:date|time)\b)[^>]*>', fixed, xml)

def lock_word_fields(xml):
    def lock_simple(field):
        words = field.group(3).split()
        if words and words[0].upper() in CLOCK_FIELDS and "fldLock" not in field.group(0):
            return (field.group(1) + " " + field.group(2) + ':fldLock="true"' +
                    field.group(0)[len(field.group(1)):])
        return field.group(0)
    xml = re.sub(r'(<(\w+):fldSimple)\b[^>]*?\b\2:instr="([^"]*)"[^>]*>', lock_simple, xml)
    out = []
    last = 0
    for begin in re.finditer(r'<(\w+):fldChar\b[^>]*\bfldCharType="begin"[^>]*>', xml):
        rest = xml[begin.end():begin.end() + 65536]
        stop = re.search(r'fldCharType="(?:separate|end|begin)\b', rest)
        words = "".join(re.findall(r'<\w+:instrText\b[^>]*>([^<]*)<', rest[:stop.start() if stop else len(rest)])).split()
        if words and words[0].upper() in CLOCK_FIELDS and "fldLock" not in begin.group(0):
            at = begin.start() + len(begin.group(1)) + len(":fldChar") + 1
            out.append(xml[last:at] + ' ' + begin.group(1) + ':fldLock="true"')
            last = at
    out.append(xml[last:])
    return "".join(out)

def part_fixer(part):
    if part.startswith("word/") and part.endswith(".xml"):
        return lock_word_fields
    if part in ("content.xml", "styles.xml"):
        return fix_odf_fields
    return None

def with_stored_fields(path):
    """A copy of the document in /tmp whose clock fields keep their stored
    text, or the document itself where nothing needs it or it cannot be made."""
    copy = "/tmp/fields-" + os.path.basename(path)
    try:
        if zipfile.is_zipfile(path):
            with zipfile.ZipFile(path) as source:
                parts = source.infolist()
                if not any(part_fixer(p.filename) for p in parts):
                    return path
                if any(part_fixer(p.filename) and p.file_size > MOST_PART_BYTES for p in parts):
                    return path
                with zipfile.ZipFile(copy, "w", zipfile.ZIP_DEFLATED) as target:
                    for p in parts:
                        data = source.read(p)
                        fixer = part_fixer(p.filename)
                        if fixer:
                            data = fixer(data.decode("utf-8")).encode("utf-8")
                        # The mimetype part stays first and stored, as ODF asks.
                        kind = zipfile.ZIP_STORED if p.filename == "mimetype" else zipfile.ZIP_DEFLATED
                        target.writestr(p, data, compress_type=kind)
            return copy
        if os.path.getsize(path) <= MOST_PART_BYTES:
            with open(path, "rb") as source:
                head = source.read()
            if b"<office:document" in head[:4096]:
                with open(copy, "wb") as target:
                    target.write(fix_odf_fields(head.decode("utf-8")).encode("utf-8"))
                return copy
    except Exception:
        pass
    if os.path.exists(copy):
        os.remove(copy)
    return path

for line in sys.stdin:
    name = line.strip()
    document = None
    loaded = "/box/in/" + name
    try:
        loaded = with_stored_fields(loaded)
        document = desktop.loadComponentFromURL(
            uno.systemPathToFileUrl(loaded), "_blank", 0,
            (prop("Hidden", True), prop("ReadOnly", True),
             prop("MacroExecutionMode", NEVER_EXECUTE), prop("UpdateDocMode", NO_UPDATE)))
        export = None
        if document is not None:
            export = next((f for s, f in EXPORTS if document.supportsService(s)), None)
            if document.supportsService("com.sun.star.sheet.SpreadsheetDocument"):
                document.enableAutomaticCalculation(False)
        if document is None:
            failed("the document could not be loaded")
        elif export is None:
            say("failed it is no kind of document that has pages")
        else:
            target = "/box/out/" + os.path.splitext(name)[0] + ".pdf"
            document.storeToURL(uno.systemPathToFileUrl(target), (prop("FilterName", export),))
            say("done")
    except Exception as e:
        # LibreOffice gone mid-document: the box ends with it.
        if isinstance(e, DisposedException) or ended():
            sys.exit(1)
        failed(" ".join(str(getattr(e, "Message", "") or type(e).__name__).split()))
    finally:
        if document is not None:
            try:
                document.close(True)
            except Exception:
                pass
        if loaded != "/box/in/" + name and os.path.exists(loaded):
            os.remove(loaded)
    if ended():
        sys.exit(1)
)py";

// What LibreOffice reads before its first start: no first-start wizard, no
// update check, no recovery or autosave, macros at the highest security level
// and never run, links in texts and spreadsheets never updated, no picture
// fetched from a place the document names, and Excel 2007+ and ODF spreadsheets
// never recalculated on load (1: "never recalculate"; a machine's own settings
// could ask for "always").
const char kProfile[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Setup/Office"><prop oor:name="ooSetupInstCompleted" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="MacroSecurityLevel" oor:op="fuse"><value>3</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="DisableMacrosExecution" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="BlockUntrustedRefererLinks" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Writer/Content/Update"><prop oor:name="Link" oor:op="fuse"><value>0</value></prop></item>
<item oor:path="/org.openoffice.Office.Writer/Content/Update"><prop oor:name="Field" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Calc/Content/Update"><prop oor:name="Link" oor:op="fuse"><value>1</value></prop></item>
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>1</value></prop></item>
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="ODFRecalcMode" oor:op="fuse"><value>1</value></prop></item>
<item oor:path="/org.openoffice.Office.Jobs/Jobs/org.openoffice.Office.Jobs:Job['UpdateCheck']/Arguments"><prop oor:name="AutoCheckEnabled" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Recovery/AutoSave"><prop oor:name="Enabled" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Recovery/RecoveryInfo"><prop oor:name="Enabled" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
)";

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush();
}

// The folder LibreOffice is installed in (/usr/lib/libreoffice), from its
// program, which is usually a link to program/soffice there.
QString installFolder(const QString& officeProgram) {
    return QFileInfo(realProgram(officeProgram)).dir().absolutePath().section(u'/', 0, -2);
}

} // namespace

QString realProgram(const QString& officeProgram) {
    const QString real = QFileInfo(officeProgram).canonicalFilePath();
    return real.isEmpty() ? officeProgram : real;
}

QStringList boxCommand(const QString& bubblewrap, const QString& folder, const QString& run,
                       const QString& officeProgram, const QStringList& command) {
    QStringList arguments = {
        bubblewrap,
        // Every namespace of its own: no network but its own loopback, no other
        // process, no host name, no shared memory with the machine.
        QStringLiteral("--unshare-all"),
        QStringLiteral("--die-with-parent"),
        // No terminal to push keystrokes into.
        QStringLiteral("--new-session"),
        QStringLiteral("--cap-drop"),
        QStringLiteral("ALL"),
        QStringLiteral("--ro-bind"),
        QStringLiteral("/usr"),
        QStringLiteral("/usr"),
        QStringLiteral("--symlink"),
        QStringLiteral("usr/bin"),
        QStringLiteral("/bin"),
        QStringLiteral("--symlink"),
        QStringLiteral("usr/lib"),
        QStringLiteral("/lib"),
        QStringLiteral("--symlink"),
        QStringLiteral("usr/lib64"),
        QStringLiteral("/lib64"),
        QStringLiteral("--symlink"),
        QStringLiteral("usr/sbin"),
        QStringLiteral("/sbin"),
    };
    // Of /etc only what fonts, the loader and LibreOffice's own settings need:
    // no user names, no host names, no home folders. The fonts' cache spares
    // each box a scan of every font.
    for (const char* path : {"/etc/fonts", "/etc/ld.so.cache", "/etc/libreoffice", "/etc/localtime",
                             "/var/cache/fontconfig"})
        arguments << QStringLiteral("--ro-bind-try") << QLatin1String(path) << QLatin1String(path);
    const QString installed = installFolder(officeProgram);
    if (!installed.startsWith(QStringLiteral("/usr/")))
        arguments << QStringLiteral("--ro-bind") << installed << installed;
    // The fonts the printouts are made with and no others, so that a converted
    // document prints the same on every machine whatever fonts it has besides.
    const QString fonts = platform::fontConfigFile();
    QStringList fontSetting;
    if (!fonts.isEmpty()) {
        arguments << QStringLiteral("--ro-bind") << QFileInfo(fonts).absoluteFilePath()
                  << QLatin1String(kFontConfig);
        fontSetting << QStringLiteral("--setenv") << QStringLiteral("FONTCONFIG_FILE")
                    << QLatin1String(kFontConfig);
    }
    arguments << QStringLiteral("--proc") << QStringLiteral("/proc") << QStringLiteral("--dev")
              << QStringLiteral("/dev") << QStringLiteral("--size") << QString::number(kTmpBytes)
              << QStringLiteral("--tmpfs") << QStringLiteral("/tmp") << QStringLiteral("--bind")
              << folder << QLatin1String(kInside) << QStringLiteral("--chdir")
              << QLatin1String(kInside) << QStringLiteral("--clearenv")
              << QStringLiteral("--setenv") << QStringLiteral("HOME") << QLatin1String(kInside)
              << QStringLiteral("--setenv") << QStringLiteral("PATH") << QStringLiteral("/usr/bin")
              << QStringLiteral("--setenv") << QStringLiteral("LANG") << QStringLiteral("C.UTF-8")
              << QStringLiteral("--setenv") << QStringLiteral("TMPDIR") << QStringLiteral("/tmp")
              << QStringLiteral("--setenv") << QStringLiteral("PENDREL_RUN") << run << fontSetting
              << QStringLiteral("--") << command;
    return arguments;
}

QString findBubblewrap() {
    return QStandardPaths::findExecutable(QStringLiteral("bwrap"));
}

QString probe(const QString& bubblewrap, const QString& officeProgram, const QString& scratch) {
    if (bubblewrap.isEmpty())
        return QStringLiteral("the box for LibreOffice cannot be made: bubblewrap (bwrap) is not "
                              "installed");
    if (!QDir().mkpath(scratch))
        return QStringLiteral("the box for LibreOffice cannot be made: no temporary folder");
    QProcess process;
    const QStringList command =
        boxCommand(bubblewrap, scratch, {}, officeProgram,
                   {QStringLiteral("/usr/bin/python3"), QStringLiteral("-I"), QStringLiteral("-c"),
                    QStringLiteral("import uno")});
    process.start(command.first(), command.mid(1));
    const bool finished = process.waitForFinished(30000);
    QDir(scratch).removeRecursively();
    if (!finished) {
        process.kill();
        process.waitForFinished(2000);
        return QStringLiteral("the box for LibreOffice did not start within 30 seconds");
    }
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return {};
    const QString said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    if (said.contains(QStringLiteral("No module named 'uno'")))
        return QStringLiteral("LibreOffice's Python bridge (python3-uno) is not installed");
    const QString last = said.section(u'\n', -1).trimmed();
    return QStringLiteral("the box for LibreOffice cannot be made (%1)")
        .arg(last.isEmpty() ? process.errorString() : last);
}

QString missingComponent(const QString& officeProgram, const QString& suffix) {
    struct Component {
        QStringList suffixes;
        const char* library;
        const char* what;
    };
    static const Component components[] = {
        {{"docx", "doc", "odt", "rtf"}, "libswlo.so", "word processor (libreoffice-writer-nogui)"},
        {{"xlsx", "xls", "ods"}, "libsclo.so", "spreadsheet (libreoffice-calc-nogui)"},
        {{"pptx", "ppt", "odp"}, "libsdlo.so", "presentation (libreoffice-impress-nogui)"},
    };
    const QString program = QFileInfo(realProgram(officeProgram)).absolutePath();
    for (const Component& component : components)
        if (component.suffixes.contains(suffix) &&
            !QFileInfo::exists(program + QLatin1Char('/') + QLatin1String(component.library)))
            return QStringLiteral("LibreOffice's %1 is not installed")
                .arg(QLatin1String(component.what));
    return {};
}

bool prepare(const QString& profile, const QString& script) {
    return QDir().mkpath(profile + QStringLiteral("/user")) &&
           writeFile(profile + QStringLiteral("/user/registrymodifications.xcu"), kProfile) &&
           writeFile(script, kScript);
}

} // namespace pendrel::batch::officebox
