/*
 * Turns the command line into an Options record and an error text, and gives the usage text.
 * parseOptions walks the arguments once, left to right. An option that takes a value gets it
 * through takeValue, which may move the index past that value. The walk stops at the first error.
 * After it, help or an error is returned at once; otherwise both a source and an output folder
 * must have been given.
 */
#include "batch/Options.h"

namespace pendrel::batch {

namespace {

// The value of an option given as "--name VALUE" or "--name=VALUE".
bool takeValue(const QStringList& arguments, qsizetype& i, const QString& argument,
               const QString& name, QString* value, QString* error) {
    // The "=" form takes everything after the sign, so "--output=out/a" gives "out/a" and
    // "--output=" gives an empty value, which the caller checks for.
    if (argument.startsWith(name + QLatin1Char('='))) {
        *value = argument.mid(name.size() + 1);
        return true;
    }
    // With no argument left, the error is set and the value is left as it was.
    if (i + 1 >= arguments.size()) {
        *error = argument + QStringLiteral(" needs a value");
        return true;
    }
    *value = arguments[++i];
    return true;
}

// Short names match only exactly, so "-o=dir" and "-odir" fall through to unknown option. For a
// flag, "--tree=x" counts as "--tree" and the text after "=" is not looked at.
bool isOption(const QString& argument, const QString& longName, const QString& shortName = {}) {
    return argument == longName || argument.startsWith(longName + QLatin1Char('=')) ||
           (!shortName.isEmpty() && argument == shortName);
}

} // namespace

ParsedOptions parseOptions(const QStringList& arguments, int defaultJobs) {
    ParsedOptions parsed;
    Options& o = parsed.options;
    // A default of zero or less becomes 1.
    o.jobs = std::max(1, defaultJobs);
    QString& error = parsed.error;
    bool onlySources = false;
    // The error test in the condition ends the walk at the first error.
    for (qsizetype i = 0; i < arguments.size() && error.isEmpty(); ++i) {
        const QString& a = arguments[i];
        QString value;
        // A plain word, a lone "-" and anything after "--" are all taken as sources, in order. The
        // "--" itself is not kept.
        if (onlySources || !a.startsWith(QLatin1Char('-')) || a == QStringLiteral("-")) {
            o.sources << a;
        } else if (a == QStringLiteral("--")) {
            onlySources = true;
        } else if (isOption(a, QStringLiteral("--help"), QStringLiteral("-h"))) {
            o.help = true;
        } else if (isOption(a, QStringLiteral("--tree"))) {
            o.tree = true;
        } else if (isOption(a, QStringLiteral("--embed-original"))) {
            o.embedOriginal = true;
        } else if (isOption(a, QStringLiteral("--resume"))) {
            o.resume = true;
        } else if (isOption(a, QStringLiteral("--page-numbers"))) {
            o.pageNumbers = true;
        } else if (isOption(a, QStringLiteral("--quiet"), QStringLiteral("-q"))) {
            o.quiet = true;
        } else if (isOption(a, QStringLiteral("--output"), QStringLiteral("-o"))) {
            // The name passed is always the long one, so "-o" never matches the "=" form and takes
            // the next argument.
            takeValue(arguments, i, a, QStringLiteral("--output"), &o.output, &error);
            // This catches "--output=" and an empty next argument. A missing value already has its
            // own error.
            if (error.isEmpty() && o.output.isEmpty())
                error = QStringLiteral("--output needs a folder");
        } else if (isOption(a, QStringLiteral("--report"))) {
            takeValue(arguments, i, a, QStringLiteral("--report"), &o.report, &error);
        } else if (isOption(a, QStringLiteral("--attachments"))) {
            takeValue(arguments, i, a, QStringLiteral("--attachments"), &value, &error);
            // When takeValue failed, the value stays empty and matches no word. The error test
            // below then keeps takeValue's message instead of replacing it.
            if (value == QStringLiteral("list"))
                o.attachments = AttachmentMode::List;
            else if (value == QStringLiteral("embed"))
                o.attachments = AttachmentMode::Embed;
            else if (value == QStringLiteral("save"))
                o.attachments = AttachmentMode::Save;
            else if (value == QStringLiteral("append"))
                o.attachments = AttachmentMode::Append;
            else if (error.isEmpty())
                error =
                    QStringLiteral("--attachments takes list, embed, save or append, not \"%1\"")
                        .arg(value);
        } else if (isOption(a, QStringLiteral("--items"))) {
            takeValue(arguments, i, a, QStringLiteral("--items"), &value, &error);
            // Only "mail" or "all" are accepted, and allItems is true just for "all".
            if (value == QStringLiteral("mail") || value == QStringLiteral("all"))
                o.allItems = value == QStringLiteral("all");
            else if (error.isEmpty())
                error = QStringLiteral("--items takes mail or all, not \"%1\"").arg(value);
        } else if (isOption(a, QStringLiteral("--timezone"))) {
            takeValue(arguments, i, a, QStringLiteral("--timezone"), &value, &error);
            if (const auto choice = printout::timeZoneChoiceNamed(value))
                o.timeZone = *choice;
            else if (error.isEmpty())
                error = QStringLiteral("--timezone takes local, utc or a zone name such as "
                                       "Europe/Berlin, not \"%1\"")
                            .arg(value);
        } else if (isOption(a, QStringLiteral("--jobs"), QStringLiteral("-j"))) {
            takeValue(arguments, i, a, QStringLiteral("--jobs"), &value, &error);
            bool number = false;
            const int jobs = value.toInt(&number);
            // For example, "-j 0", "-j 65" and "-j x" are refused, as is a value cut short by a
            // missing argument.
            if (error.isEmpty() && (!number || jobs < 1 || jobs > 64))
                error = QStringLiteral("--jobs takes a number from 1 to 64, not \"%1\"").arg(value);
            o.jobs = jobs;
        } else {
            error = QStringLiteral("unknown option %1").arg(a);
        }
    }
    // Help is answered even when no source or output is given.
    if (!error.isEmpty() || o.help)
        return parsed;
    // Sources are checked first, so with neither given, only the missing source is reported.
    if (o.sources.isEmpty())
        error = QStringLiteral("no source given");
    else if (o.output.isEmpty())
        error = QStringLiteral("no output folder given (--output DIR)");
    return parsed;
}

// Printed as it stands. Every option listed here is a name parseOptions accepts.
QString helpText() {
    return QStringLiteral(
        "Usage: pendrel-export [options] SOURCE... --output DIR\n"
        "\n"
        "Turns stored mail into PDF files, one per message, laid out as the windows\n"
        "print them and named SUBJECT_N.pdf (N counts the messages in source order).\n"
        "\n"
        "SOURCE is an Outlook data file (.pst, .ost), an Outlook Express folder file\n"
        "(.dbx), an mbox file, a message file (.eml, .msg) or a folder of mail, read\n"
        "through: every store and message file in it is found from its content, and\n"
        "maildirs and Thunderbird folders (Name.sbd/) are read as the folders they are.\n"
        "A file or folder given twice (by any path or link) is read once. Files that\n"
        "Outlook wrapped in winmail.dat are shown and saved as the files they are.\n"
        "\n"
        "Options:\n"
        "  -o, --output DIR         folder for the PDFs (made when missing)\n"
        "      --tree               mirror the folders below DIR, each store below a\n"
        "                           folder named after its file (archive/Inbox/...)\n"
        "      --resume             skip messages whose PDF is already complete\n"
        "      --attachments MODE   list: name them in the header block (default)\n"
        "                           embed: also inside the PDF; save: also beside it\n"
        "                           append: as pages after the message, else embedded\n"
        "      --embed-original     also put the message itself inside the PDF\n"
        "      --items WHICH        mail (default), or all: contacts, appointments,\n"
        "                           tasks, notes and lists too, each as its kind prints\n"
        "      --timezone ZONE      local, utc or an IANA zone (default: as written)\n"
        "      --page-numbers       \"Page N of M\" at the foot of every page\n"
        "  -j, --jobs N             pages rendered at once (default: the number of cores)\n"
        "  -q, --quiet              no progress bar and no summary; failures still shown\n"
        "      --report FILE        a CSV line (JSON Lines for FILE.jsonl) for every item:\n"
        "                           source, folder, subject, pdf, status (exported,\n"
        "                           skipped, left out, failed), reason, then the message's\n"
        "                           id, date, from, to, the PDF's pages and SHA-256, ...\n"
        "  -h, --help               show this text\n"
        "\n"
        "Every item ends exported, already there, left out on purpose or failed, and\n"
        "the summary counts each. Ctrl+C (or SIGTERM) finishes the PDFs being written\n"
        "and stops within 2 s; run again with --resume to go on.\n"
        "\n"
        "Exit status: 0 when nothing failed, 1 when some item or source failed, 130\n"
        "(Ctrl+C) or 143 (SIGTERM) when a signal stopped the run, 2 for bad usage.\n");
}

} // namespace pendrel::batch
