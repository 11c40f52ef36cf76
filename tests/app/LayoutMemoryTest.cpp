/*
 * Checks that splitter positions and column widths carry over from one run of the main window to
 * the next. The first test lays out a window, destroys it together with its delegate and launches
 * again on the same home. The others look at the layout of a plain launch and at a launch that
 * finds an unusable splitter state in the defaults.
 */
#include "MainWindowTest.h"

#include "TWDataSourceDevices.h"
#include "UserDefaults.h"

#include <QHeaderView>
#include <QSplitter>

namespace {

class LayoutMemoryTest : public MainWindowTest {
protected:
    QSplitter* splitter(const QString& name) const { return window->findChild<QSplitter*>(name); }
    QHeaderView* columns(const QString& name) const { return table(name)->horizontalHeader(); }
};

}

TEST_F(LayoutMemoryTest, SplittersAndColumnWidthsComeBackInTheNextRun)
{
    startOnPopulatedHome();
    window->resize(1280, 800);
    splitter(QStringLiteral("tableSplitter"))->setSizes({700, 500});
    splitter(QStringLiteral("mainSplitter"))->setSizes({300, 400});
    columns(QStringLiteral("simTableView"))->resizeSection(TWDataSourceDevices::RuntimeColumn, 133);
    // QSplitter scales requested sizes to the room it has, so {700, 500} may not come back as
    // given; what it really took is the reference.
    const QList<int> tables = splitter(QStringLiteral("tableSplitter"))->sizes();
    const QList<int> main = splitter(QStringLiteral("mainSplitter"))->sizes();
    // launch() replaces the delegate first, so without these resets the old delegate would go
    // while the window built on its context still lived.
    window.reset();
    delegate.reset();

    launch();
    window->resize(1280, 800);
    showWindow();
    EXPECT_EQ(splitter(QStringLiteral("tableSplitter"))->sizes(), tables);
    EXPECT_EQ(splitter(QStringLiteral("mainSplitter"))->sizes(), main);
    EXPECT_EQ(columns(QStringLiteral("simTableView"))->sectionSize(TWDataSourceDevices::RuntimeColumn), 133);
}

TEST_F(LayoutMemoryTest, AFirstRunGivesTheDetailsTheHeightTheyAskFor)
{
    populateHome();
    launch();
    window->resize(1280, 800);
    showWindow();
    const QList<int> sizes = splitter(QStringLiteral("mainSplitter"))->sizes();
    const QWidget* details = window->findChild<QWidget*>(QStringLiteral("detailsPane"));
    EXPECT_GE(sizes[1], details->sizeHint().height());
    // Integer division: details of 401 ask for more than 200 above them.
    EXPECT_GT(sizes[0], sizes[1] / 2);
}

TEST_F(LayoutMemoryTest, AStoredStateThatDoesNotFitIsIgnored)
{
    UserDefaults::standardUserDefaults().setObject(QByteArray("not a state"), QStringLiteral("kLayoutSplitter.mainSplitter"));
    startOnPopulatedHome();
    EXPECT_EQ(splitter(QStringLiteral("mainSplitter"))->count(), 2);
    for (const int size : splitter(QStringLiteral("mainSplitter"))->sizes())
        EXPECT_GT(size, 0);
}
