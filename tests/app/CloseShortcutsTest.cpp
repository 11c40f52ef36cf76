/*
 * Checks that windows close by Escape, by the standard close key sequence and, for the
 * preferences, by their Close button. Every test hands closesBy a window and an action; it shows
 * the window, waits until it is active, runs the action and reports whether the window is gone
 * from view.
 */
#include "CloseShortcuts.h"

#include "HelpViewController.h"
#include "PreferenceViewController.h"
#include "SimulatorHome.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

class CloseShortcutsTest : public testing::Test {
protected:
    // Shows the window, sends it the keys and answers whether it closed.
    static bool closesBy(QWidget& window, const std::function<void(QWidget&)>& keys)
    {
        window.show();
        window.activateWindow();
        // Key input needs an active window, so one that is not activated in time counts as not
        // closed.
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        keys(window);
        return !window.isVisible();
    }

    SimulatorHome home;
    // Declared after home, because members are built in order and this one reads home.locations().
    TWAppContext context{home.locations()};
};

TEST_F(CloseShortcutsTest, EscapeAndControlWCloseThePreferencesAndTheHelp)
{
    const QList<std::function<void(QWidget&)>> keys = {
        [](QWidget& window) { QTest::keyClick(&window, Qt::Key_Escape); },
        [](QWidget& window) { QTest::keySequence(&window, QKeySequence::Close); },
    };
    for (int index = 0; index < keys.size(); ++index) {
        PreferenceViewController preferences(context);
        EXPECT_TRUE(closesBy(preferences, keys[index])) << index;
        HelpViewController help;
        EXPECT_TRUE(closesBy(help, keys[index])) << index;
    }
}

TEST_F(CloseShortcutsTest, ThePreferencesHaveACloseButton)
{
    PreferenceViewController preferences(context);
    const auto* buttons = preferences.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(closesBy(preferences, [close](QWidget&) { close->click(); }));
}

TEST_F(CloseShortcutsTest, AnyWindowCanTakeThem)
{
    QWidget window;
    // A plain QWidget does not close on Escape by itself, so the result is due to install.
    CloseShortcuts::install(&window);
    EXPECT_TRUE(closesBy(window, [](QWidget& shown) { QTest::keyClick(&shown, Qt::Key_Escape); }));
}

}
