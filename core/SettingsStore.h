#pragma once
// The per-user settings: text values under application "Tarnwick", section
// "Pendrel". A read returns the default when the key is absent and never creates
// it; a write replaces the value at once.
#include <QSettings>
#include <QString>
#include <memory>
#include <optional>

namespace pendrel::core {

class SettingsStore {
public:
    // The current user's store (the Qt settings file of "Tarnwick"/"Pendrel" in
    // the XDG configuration folder).
    SettingsStore();
    // A store kept in the given file; tests use their own.
    explicit SettingsStore(const QString& filePath);
    ~SettingsStore();
    SettingsStore(SettingsStore&&) noexcept;
    SettingsStore& operator=(SettingsStore&&) noexcept;

    QString read(const QString& key, const QString& defaultValue) const;
    QString read(const QString& key, double defaultValue) const;
    void write(const QString& key, const QString& value);
    bool contains(const QString& key) const;

    // Conversions of the stored text. A value that is no truth value or number
    // falls back to the default.
    bool readBool(const QString& key, double defaultValue) const;
    double readNumber(const QString& key, double defaultValue) const;

    QString fileName() const;

private:
    std::unique_ptr<QSettings> settings_;
};

// "True"/"False" in any case, or a number (0 false, otherwise true).
std::optional<bool> textToBool(const QString& text);
std::optional<double> textToNumber(const QString& text);
// How a number becomes the text of a default: 1 -> "1", 0.5 -> "0.5".
QString numberToText(double value);
// How a truth value is stored: "True" or "False".
QString boolToText(bool value);

} // namespace pendrel::core
