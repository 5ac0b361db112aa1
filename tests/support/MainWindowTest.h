#pragma once
// The main window over an Outlook held in memory, on a harness of test doubles,
// for the tests that drive it. A test fills the Outlook and the printers before
// or after openWindow(), as its road needs.
#include "app/Form1.h"
#include "outlook/testing/FakeOutlook.h"
#include "support/AppHarness.h"

#include <gtest/gtest.h>
#include <memory>

namespace pendrel::test {

class MainWindowTest : public ::testing::Test {
protected:
    AppHarness h;
    outlook::testing::FakeOutlook outlook;
    std::unique_ptr<app::Form1> form;

    // Builds and loads the window.
    void openWindow() {
        form = std::make_unique<app::Form1>(h.ctx, outlook.factory());
        form->Form_Load();
    }
};

} // namespace pendrel::test
