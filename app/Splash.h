#pragma once
// The splash window: the first picture of the program folder's Splash/ shown for
// four seconds at start-up, with a check box that turns it off for later starts.
#include "app/SplashLayout.h"
#include "core/AppContext.h"

#include <QWidget>
#include <optional>

class QCheckBox;
class QLabel;

namespace pendrel::app {

class Splash final : public QWidget {
    Q_OBJECT
public:
    explicit Splash(core::AppContext& ctx);

    QLabel* Image1;
    QCheckBox* Check1; // "Hide this at next startup"

    // Shows the window for 4 seconds while window events run, then hides it; does
    // nothing when the user turned it off or no readable picture is found.
    void SplashShow();
    void Check1_Click();

    // The layout of the last showing, in twips.
    const std::optional<SplashLayout>& layout() const { return layout_; }
    // Whether the window was shown at least once.
    bool wasShown() const { return shownCount_ > 0; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    core::AppContext& ctx_;
    std::optional<SplashLayout> layout_;
    int shownCount_ = 0;
};

} // namespace pendrel::app
