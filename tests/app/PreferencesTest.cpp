/*
 * Drives the preferences page without showing it and compares its controls with what the user
 * defaults hold. A page reads the defaults when it is built and writes them when a control is
 * used, so several tests change a control, check the stored value and then build a second page to
 * see it read back. Text from the command field goes through commandFromText() into a list of
 * arguments and through commandText() back into text.
 */
#include "PreferenceViewController.h"

#include "SimulatorHome.h"
#include "TerminalCatalog.h"
#include "UserDefaults.h"
#include "Workspace.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class PreferencesTest : public testing::Test {
protected:
    UserDefaults& defaults() { return UserDefaults::standardUserDefaults(); }

    // Qt sends activated only for a choice made by the user, not for setCurrentIndex(), so the
    // signal is emitted by hand after the index has changed.
    void choose(QComboBox* box, int index)
    {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    // Must stay declared before the context, whose initializer already calls home.locations();
    // members are initialized in the order of declaration.
    SimulatorHome home;
    TWAppContext context{home.locations()};
};

}

TEST_F(PreferencesTest, TheDeviceSetsBoxStartsOnAndStoresItsState)
{
    PreferenceViewController preferences(context);
    ASSERT_NE(preferences.showAdditionalDeviceSets(), nullptr);
    EXPECT_EQ(preferences.showAdditionalDeviceSets()->text(), QStringLiteral("Show Previews and test devices"));
    EXPECT_TRUE(preferences.showAdditionalDeviceSets()->isChecked());

    preferences.showAdditionalDeviceSets()->click();
    EXPECT_EQ(defaults().objectForKey(kShowAdditionalDeviceSets).toBool(), false);
    // An absent value also converts to false, so only isValid() shows that the off state was
    // really stored.
    EXPECT_TRUE(defaults().objectForKey(kShowAdditionalDeviceSets).isValid());

    PreferenceViewController reopened(context);
    EXPECT_FALSE(reopened.showAdditionalDeviceSets()->isChecked());
}

TEST_F(PreferencesTest, WithoutGrantsThereIsNothingToChooseOrWithdraw)
{
    // The checks below hold only where access needs no grant, so the test stops here otherwise.
    ASSERT_FALSE(context.deviceAccess().asksForGrants());
    PreferenceViewController preferences(context);
    EXPECT_EQ(preferences.pathLabel()->text(), home.devicesPath());
    EXPECT_TRUE(preferences.foundCheckbox()->isChecked());
    EXPECT_FALSE(preferences.foundCheckbox()->isEnabled());
    // The page is never shown, so isVisible() would be false for any of its widgets. isHidden() is
    // true only for one that was hidden on purpose.
    EXPECT_TRUE(preferences.findChild<QAbstractButton*>(QStringLiteral("authorizeButton"))->isHidden());
}

TEST_F(PreferencesTest, TheTerminalChoiceIsStoredUnderItsKey)
{
    PreferenceViewController preferences(context);
    QComboBox* choice = preferences.terminalChoice();
    ASSERT_NE(choice, nullptr);
    // The automatic choice says which terminal it opens.
    const QString automatic = Workspace::shared()->automaticTerminalName();
    EXPECT_EQ(choice->currentText(), automatic.isEmpty() ? QStringLiteral("Automatic (none found)")
                                                         : QStringLiteral("Automatic (%1)").arg(automatic));
    // The two extra entries are the automatic one at the front and the custom one at the end:
    // three installed terminals give five entries, with "custom" at index 4.
    EXPECT_EQ(choice->count(), TerminalCatalog::installedTerminals().size() + 2);
    EXPECT_EQ(choice->itemData(choice->count() - 1).toString(), QStringLiteral("custom"));
    EXPECT_FALSE(preferences.terminalCommand()->isEnabled());

    choose(choice, choice->count() - 1);
    EXPECT_EQ(defaults().stringForKey(kTerminalApplication), QStringLiteral("custom"));
    EXPECT_TRUE(preferences.terminalCommand()->isEnabled());

    // Going back to automatic removes the key instead of storing a value for it, so the absent key
    // is what means automatic.
    choose(choice, 0);
    EXPECT_FALSE(defaults().objectForKey(kTerminalApplication).isValid());
}

TEST_F(PreferencesTest, AStoredProgramIsShownAlsoWhenItIsNotFoundHere)
{
    // Stored before the page is built, because the page has to add an entry for a program that its
    // list of installed terminals does not offer.
    defaults().setObject(QStringLiteral("no-such-terminal"), kTerminalApplication);
    PreferenceViewController preferences(context);
    EXPECT_EQ(preferences.terminalChoice()->currentText(), QStringLiteral("no-such-terminal"));
}

TEST_F(PreferencesTest, TheCustomCommandIsAProgramAndItsArguments)
{
    PreferenceViewController preferences(context);
    choose(preferences.terminalChoice(), preferences.terminalChoice()->count() - 1);
    QLineEdit* command = preferences.terminalCommand();
    // Double quotes join words and are dropped, while single quotes are ordinary characters. So
    // "Two words" becomes one argument, but 'not a quote' splits at its blanks into three that
    // keep their quote marks.
    command->setText(QStringLiteral("my-term --title \"Two words\" --cwd {dir} 'not a quote'"));
    // setText() does not send editingFinished, which stands for the user leaving the field.
    emit command->editingFinished();

    const QStringList stored = defaults().objectForKey(kTerminalCustomCommand).toStringList();
    EXPECT_EQ(stored, (QStringList{QStringLiteral("my-term"), QStringLiteral("--title"), QStringLiteral("Two words"),
                                   QStringLiteral("--cwd"), QStringLiteral("{dir}"), QStringLiteral("'not"), QStringLiteral("a"),
                                   QStringLiteral("quote'")}));

    // The shown text may quote differently from what was typed, so the arguments parsed from it
    // are compared rather than the text.
    PreferenceViewController reopened(context);
    EXPECT_EQ(PreferenceViewController::commandFromText(reopened.terminalCommand()->text()), stored);

    // An emptied field removes the key; an empty list is not stored.
    command->clear();
    emit command->editingFinished();
    EXPECT_FALSE(defaults().objectForKey(kTerminalCustomCommand).isValid());
}

TEST_F(PreferencesTest, CommandTextRoundTripsEveryArgument)
{
    // Covers a single word, an argument with a blank, one with quote marks inside, and a program
    // path that itself contains a blank.
    const QList<QStringList> commands = {
        {QStringLiteral("term")},
        {QStringLiteral("term"), QStringLiteral("a b"), QStringLiteral("say \"hi\""), QStringLiteral("{dir}")},
        {QStringLiteral("/opt/My Terminal/bin/term"), QStringLiteral("--dir={dir}")},
    };
    for (const QStringList& command : commands)
        EXPECT_EQ(PreferenceViewController::commandFromText(PreferenceViewController::commandText(command)), command)
            << PreferenceViewController::commandText(command).toStdString();
}
