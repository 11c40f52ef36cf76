/*
 * Tests StatusPresenter on the status bar of a plain QMainWindow. A refresh is announced with
 * refreshStarted() and ended by a scan result or an unreadable directory; the tests follow the
 * text, the duration and the Preferences button through that sequence. Two further tests cover a
 * presenter without a status bar and a text too long for its label.
 */
#include "StatusPresenter.h"

#include <QLabel>
#include <QMainWindow>
#include <QRegularExpression>
#include <QAction>
#include <QStatusBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class StatusPresenterTest : public testing::Test {
protected:
    QMainWindow window;
    // Built after the window whose status bar it uses, and destroyed before it.
    StatusPresenter status{window.statusBar()};
};

TEST_F(StatusPresenterTest, ARefreshTheWindowAskedForShowsItsTimeOnce)
{
    status.refreshStarted();
    EXPECT_EQ(status.statusText(), QStringLiteral("Refreshing the simulator devices…"));

    // The numbers are devices, applications and packages, in that order.
    status.showScanResult({3, 5, 2});
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^3 devices · 5 applications · 2 packages · \\d+\\.\\d\\d s$"))
                    .match(status.statusText())
                    .hasMatch())
        << status.statusText().toStdString();
    EXPECT_EQ(window.statusBar()->accessibleDescription(), status.statusText());

    // A refresh caused by the disk has no start the window saw.
    status.showScanResult({1, 1, 1});
    // The first result used up the start time, so this one carries no duration. Counts of one take
    // the singular.
    EXPECT_EQ(status.statusText(), QStringLiteral("1 device · 1 application · 1 package"));
}

TEST_F(StatusPresenterTest, AnUnreadableDirectorySaysWhetherAccessWasRefused)
{
    status.refreshStarted();
    QAction preferences(QStringLiteral("Preferences…"));
    status.setPreferencesAction(&preferences);
    const auto* offer = window.statusBar()->findChild<QToolButton*>(QStringLiteral("statusPreferencesButton"));
    ASSERT_NE(offer, nullptr);
    // A child widget counts as visible only once its window is shown; without this the check on
    // the button would fail whatever the presenter did.
    window.show();
    status.showUnreadableDirectory(QStringLiteral("/d"), StatusPresenter::Unreadable::NotReadable);
    EXPECT_EQ(status.statusText(), QStringLiteral("The simulator devices directory /d cannot be read"));
    EXPECT_TRUE(offer->isVisible());
    status.showUnreadableDirectory(QStringLiteral("/d"), StatusPresenter::Unreadable::Missing);
    EXPECT_EQ(status.statusText(), QStringLiteral("The simulator devices directory /d does not exist"));
    status.showUnreadableDirectory(QStringLiteral("/d"), StatusPresenter::Unreadable::NotGranted);
    EXPECT_EQ(status.statusText(), QStringLiteral("Access to the simulator devices directory /d was not granted"));
    // A readable directory withdraws the offer, even with nothing in it. No duration appears
    // although refreshStarted() was called: the unreadable directory had already ended that
    // refresh. Zero takes the plural.
    status.showScanResult({0, 0, 0});
    EXPECT_EQ(status.statusText(), QStringLiteral("0 devices · 0 applications · 0 packages"));
    EXPECT_FALSE(offer->isVisible());
}

TEST(StatusPresenterWithoutStatusBar, ShowsNothing)
{
    StatusPresenter status(nullptr);
    status.refreshStarted();
    status.showStatus(QStringLiteral("anything"));
    EXPECT_EQ(status.statusText(), QString());
}

TEST(StatusPresenterElision, ACutTextKeepsItsWholeInTheTooltipAndForScreenReaders)
{
    QMainWindow window;
    // Far too narrow for a text of more than 200 characters, which forces the label to cut it.
    window.resize(300, 100);
    StatusPresenter status(window.statusBar());
    window.show();
    const QString longText = QStringLiteral("The terminal “kitty” could not be started in ") + QString(200, u'x');
    status.showStatus(longText);
    auto* label = window.statusBar()->findChild<QLabel*>(QStringLiteral("statusText"));
    ASSERT_NE(label, nullptr);
    // The presenter reports the whole text; only the label holds the shortened one.
    EXPECT_EQ(status.statusText(), longText);
    EXPECT_LT(label->text().size(), longText.size());
    EXPECT_TRUE(label->text().contains(u'…'));
    EXPECT_EQ(label->toolTip(), longText);
    EXPECT_EQ(label->accessibleName(), longText);

    status.showStatus(QStringLiteral("short"));
    EXPECT_EQ(label->text(), QStringLiteral("short"));
    // A text that fits needs no tooltip, and the one from the long text must not linger.
    EXPECT_EQ(label->toolTip(), QString());
}

}
