#pragma once
// How the windows look and where they sit: centring, the button-face recolouring,
// the optional skin, and the occasional visit to the maker's home page.
#include "app/SkinFramework.h"
#include "platform/Clock.h"
#include "platform/Shell.h"

class QWidget;

namespace pendrel::app {

// The colour value the recoloured controls carry: the system colour "button face".
inline constexpr unsigned long kButtonFace = 0x8000000FUL;

// Places the window in the middle of its screen.
void CenterForm(QWidget& window);

// Gives the window and its option buttons, check boxes, frames and labels the
// button-face colour; other controls keep theirs.
void RecolourForm(QWidget& window);

// When programFolder/x/o.cjs exists: recolours the window and has the skin engine
// load that file and skin the window. Without the file nothing changes and the
// engine is not called.
void ApplySkin(QWidget& window, SkinFramework& engine, const QString& programFolder);

// Opens the maker's home page with a chance of 1 in 100 (a draw of 7 in 1..100),
// seeded from the time of day.
void OpenHomePageByChance(const platform::Clock& clock, platform::RandomSource& random,
                          platform::Shell& shell);

} // namespace pendrel::app
