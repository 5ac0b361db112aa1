/*
 * Chooses the fontconfig file the programs print with, exports it through the environment before
 * fonts load, and measures which characters its fonts cover. fontConfigFile picks the path, and
 * useOwnFontSet sets FONTCONFIG_FILE to it for this process and its children. FontCoverage loads a
 * separate FcConfig from the same path and merges every listed font's character set into one set,
 * which is all it keeps. printed() builds that coverage once per process.
 */
#include "platform/FontSet.h"

#include <QFile>
#include <QFileInfo>
#include <fontconfig/fontconfig.h>

namespace pendrel::platform {

namespace {

constexpr char kConfigName[] = "pendrel-fonts.conf";

// The folder of the running program. The application object may not exist yet,
// so not QCoreApplication::applicationDirPath().
QString programFolder() {
    // /proc/self/exe is resolved to the real executable, so a link to the program still finds the
    // folder it lives in.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
        .absolutePath();
}

} // namespace

QString fontConfigFile() {
    const QString chosen = qEnvironmentVariable("PENDREL_FONT_CONFIG");
    if (!chosen.isEmpty())
        return QFileInfo(chosen).absoluteFilePath();
    const QString beside = programFolder() + u'/' + QLatin1String(kConfigName);
    return QFileInfo::exists(beside) ? beside : QString();
}

void useOwnFontSet() {
    const QString file = fontConfigFile();
    if (file.isEmpty())
        return;
    // FONTCONFIG_PATH would let an <include> of a relative name reach the user's
    // folders; ours has none, and no other path is looked in.
    qunsetenv("FONTCONFIG_PATH");
    qputenv("FONTCONFIG_FILE", QFile::encodeName(file));
}

struct FontCoverage::Set {
    FcCharSet* characters = nullptr;
};

FontCoverage::FontCoverage(const QString& file) : set_(std::make_unique<Set>()) {
    set_->characters = FcCharSetCreate();
    FcConfig* config = FcConfigCreate();
    const QByteArray path = QFile::encodeName(file);
    // An empty name is never parsed, and a parse or build failure falls through to the default
    // configuration.
    bool loaded =
        !file.isEmpty() &&
        FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(path.constData()), FcTrue) &&
        FcConfigBuildFonts(config);
    if (!loaded) {
        FcConfigDestroy(config);
        // FcInitLoadConfigAndFonts can give null, which leaves the character set empty.
        config = FcInitLoadConfigAndFonts();
    }
    if (!config)
        return;
    FcPattern* any = FcPatternCreate();
    // Only FC_CHARSET is asked for, so each listed font pattern carries just its character set.
    FcObjectSet* wanted = FcObjectSetBuild(FC_CHARSET, nullptr);
    FcFontSet* fonts = FcFontList(config, any, wanted);
    if (fonts) {
        for (int i = 0; i < fonts->nfont; ++i) {
            FcCharSet* characters = nullptr;
            if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &characters) == FcResultMatch)
                FcCharSetMerge(set_->characters, characters, nullptr);
        }
        FcFontSetDestroy(fonts);
    }
    FcObjectSetDestroy(wanted);
    FcPatternDestroy(any);
    // The merged set is a separate object owned by set_, so it outlives the configuration
    // destroyed here.
    FcConfigDestroy(config);
}

FontCoverage::~FontCoverage() {
    FcCharSetDestroy(set_->characters);
}

bool FontCoverage::covers(char32_t character) const {
    return FcCharSetHasChar(set_->characters, character);
}

const FontCoverage& FontCoverage::printed() {
    // A function-local static is initialised only once, even when several threads reach it
    // together.
    static const FontCoverage coverage(fontConfigFile());
    return coverage;
}

} // namespace pendrel::platform
