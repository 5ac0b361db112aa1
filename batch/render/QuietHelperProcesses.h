#pragma once
// The web engine renders in helper processes of its own, started with the first
// pages, and they write their own diagnostics to standard error: libpng, for
// one, warns "iCCP: known incorrect sRGB profile" about many a mail picture
// that decodes and prints fine. On a terminal those lines break the progress bar
// and read as trouble with the export, which reports every real failure itself
// with its message and reason.
//
// While an object of this class lives, standard error is /dev/null, so the
// processes started meanwhile keep it for their whole life; standard error comes
// back when the object ends. The program's own reports go to a copy of standard
// error made before (pendrel-export's main), so nothing it says is lost
// meanwhile. PENDREL_DEBUG (as for the program's own diagnostics) keeps the
// helper processes talking.
namespace pendrel::batch {

class QuietHelperProcesses {
public:
    explicit QuietHelperProcesses(bool quiet);
    ~QuietHelperProcesses();
    QuietHelperProcesses(const QuietHelperProcesses&) = delete;
    QuietHelperProcesses& operator=(const QuietHelperProcesses&) = delete;

private:
    int savedError_ = -1;
};

} // namespace pendrel::batch
