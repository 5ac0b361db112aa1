#include "batch/commandline/Options.h"

#include <QCommandLineParser>

namespace pendrel::batch {

namespace {

// Every option, by its names; `value` names what one that takes a value takes.
struct KnownOption {
    QStringList names;
    QString value;
};

const QList<KnownOption>& knownOptions() {
    static const QList<KnownOption> options = {
        {{"o", "output"}, "DIR"}, {{"tree"}, {}},
        {{"resume"}, {}},         {{"attachments"}, "MODE"},
        {{"embed-original"}, {}}, {{"items"}, "WHICH"},
        {{"timezone"}, "ZONE"},   {{"page-numbers"}, {}},
        {{"bates"}, "NUMBERING"}, {{"folder"}, "GLOB"},
        {{"since"}, "DATE"},      {{"until"}, "DATE"},
        {{"find"}, "TEXT"},       {{"dedup"}, {}},
        {{"shard"}, "K/N"},       {{"j", "jobs"}, "N"},
        {{"q", "quiet"}, {}},     {{"progress"}, {}},
        {{"report"}, "FILE"},     {{"merge-reports"}, {}},
        {{"h", "help"}, {}},      {{"version"}, {}},
        {{"overwrite"}, {}},      {{"paper"}, "SIZE"},
        {{"name"}, "NAMING"},     {{"load-file"}, "DIR"},
        {{"custodian"}, "NAME"},  {{"pdfa"}, {}},
        {{"count-pages"}, "DIR"}, {{"counted-pages"}, "DIR"},
    };
    return options;
}

// A long option may be shortened to any start that names only it (--out for
// --output), as GNU tools allow; the parser itself knows whole names only.
QStringList withWholeNames(const QStringList& arguments) {
    QStringList out;
    bool onlySources = false;
    for (const QString& argument : arguments) {
        if (onlySources || !argument.startsWith(QStringLiteral("--")) || argument.size() == 2) {
            onlySources = onlySources || argument == QStringLiteral("--");
            out << argument;
            continue;
        }
        const QString name = argument.mid(2).section(QLatin1Char('='), 0, 0);
        const QString rest = argument.mid(2 + name.size());
        QStringList candidates;
        for (const KnownOption& known : knownOptions()) {
            const QString whole = known.names.last();
            if (whole == name) {
                candidates = {whole};
                break;
            }
            if (whole.size() > 1 && whole.startsWith(name))
                candidates << whole;
        }
        out << (candidates.size() == 1 ? QStringLiteral("--") + candidates[0] + rest : argument);
    }
    return out;
}

} // namespace

ParsedOptions parseOptions(const QStringList& arguments, int defaultJobs) {
    ParsedOptions parsed;
    Options& o = parsed.options;
    o.jobs = std::max(1, defaultJobs);
    QString& error = parsed.error;

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    for (const KnownOption& known : knownOptions())
        parser.addOption(QCommandLineOption(known.names, {}, known.value));
    if (!parser.parse(QStringList{QStringLiteral("pendrel-export")} + withWholeNames(arguments))) {
        error = parser.errorText();
        return parsed;
    }
    const auto has = [&](const char* name) { return parser.isSet(QLatin1String(name)); };
    const auto value = [&](const char* name) { return parser.value(QLatin1String(name)); };
    o.help = has("help");
    o.version = has("version");
    o.sources = parser.positionalArguments();
    o.tree = has("tree");
    o.resume = has("resume");
    o.overwrite = has("overwrite");
    o.embedOriginal = has("embed-original");
    o.pageNumbers = has("page-numbers");
    o.pdfa = has("pdfa");
    o.dedup = has("dedup");
    o.quiet = has("quiet");
    o.progress = has("progress");
    o.mergeReports = has("merge-reports");
    o.output = value("output");
    o.report = value("report");
    o.loadFile = value("load-file");
    o.custodian = value("custodian");
    o.countPages = value("count-pages");
    o.countedPages = value("counted-pages");
    o.choice.folders = parser.values(QStringLiteral("folder"));
    o.choice.find = value("find");

    // The first value that cannot be used is the one reported.
    const auto refuse = [&](const QString& why) {
        if (error.isEmpty())
            error = why;
    };
    if (has("output") && o.output.isEmpty())
        refuse(QStringLiteral("--output needs a folder"));
    if (has("attachments")) {
        const QString mode = value("attachments");
        if (mode == QStringLiteral("list"))
            o.attachments = AttachmentMode::List;
        else if (mode == QStringLiteral("embed"))
            o.attachments = AttachmentMode::Embed;
        else if (mode == QStringLiteral("save"))
            o.attachments = AttachmentMode::Save;
        else if (mode == QStringLiteral("append"))
            o.attachments = AttachmentMode::Append;
        else if (mode == QStringLiteral("documents"))
            o.attachments = AttachmentMode::Documents;
        else
            refuse(QStringLiteral(
                       "--attachments takes list, embed, save, append or documents, not \"%1\"")
                       .arg(mode));
    }
    if (has("load-file") && o.loadFile.isEmpty())
        refuse(QStringLiteral("--load-file needs a folder"));
    if (has("count-pages") && o.countPages.isEmpty())
        refuse(QStringLiteral("--count-pages needs a folder"));
    if (has("counted-pages") && o.countedPages.isEmpty())
        refuse(QStringLiteral("--counted-pages needs a folder"));
    if (has("custodian") && o.custodian.trimmed().isEmpty())
        refuse(QStringLiteral("--custodian needs a name"));
    if (has("name")) {
        const QString naming = value("name");
        if (naming == QStringLiteral("subject") || naming == QStringLiteral("bates"))
            o.nameBates = naming == QStringLiteral("bates");
        else
            refuse(QStringLiteral("--name takes subject or bates, not \"%1\"").arg(naming));
    }
    if (has("items")) {
        const QString which = value("items");
        if (which == QStringLiteral("mail") || which == QStringLiteral("all"))
            o.allItems = which == QStringLiteral("all");
        else
            refuse(QStringLiteral("--items takes mail or all, not \"%1\"").arg(which));
    }
    if (has("timezone")) {
        if (const auto choice = printout::timeZoneChoiceNamed(value("timezone")))
            o.timeZone = *choice;
        else
            refuse(QStringLiteral("--timezone takes local, utc or a zone name such as "
                                  "Europe/Berlin, not \"%1\"")
                       .arg(value("timezone")));
    }
    if (has("paper")) {
        if (const auto paper = paperNamed(value("paper")))
            o.paper = *paper;
        else
            refuse(QStringLiteral("--paper takes a4, letter or legal, not \"%1\"")
                       .arg(value("paper")));
    }
    if (has("bates")) {
        const ParsedBates bates = parseBates(value("bates"));
        o.bates = bates.numbering;
        if (!bates.error.isEmpty())
            refuse(bates.error);
    }
    for (const char* name : {"since", "until"}) {
        if (!has(name))
            continue;
        const QDate day = QDate::fromString(value(name), Qt::ISODate);
        if (!day.isValid())
            refuse(QStringLiteral("--%1 takes a date such as 2021-12-31, not \"%2\"")
                       .arg(QLatin1String(name), value(name)));
        (qstrcmp(name, "since") == 0 ? o.choice.since : o.choice.until) = day;
    }
    if (has("find") && o.choice.find.isEmpty())
        refuse(QStringLiteral("--find needs a text"));
    if (has("shard")) {
        const QStringList parts = value("shard").split(QLatin1Char('/'));
        bool indexRead = false;
        bool countRead = false;
        o.shardIndex = parts.value(0).toInt(&indexRead);
        o.shardCount = parts.value(1).toInt(&countRead);
        if (parts.size() != 2 || !indexRead || !countRead || o.shardCount < 1 || o.shardIndex < 1 ||
            o.shardIndex > o.shardCount)
            refuse(QStringLiteral("--shard takes K/N, run K of N with K from 1 to N, not \"%1\"")
                       .arg(value("shard")));
    }
    if (has("jobs")) {
        bool number = false;
        o.jobs = value("jobs").toInt(&number);
        if (!number || o.jobs < 1 || o.jobs > 64)
            refuse(QStringLiteral("--jobs takes a number from 1 to 64, not \"%1\"")
                       .arg(value("jobs")));
    }
    if (!error.isEmpty() || o.help || o.version)
        return parsed;
    if (o.mergeReports) {
        if (o.sources.isEmpty())
            error = QStringLiteral("--merge-reports needs the reports to merge");
        return parsed;
    }
    const bool counting = !o.countPages.isEmpty();
    if (o.sources.isEmpty())
        error = QStringLiteral("no source given");
    else if (counting && (o.resume || !o.countedPages.isEmpty()))
        // A count is made whole in one pass, and from nothing already counted.
        error = QStringLiteral("--count-pages counts every page afresh: give it without "
                               "--resume and --counted-pages");
    else if (o.output.isEmpty() && !counting)
        error = QStringLiteral("no output folder given (--output DIR)");
    else if (o.resume && o.overwrite)
        // --resume keeps the PDFs there; --overwrite writes them again.
        error = QStringLiteral("--resume keeps the PDFs already there and --overwrite writes "
                               "them again: give one of them");
    else if (o.bates && o.shardCount > 1 && !counting && o.countedPages.isEmpty())
        // A shard does not render the messages of the others: their pages
        // come from a counting pass.
        error = QStringLiteral("--bates with --shard numbers each shard's pages from the whole "
                               "run's: count them first with --count-pages DIR (the same "
                               "command), then give --counted-pages DIR");
    else if (!o.countedPages.isEmpty() && !o.bates)
        error = QStringLiteral("--counted-pages numbers the pages for --bates: give --bates too");
    else if (o.nameBates && !o.bates)
        error = QStringLiteral("--name bates names each PDF after its first Bates number: give "
                               "--bates too");
    else if (!o.loadFile.isEmpty() && !o.bates)
        // Every document and page of a load file is known by its Bates number.
        error = QStringLiteral("--load-file lists documents and pages by their Bates numbers: "
                               "give --bates too");
    return parsed;
}

QString helpText() {
    return QStringLiteral(
        "Usage: pendrel-export [options] SOURCE... --output DIR\n"
        "       pendrel-export --merge-reports REPORT... > all.csv\n"
        "\n"
        "Turns stored mail into PDFs, one per message: SUBJECT_N.pdf, N in source order.\n"
        "SOURCE: a .pst, .ost, .dbx, mbox, .eml or .msg file, or a folder of mail.\n"
        "\n"
        "Options:\n"
        "  -o, --output DIR         folder for the PDFs (made when missing)\n"
        "      --tree               mirror the folders below DIR (archive/Inbox/...)\n"
        "      --resume             go on with DIR's run (same options): skip whole PDFs\n"
        "      --overwrite          DIR may hold another run: write this one's over it\n"
        "      --attachments MODE   list (default); embed: in the PDF; save: beside it;\n"
        "                           append: as pages; documents: numbered, after it\n"
        "      --embed-original, --pdfa  the message itself inside the PDF; PDF/A-3b\n"
        "      --items WHICH        mail (default), or all: contacts, appointments, ...\n"
        "      --timezone ZONE      local, utc or an IANA zone (default: as written)\n"
        "      --paper SIZE         a4 (default), letter or legal: the printout's pages\n"
        "      --page-numbers       \"Page N of M\" at the foot of every page\n"
        "      --bates PREFIX[:START[:DIGITS]]  a number on each page, continuous over\n"
        "                           the run (default START 1, DIGITS 6: PREFIX000001)\n"
        "      --name bates         name each PDF after its first Bates number\n"
        "      --load-file DIR      review load files (dat, opt, TEXT); --custodian NAME\n"
        "Choosing messages (the others are left out as filtered and take no number):\n"
        "      --folder GLOB        in a folder matching GLOB (Inbox/**); repeatable\n"
        "      --since DATE, --until DATE   dated from / up to DATE (2021-12-31)\n"
        "      --find TEXT          body, sender or date holds TEXT, as the window finds\n"
        "      --dedup              a copy of an earlier message is left out\n"
        "      --shard K/N          only share K of N, named as the whole run names it;\n"
        "                           --bates: --count-pages DIR, then --counted-pages DIR\n"
        "  -j, --jobs N             pages rendered at once (default: the number of cores)\n"
        "  -q, --quiet              no progress bar and no summary; failures still shown\n"
        "      --progress           without a terminal, a line for each tenth of the run\n"
        "      --report FILE        a CSV line per item (FILE.jsonl: JSON Lines; -: the\n"
        "                           standard output): source, pdf, status, reason, ...\n"
        "      --merge-reports      merge the reports of a run's shards in run order\n"
        "  -h, --help, --version    this text; the versions of the program and libraries\n"
        "Ctrl+C (or SIGTERM) finishes the PDFs being written; --resume goes on.\n"
        "Exit status: 0 nothing failed; 1 an item failed or Bates numbers ran out;\n"
        "130/143 stopped by Ctrl+C/SIGTERM; 2 bad usage or DIR holds another run.\n");
}

} // namespace pendrel::batch
