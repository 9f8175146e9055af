/*
 * Drives the property pages and their sheet through their widgets, as a user would, and checks
 * what reaches the bars. Edits collect in the page editors and are written to the selected bars by
 * Apply or by accepting the sheet. Widgets are found by object name, and an editor exists only
 * once its page has been shown, so the tests switch tabs before looking for one.
 */
#include "tests/shortcutbar/control/barhost.h"

#include "shortcutbar/control/cbuttons.h"
#include "shortcutbar/pages/barpropertysheet.h"
#include "shortcutbar/pages/ctxformats.h"
#include "shortcutbar/pages/ctxgroups.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// A bar with one group of two items, as the program's bars are built.
struct SelectedBar
{
    CountingBar bar;
    int changes = 0;
    SelectedBar()
    {
        bar.resize(120, 240);
        bar.InitProperties();
        // Item counts from 1, and the first group is already there after InitProperties; only its
        // two items are added here.
        bar.Groups()->Item(1)->GroupItems()->Add("a");
        bar.Groups()->Item(1)->GroupItems()->Add("b");
        // Connected after the bar is filled, so the setup itself is not counted.
        QObject::connect(&bar, &ctxBrenlow::PropertyChanged, [this] { ++changes; });
    }
};

TEST(PropertyPages, ThePagesAreTheLibrarysFourInOrder)
{
    SelectedBar one;
    BarPropertySheet sheet({&one.bar});
    QStringList captions;
    for (int i = 0; i < sheet.tabs()->count(); ++i)
        captions << sheet.tabs()->tabText(i);
    EXPECT_EQ(captions, (QStringList{"Formats", "Buttons", "Font", "Color"}));
    const BarPropertyPage *formats = sheet.pages().first();
    // The divisions give 438 by 304 pixels.
    EXPECT_EQ(formats->size(), QSize(6570 / 15, 4560 / 15));
    // Only the page shown has its editor.
    EXPECT_NE(sheet.pages()[0]->Control(), nullptr);
    EXPECT_EQ(sheet.pages()[1]->Control(), nullptr);
}

TEST(PropertyPages, ShowingFormatsTwiceMakesOneEditorAndHandsItBothSelections)
{
    SelectedBar first, second;
    // Only the second bar defines a padding, so the spin box shows which selection the editor
    // holds: "(inherited)" for the first, 9 for the second.
    second.bar.FormatGroup()->setPadding(9);
    pagFormats page;
    EXPECT_EQ(page.Caption(), "Formats");
    EXPECT_EQ(page.Control(), nullptr);
    page.ApplyChanges(); // nothing to apply yet
    page.SelectionChanged({&first.bar});
    BarEditor *editor = page.Control();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->objectName(), "Control");
    auto *formats = editor->findChild<QComboBox *>("cboFormat");
    formats->setCurrentIndex(1);
    EXPECT_EQ(formats->currentText(), "FormatGroup");
    // Undefined in the group format: inherited from the control format.
    EXPECT_EQ(editor->findChild<QSpinBox *>("Padding")->text(), "(inherited)");

    page.SelectionChanged({&second.bar});
    EXPECT_EQ(page.Control(), editor);
    EXPECT_EQ(page.findChildren<ctxFormats *>().size(), 1);
    // The format is not chosen again after the new selection, so the editor has to keep
    // FormatGroup as its choice and reload the values under it.
    EXPECT_EQ(editor->findChild<QSpinBox *>("Padding")->value(), 9);
    // Filling the fields from a selection must not count as an edit.
    EXPECT_FALSE(page.Changed());
}

TEST(PropertyPages, ApplyReachesEverySelectedBarAndIsEnabledOnlyByAnEdit)
{
    SelectedBar first, second;
    BarPropertySheet sheet({&first.bar, &second.bar});
    EXPECT_FALSE(sheet.applyButton()->isEnabled());

    // Formats: the group format's padding.
    ctxFormats *formats = sheet.findChild<ctxFormats *>();
    ASSERT_NE(formats, nullptr);
    // Choosing which format to show is not an edit, so Apply stays disabled until the padding
    // changes.
    formats->findChild<QComboBox *>("cboFormat")->setCurrentIndex(1);
    EXPECT_FALSE(sheet.applyButton()->isEnabled());
    formats->findChild<QSpinBox *>("Padding")->setValue(6);
    EXPECT_TRUE(sheet.pages()[0]->Changed());
    EXPECT_TRUE(sheet.applyButton()->isEnabled());

    // Buttons: the second item renamed.
    sheet.tabs()->setCurrentIndex(1);
    // This editor is made when its tab is shown, so the search has to follow the switch to tab 1.
    ctxGroups *groups = sheet.findChild<ctxGroups *>();
    ASSERT_NE(groups, nullptr);
    auto *tree = groups->findChild<QTreeWidget *>("tvwButtons");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    tree->setCurrentItem(tree->topLevelItem(0)->child(1));
    auto *caption = groups->findChild<QLineEdit *>("txtCaption");
    EXPECT_EQ(caption->text(), "b");
    caption->selectAll();
    // Typing over the selected text sends real key events; the tree follows at once, while the bar
    // keeps "b" until Apply.
    QTest::keyClicks(caption, "Renamed");
    EXPECT_EQ(tree->topLevelItem(0)->child(1)->text(0), "Renamed");
    // Nothing reaches the bars before Apply.
    EXPECT_EQ(first.bar.FormatGroup()->Padding(), cFormatDef::UndefinedLong);
    EXPECT_EQ(first.bar.Groups()->Item(1)->GroupItems()->Item(2)->Caption(), "b");

    for (SelectedBar *selected : {&first, &second}) {
        // Clears whatever was counted while editing, so the checks below measure Apply alone.
        selected->changes = 0;
        selected->bar.refreshes = 0;
    }
    sheet.applyButton()->click();
    EXPECT_FALSE(sheet.applyButton()->isEnabled());
    for (SelectedBar *selected : {&first, &second}) {
        EXPECT_EQ(selected->bar.FormatGroup()->Padding(), 6);
        EXPECT_EQ(selected->bar.Groups()->Item(1)->GroupItems()->Item(2)->Caption(), "Renamed");
        EXPECT_EQ(selected->bar.Groups()->Item(1)->GroupItems()->Item(1)->Caption(), "a");
        // Two pages were edited, so at least two changes and two refreshes are expected; a lower
        // bound leaves room for more per page.
        EXPECT_GE(selected->changes, 2);
        EXPECT_GE(selected->bar.refreshes, 2);
    }
}

TEST(PropertyPages, TheFontAndColourPagesSetFontAndMaskColor)
{
    SelectedBar first, second;
    BarPropertySheet sheet({&first.bar, &second.bar});
    sheet.tabs()->setCurrentIndex(2);
    sheet.tabs()->currentWidget()->findChild<QDoubleSpinBox *>("txtSize")->setValue(12);
    // The size edit is still pending on the font page and has to survive the move to another tab.
    sheet.tabs()->setCurrentIndex(3);
    sheet.tabs()->currentWidget()->findChild<QSpinBox *>("txtGreen")->setValue(0);
    EXPECT_TRUE(sheet.applyButton()->isEnabled());
    // Accepting the sheet applies the pending edits of both pages without a click on Apply.
    sheet.accept();
    for (SelectedBar *selected : {&first, &second}) {
        EXPECT_EQ(selected->bar.Font()->size(), 12.0);
        // Only the size was edited, so the name has to come through unchanged.
        EXPECT_EQ(selected->bar.Font()->name(), "Tahoma");
        EXPECT_EQ(selected->bar.MaskColor(), 0xFF00FFu & ~0x00FF00u);
    }
}

} // namespace
