#pragma once
// The fonts the programs print with: a fontconfig configuration of their own
// (resources/fonts/pendrel-fonts.conf, installed beside the programs) that names
// only the fonts of the packages the program depends on. Whatever else a machine
// has, and whatever FONTCONFIG_FILE the user set, never changes a printed page.
//
// PENDREL_FONT_CONFIG names another configuration in its place: the tests use it
// to print with fewer fonts.
#include <QString>
#include <memory>

namespace pendrel::platform {

// The configuration file the programs print with: PENDREL_FONT_CONFIG when set,
// else pendrel-fonts.conf beside the program (a build keeps it in the program
// folder, as the installed package does). "" when neither exists.
QString fontConfigFile();

// Points fontconfig, in this process and every process it starts (the web
// engine's helpers), at fontConfigFile(), overriding FONTCONFIG_FILE and
// FONTCONFIG_PATH as the environment had them. Call before the first font is
// looked up (before the application object exists).
void useOwnFontSet();

// Which characters the fonts of a configuration can draw: the union of the
// character sets of every font in it.
class FontCoverage {
public:
    // The coverage of the configuration in `file`; of fontconfig's default
    // configuration when `file` is "" or cannot be read.
    explicit FontCoverage(const QString& file);
    ~FontCoverage();
    FontCoverage(const FontCoverage&) = delete;
    FontCoverage& operator=(const FontCoverage&) = delete;

    bool covers(char32_t character) const;

    // The coverage of fontConfigFile(), read once per process. Safe from any thread.
    static const FontCoverage& printed();

private:
    struct Set;
    std::unique_ptr<Set> set_;
};

} // namespace pendrel::platform
