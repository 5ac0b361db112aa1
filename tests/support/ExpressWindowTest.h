#pragma once
// The Outlook Express window on a harness of test doubles, built and loaded
// before each test, as the main window shows it.
#include "app/Form2.h"
#include "support/AppHarness.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace pendrel::test {

class ExpressWindowTest : public ::testing::Test {
protected:
    AppHarness h;
    QWidget owner;
    std::unique_ptr<app::Form2> form;

    void SetUp() override {
        form = std::make_unique<app::Form2>(h.ctx, &owner);
        form->Form_Load();
    }
};

} // namespace pendrel::test
