#pragma once
// The skin engine the main window drives, addressed by member and property
// numbers as the window has always called it:
//   member 2 (path, ini name)  load a skin file
//   property 1                 option flags (bit 0: apply to the whole application)
//   properties 5 and 10        apply colours / apply metrics
//   member 3 (window handle)   apply the loaded skin to that window
// On this platform the skin file is a Qt style sheet.
#include <QString>
#include <QVariant>

namespace pendrel::app {

class SkinFramework {
public:
    static constexpr int LoadSkin = 2;
    static constexpr int ApplyWindow = 3;
    static constexpr int Options = 1;
    static constexpr int ApplyColors = 5;
    static constexpr int ApplyMetrics = 10;

    virtual ~SkinFramework() = default;
    virtual QVariant call(int member, const QVariantList& arguments) = 0;
    virtual QVariant get(int property) const = 0;
    virtual void put(int property, const QVariant& value) = 0;
};

// The engine of this platform: reads the skin file as a Qt style sheet and sets
// it on the window it is told to skin.
class StyleSheetSkin final : public SkinFramework {
public:
    QVariant call(int member, const QVariantList& arguments) override;
    QVariant get(int property) const override;
    void put(int property, const QVariant& value) override;

    const QString& styleSheet() const { return styleSheet_; }

private:
    QString styleSheet_;
    long options_ = 0;
    bool applyColors_ = false;
    bool applyMetrics_ = false;
};

} // namespace pendrel::app
