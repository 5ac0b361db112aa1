#include "batch/Options.h"

namespace pendrel::batch {

namespace {

// The value of an option given as "--name VALUE" or "--name=VALUE".
bool takeValue(const QStringList& arguments, qsizetype& i, const QString& argument,
               const QString& name, QString* value, QString* error) {
    if (argument.startsWith(name + QLatin1Char('='))) {
        *value = argument.mid(name.size() + 1);
        return true;
    }
    if (i + 1 >= arguments.size()) {
        *error = argument + QStringLiteral(" needs a value");
        return true;
    }
    *value = arguments[++i];
    return true;
}

bool isOption(const QString& argument, const QString& longName, const QString& shortName = {}) {
    return argument == longName || argument.startsWith(longName + QLatin1Char('=')) ||
           (!shortName.isEmpty() && argument == shortName);
}

} // namespace

ParsedOptions parseOptions(const QStringList& arguments, int defaultJobs) {
    ParsedOptions parsed;
    Options& o = parsed.options;
    o.jobs = std::max(1, defaultJobs);
    QString& error = parsed.error;
    bool onlySources = false;
    for (qsizetype i = 0; i < arguments.size() && error.isEmpty(); ++i) {
        const QString& a = arguments[i];
        QString value;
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
        } else if (isOption(a, QStringLiteral("--bates"))) {
            takeValue(arguments, i, a, QStringLiteral("--bates"), &value, &error);
            if (error.isEmpty()) {
                const ParsedBates bates = parseBates(value);
                o.bates = bates.numbering;
                error = bates.error;
            }
        } else if (isOption(a, QStringLiteral("--dedup"))) {
            o.dedup = true;
        } else if (isOption(a, QStringLiteral("--merge-reports"))) {
            o.mergeReports = true;
        } else if (isOption(a, QStringLiteral("--shard"))) {
            takeValue(arguments, i, a, QStringLiteral("--shard"), &value, &error);
            const QStringList parts = value.split(QLatin1Char('/'));
            bool indexRead = false;
            bool countRead = false;
            o.shardIndex = parts.value(0).toInt(&indexRead);
            o.shardCount = parts.value(1).toInt(&countRead);
            if (error.isEmpty() &&
                (parts.size() != 2 || !indexRead || !countRead || o.shardCount < 1 ||
                 o.shardIndex < 1 || o.shardIndex > o.shardCount))
                error = QStringLiteral("--shard takes K/N, run K of N with K from 1 to N, "
                                       "not \"%1\"")
                            .arg(value);
        } else if (isOption(a, QStringLiteral("--folder"))) {
            takeValue(arguments, i, a, QStringLiteral("--folder"), &value, &error);
            if (error.isEmpty())
                o.choice.folders << value;
        } else if (isOption(a, QStringLiteral("--since")) ||
                   isOption(a, QStringLiteral("--until"))) {
            const QString name = a.section(QLatin1Char('='), 0, 0);
            takeValue(arguments, i, a, name, &value, &error);
            const QDate day = QDate::fromString(value, Qt::ISODate);
            if (error.isEmpty() && !day.isValid())
                error = QStringLiteral("%1 takes a date such as 2021-12-31, not \"%2\"")
                            .arg(name, value);
            (name == QStringLiteral("--since") ? o.choice.since : o.choice.until) = day;
        } else if (isOption(a, QStringLiteral("--find"))) {
            takeValue(arguments, i, a, QStringLiteral("--find"), &o.choice.find, &error);
            if (error.isEmpty() && o.choice.find.isEmpty())
                error = QStringLiteral("--find needs a text");
        } else if (isOption(a, QStringLiteral("--quiet"), QStringLiteral("-q"))) {
            o.quiet = true;
        } else if (isOption(a, QStringLiteral("--output"), QStringLiteral("-o"))) {
            takeValue(arguments, i, a, QStringLiteral("--output"), &o.output, &error);
            if (error.isEmpty() && o.output.isEmpty())
                error = QStringLiteral("--output needs a folder");
        } else if (isOption(a, QStringLiteral("--report"))) {
            takeValue(arguments, i, a, QStringLiteral("--report"), &o.report, &error);
        } else if (isOption(a, QStringLiteral("--attachments"))) {
            takeValue(arguments, i, a, QStringLiteral("--attachments"), &value, &error);
            if (value == QStringLiteral("list"))
                o.attachments = AttachmentMode::List;
            else if (value == QStringLiteral("embed"))
                o.attachments = AttachmentMode::Embed;
            else if (value == QStringLiteral("save"))
                o.attachments = AttachmentMode::Save;
            else if (error.isEmpty())
                error = QStringLiteral("--attachments takes list, embed or save, not \"%1\"")
                            .arg(value);
        } else if (isOption(a, QStringLiteral("--items"))) {
            takeValue(arguments, i, a, QStringLiteral("--items"), &value, &error);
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
            if (error.isEmpty() && (!number || jobs < 1 || jobs > 64))
                error = QStringLiteral("--jobs takes a number from 1 to 64, not \"%1\"").arg(value);
            o.jobs = jobs;
        } else {
            error = QStringLiteral("unknown option %1").arg(a);
        }
    }
    if (!error.isEmpty() || o.help)
        return parsed;
    if (o.mergeReports) {
        if (o.sources.isEmpty())
            error = QStringLiteral("--merge-reports needs the reports to merge");
        return parsed;
    }
    if (o.sources.isEmpty())
        error = QStringLiteral("no source given");
    else if (o.bates && o.shardCount > 1)
        // A shard cannot know the pages of the messages of the other shards.
        error = QStringLiteral("--bates numbers the whole run's pages in one run; it cannot be "
                               "split with --shard");
    else if (o.output.isEmpty())
        error = QStringLiteral("no output folder given (--output DIR)");
    return parsed;
}

QString helpText() {
    return QStringLiteral(
        "Usage: pendrel-export [options] SOURCE... --output DIR\n"
        "       pendrel-export --merge-reports REPORT... > all.csv\n"
        "\n"
        "Turns stored mail into PDF files, one per message, named SUBJECT_N.pdf (N\n"
        "counts the messages in source order). SOURCE is a .pst, .ost, .dbx, mbox,\n"
        ".eml or .msg file, or a folder of mail read through (maildirs, Thunderbird).\n"
        "\n"
        "Options:\n"
        "  -o, --output DIR         folder for the PDFs (made when missing)\n"
        "      --tree               mirror the folders below DIR (archive/Inbox/...)\n"
        "      --resume             skip messages whose PDF is already complete\n"
        "      --attachments MODE   list: name them in the header block (default)\n"
        "                           embed: also put them inside the PDF\n"
        "                           save: also write them beside the PDF\n"
        "      --embed-original     also put the message itself inside the PDF\n"
        "      --items WHICH        mail (default), or all: contacts, appointments, ...\n"
        "      --timezone ZONE      local, utc or an IANA zone (default: as written)\n"
        "      --page-numbers       \"Page N of M\" at the foot of every page\n"
        "      --bates PREFIX[:START[:DIGITS]]  a number on each page, continuous over\n"
        "                           the run (default START 1, DIGITS 6: PREFIX000001)\n"
        "Choosing messages (the others are left out as filtered and take no number):\n"
        "      --folder GLOB        in a folder matching GLOB (Inbox/**); repeatable\n"
        "      --since DATE, --until DATE   dated from / up to DATE (2021-12-31)\n"
        "      --find TEXT          body, sender or date holds TEXT, as the window finds\n"
        "      --dedup              a copy of an earlier message is left out\n"
        "      --shard K/N          only share K of N, named as the whole run names it\n"
        "Running:\n"
        "  -j, --jobs N             pages rendered at once (default: the number of cores)\n"
        "  -q, --quiet              no progress bar and no summary; failures still shown\n"
        "      --report FILE        a CSV line (JSON Lines for FILE.jsonl) per item:\n"
        "                           source, folder, subject, pdf, status (exported,\n"
        "                           skipped, left out, failed), reason, the message's\n"
        "                           id, date, from, to, the PDF's pages and SHA-256, ...\n"
        "      --merge-reports      merge the reports of a run's shards in run order\n"
        "  -h, --help               show this text\n"
        "\n"
        "Ctrl+C (or SIGTERM) finishes the PDFs being written; --resume goes on.\n"
        "Exit status: 0 when nothing failed, 1 when some item or source failed, 130\n"
        "(Ctrl+C) or 143 (SIGTERM) when a signal stopped the run, 2 for bad usage.\n");
}

} // namespace pendrel::batch
