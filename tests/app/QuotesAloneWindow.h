#pragma once
// A test's fixture: the application launched and "独立行情" chosen, its main window up with quotes
// alone and no trade login, for tests that then size the window or log in.

#include <gtest/gtest.h>

#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "platform/ui/Window.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"

class QuotesAloneWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(driver.launch());
        ASSERT_TRUE(openQuotesAlone(driver));
    }
    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    ui::Window& window() { return driver.app().myWindowsController()->window(); }

    AppDriver driver;
};
