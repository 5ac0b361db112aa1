/*
 * Wraps a QSettings INI file that keeps every key under one section. Each write is synced to disk
 * at once, and typed reads go through the text conversions below, which use the C locale so that
 * stored numbers read back the same on any system.
 */
#include "core/SettingsStore.h"

#include <QLocale>

namespace pendrel::core {

namespace {
const QString kSection = QStringLiteral("Pendrel");
QString keyPath(const QString& key) {
    return kSection + QLatin1Char('/') + key;
}
} // namespace

// The per-user INI file, which Qt locates from the organisation and application names.
SettingsStore::SettingsStore()
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            QStringLiteral("Tarnwick"),
                                            QStringLiteral("Pendrel"))) {}

SettingsStore::SettingsStore(const QString& filePath)
    : settings_(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {}

SettingsStore::~SettingsStore() = default;
SettingsStore::SettingsStore(SettingsStore&&) noexcept = default;
SettingsStore& SettingsStore::operator=(SettingsStore&&) noexcept = default;

QString SettingsStore::read(const QString& key, const QString& defaultValue) const {
    const QVariant value = settings_->value(keyPath(key));
    // An absent key gives an invalid value, so the default is returned and nothing is written.
    return value.isValid() ? value.toString() : defaultValue;
}

QString SettingsStore::read(const QString& key, double defaultValue) const {
    // The numeric default becomes text first, so the result is always text: a missing key with
    // default 0.5 gives "0.5".
    return read(key, numberToText(defaultValue));
}

void SettingsStore::write(const QString& key, const QString& value) {
    settings_->setValue(keyPath(key), value);
    settings_->sync();
}

bool SettingsStore::contains(const QString& key) const {
    return settings_->contains(keyPath(key));
}

bool SettingsStore::readBool(const QString& key, double defaultValue) const {
    // A stored value that is neither a truth word nor a number, such as "yes", falls back to
    // whether the default is nonzero.
    return textToBool(read(key, defaultValue)).value_or(defaultValue != 0);
}

double SettingsStore::readNumber(const QString& key, double defaultValue) const {
    return textToNumber(read(key, defaultValue)).value_or(defaultValue);
}

QString SettingsStore::fileName() const {
    return settings_->fileName();
}

std::optional<bool> textToBool(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        return false;
    if (const auto number = textToNumber(trimmed))
        return *number != 0;
    return std::nullopt;
}

std::optional<double> textToNumber(const QString& text) {
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (ok)
        return value;
    return std::nullopt;
}

QString numberToText(double value) {
    return QLocale::c().toString(value, 'g', 15);
}

QString boolToText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace pendrel::core
