/*
 * Checks what a screen reader is told about the main window: names, values and descriptions of its
 * tables, buttons, fields and splitter handles. Each test starts on a populated home with the
 * window ready, finds widgets by object name and reads them through Qt's accessibility interface.
 * Renaming a widget's object therefore breaks these tests even when its spoken text is unchanged.
 */
#include "MainWindowTest.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStatusBar>

namespace {

class AccessibilityTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        startOnPopulatedHome();
    }

    QString accessible(QWidget* widget, QAccessible::Text text = QAccessible::Name) const
    {
        // EXPECT is used because a GoogleTest ASSERT cannot stand in a function that returns a
        // value. The test goes on with an empty text, so the null check below is needed.
        QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(widget);
        EXPECT_NE(interface, nullptr);
        return interface ? interface->text(text) : QString();
    }

    QString accessibleNamed(const QString& objectName, QAccessible::Text text = QAccessible::Name) const
    {
        QWidget* widget = window->findChild<QWidget*>(objectName);
        EXPECT_NE(widget, nullptr) << objectName.toStdString();
        return widget ? accessible(widget, text) : QString();
    }
};

}

TEST_F(AccessibilityTest, TablesCarryTheirHeadings)
{
    EXPECT_EQ(accessibleNamed(QStringLiteral("simTableView")), QStringLiteral("Simulator Devices"));
    EXPECT_EQ(accessibleNamed(QStringLiteral("appTableView")), QStringLiteral("Installed Applications"));
    EXPECT_EQ(accessibleNamed(QStringLiteral("downloadTableView")), QStringLiteral("Downloaded App Data"));
    QAccessibleInterface* devices = QAccessible::queryAccessibleInterface(table(QStringLiteral("simTableView")));
    // An ASSERT, because the next line dereferences the interface; it is null for a widget that is
    // not exposed as a table.
    ASSERT_NE(devices->tableInterface(), nullptr);
    EXPECT_EQ(devices->tableInterface()->rowCount(), 3);
}

TEST_F(AccessibilityTest, ButtonsOfTheSameTitleHaveDistinctNames)
{
    EXPECT_EQ(accessibleNamed(QStringLiteral("deviceFinderButton")), QStringLiteral("Open the device folder"));
    EXPECT_EQ(accessibleNamed(QStringLiteral("dataClipboardButton")), QStringLiteral("Copy the data container's path"));
    QStringList names;
    for (const QString& name : kButtons) {
        const QString spoken = accessibleNamed(name);
        EXPECT_FALSE(spoken.isEmpty()) << name.toStdString();
        // Names are collected as the loop runs, so a button fails when it repeats the name of one
        // before it.
        EXPECT_FALSE(names.contains(spoken)) << spoken.toStdString();
        names << spoken;
    }
}

TEST_F(AccessibilityTest, FilterStatusBarAndSplitterHandlesAreNamed)
{
    EXPECT_EQ(accessibleNamed(QStringLiteral("filterField")), QStringLiteral("Filter devices and applications"));
    EXPECT_EQ(accessibleNamed(QStringLiteral("statusBar")), QStringLiteral("Status"));
    EXPECT_EQ(accessibleNamed(QStringLiteral("statusText")), controller()->statusText());
    for (const QString& name : {QStringLiteral("tableSplitter"), QStringLiteral("mainSplitter")}) {
        const QSplitter* splitter = window->findChild<QSplitter*>(name);
        ASSERT_NE(splitter, nullptr);
        // Handle 0 of a QSplitter is always hidden; handle 1 is the first one a user can drag,
        // between the first two widgets.
        EXPECT_TRUE(accessible(splitter->handle(1)).startsWith(QStringLiteral("Divider between"))) << name.toStdString();
    }
}

TEST_F(AccessibilityTest, AnEmptyDetailFieldIsReadWithItsLabelAndWhy)
{
    EXPECT_EQ(accessibleNamed(QStringLiteral("deviceType")), QStringLiteral("Device type"));
    EXPECT_EQ(accessibleNamed(QStringLiteral("deviceType"), QAccessible::Value), QStringLiteral("None"));
    EXPECT_EQ(accessibleNamed(QStringLiteral("deviceType"), QAccessible::Description), QStringLiteral("No device selected"));
    // "None" stands for an empty value and must not take the place of a field's name, which has to
    // stay its label.
    for (const QString& name : kFields)
        EXPECT_NE(accessibleNamed(name), QStringLiteral("None")) << name.toStdString();

    selectRow(QStringLiteral("simTableView"), 0);
    EXPECT_EQ(accessibleNamed(QStringLiteral("deviceType"), QAccessible::Value), QStringLiteral("iPhone-15"));
    EXPECT_NE(accessibleNamed(QStringLiteral("deviceType"), QAccessible::Description), QStringLiteral("No device selected"));
    // Choosing a device fills the device fields only; the application fields still give their own
    // reason for being empty.
    EXPECT_EQ(accessibleNamed(QStringLiteral("appName"), QAccessible::Description), QStringLiteral("No application selected"));
}
