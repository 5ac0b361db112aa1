#pragma once
// The desktop shell: the user's desktop folder and opening a web address.
#include <QString>
#include <optional>

namespace pendrel::platform {

class Shell {
public:
    virtual ~Shell() = default;
    // The user's desktop folder (XDG), without a final "/"; nothing when the
    // platform cannot name one.
    virtual std::optional<QString> desktopFolder() const = 0;
    // Opens the address with the user's browser; false when nothing could open it.
    virtual bool openUrl(const QString& address) = 0;
};

class DesktopShell final : public Shell {
public:
    std::optional<QString> desktopFolder() const override;
    bool openUrl(const QString& address) override;
};

} // namespace pendrel::platform
