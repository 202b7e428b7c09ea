// SPDX-License-Identifier: MIT
#include "WindowTestMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "frmSetup.h"

namespace {

bool g_translationLoaded = false;

// One QApplication for the whole test process, prepared as the program
// prepares it, made when the tests start rather than in main, so that
// listing the tests needs no display.
class ApplicationEnvironment : public ::testing::Environment {
public:
    ApplicationEnvironment(int& argc, char** argv) : m_argc(argc), m_argv(argv) {}

    void SetUp() override {
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
        g_translationLoaded = frmSetup::prepareApplication(*m_app);
    }
    void TearDown() override { m_app.reset(); }

private:
    int& m_argc;
    char** m_argv;
    std::unique_ptr<QApplication> m_app;
};

}  // namespace

bool qvtest::qtTranslationLoaded() { return g_translationLoaded; }

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment(argc, argv));
    return RUN_ALL_TESTS();
}
