/*
 * Drives the filter dialog on a ZipEngine: a step changes the shown boxes and presses a button,
 * and the test then reads from the engine what was written back. The step is put into a
 * DialogScript before ShowForm runs, since ShowForm comes back with the dialog's outcome. After OK
 * the result is true and the engine holds the masks, sizes and dates of the boxes; after Cancel or
 * the close box it is false and the engine keeps its values. The conversion between the kilobytes
 * shown and the bytes stored is also tested directly, without a dialog.
 */
#include "dialogscript.h"
#include "tests/testmain/qtprinters.h"
#include "tests/testmain/testclock.h"

#include "platform/system/regionalformat.h"
#include "platform/zip/zipengine.h"
#include "program/ui/dtpicker.h"
#include "program/viewers/frmfilters.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <limits>

namespace {

// Place i of the result belongs to the i-th top-level item, so the expected lists below follow the
// order Archive, Folder, Hidden, Read-Only, System, Volume, Compressed. A partly checked item
// would count as not ticked.
QList<bool> ticks(const QTreeWidget *list)
{
    QList<bool> result;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        result << (list->topLevelItem(i)->checkState(0) == Qt::Checked);
    return result;
}

// Opens the dialog on the engine, lets step act on it and returns ShowForm's result.
bool runFilters(ZipEngine &engine, std::function<void(frmFilters &)> step)
{
    // Locals are destroyed in reverse order, so the owner, declared first, outlives the dialog
    // built on it.
    QWidget owner;
    DialogScript script;
    script.then<frmFilters>(std::move(step));
    frmFilters filters(&owner);
    return filters.ShowForm(engine);
}

void press(QPushButton *button)
{
    button->click();
}

} // namespace

TEST(frmFilters, ControlsAndAttributeItems)
{
    ZipEngine engine;
    runFilters(engine, [](frmFilters &dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Filters...");
        EXPECT_EQ(dialog.Tag(), "0");
        for (QTreeWidget *list : {dialog.lstRequiredAttributes, dialog.lstExcludedAttributes}) {
            ASSERT_EQ(list->topLevelItemCount(), 7);
            EXPECT_EQ(list->headerItem()->text(0), "Attribute");
            const QStringList names{"Archive", "Folder", "Hidden", "Read-Only", "System", "Volume", "Compressed"};
            // The bits are not in rising order: Hidden (2) stands before Read-Only (1). A mask is
            // the sum of the ticked rows' bits, so moving a name without its bit would tick the
            // wrong attribute.
            const QList<int> bits{32, 16, 2, 1, 4, 8, 2048};
            for (int i = 0; i < 7; ++i) {
                EXPECT_EQ(list->topLevelItem(i)->text(0), names[i]);
                EXPECT_EQ(list->topLevelItem(i)->data(0, Qt::UserRole).toInt(), bits[i]);
            }
        }
        // Built with RegionalFormat instead of typed out, the expected tip does not tie the test
        // to one regional date format.
        const QString tip = "Format is "
                            + RegionalFormat::generalDate(RegionalFormat::localInstant(QDate(2039, 12, 27), QTime(0, 0)));
        EXPECT_EQ(dialog.mebMinDateToProcess->toolTip(), tip);
        EXPECT_EQ(dialog.mebMaxDateToProcess->toolTip(), tip);
        EXPECT_TRUE(dialog.mebMinDateToProcess->CheckBox());
        press(dialog.cmdCancel);
    });
}

TEST(frmFilters, MasksAreShownAsTicksAndWrittenBackAsTheirBits)
{
    ZipEngine engine;
    // 34 is 32 + 2, so rows 0 (Archive) and 2 (Hidden) come up ticked; 16 | 2048 ticks rows 1
    // (Folder) and 6 (Compressed).
    engine.setRequiredAttributeMask(34);
    engine.setExcludedAttributeMask(16 | 2048);
    EXPECT_TRUE(runFilters(engine, [](frmFilters &dialog) {
        EXPECT_EQ(ticks(dialog.lstRequiredAttributes), QList<bool>({true, false, true, false, false, false, false}));
        EXPECT_EQ(ticks(dialog.lstExcludedAttributes), QList<bool>({false, true, false, false, false, false, true}));
        // Filling the lists from the engine highlights nothing.
        EXPECT_TRUE(dialog.lstRequiredAttributes->selectedItems().isEmpty());
        press(dialog.cmdOK);
        EXPECT_EQ(dialog.Tag(), "1");
    }));
    EXPECT_EQ(engine.RequiredAttributeMask(), 34);
    EXPECT_EQ(engine.ExcludedAttributeMask(), 16 | 2048);

    // "Hidden" ticked in both lists goes into both masks; the tick highlights the item.
    engine.setRequiredAttributeMask(32);
    // The engine is the same as before, so its excluded mask still holds 16 | 2048 and gains 2 for
    // Hidden. In the required list Hidden is added and Archive taken away: 32 + 2 - 32 leaves 2.
    EXPECT_TRUE(runFilters(engine, [](frmFilters &dialog) {
        for (QTreeWidget *list : {dialog.lstRequiredAttributes, dialog.lstExcludedAttributes}) {
            list->topLevelItem(2)->setCheckState(0, Qt::Checked);
            EXPECT_TRUE(list->topLevelItem(2)->isSelected());
        }
        dialog.lstRequiredAttributes->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        press(dialog.cmdOK);
    }));
    EXPECT_EQ(engine.RequiredAttributeMask(), 2);
    EXPECT_EQ(engine.ExcludedAttributeMask(), 16 | 2048 | 2);
}

TEST(frmFilters, CancelAndTheCloseBoxApplyNothing)
{
    const QDateTime from = RegionalFormat::localInstant(QDate(2024, 3, 1), QTime(0, 0));
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox);
        ZipEngine engine;
        engine.setMinFileBytes(4096);
        engine.setMaxFileBytes(0);
        engine.setRequiredAttributeMask(1);
        engine.setMinFileDate(from);
        EXPECT_FALSE(runFilters(engine, [&](frmFilters &dialog) {
            // The values set here differ from the engine's, so a write-back would show: 99 KB
            // against 4096 bytes, and mask 1 + 8 (row 5, Volume) against 1.
            dialog.txtMinSizeToProcess->setText("99");
            dialog.txtMaxSizeToProcess->setText("100");
            dialog.lstRequiredAttributes->topLevelItem(5)->setCheckState(0, Qt::Checked);
            dialog.mebMinDateToProcess->setValue(QString());
            dialog.mebMaxDateToProcess->setValue(QDate(2025, 1, 1));
            if (closeBox)
                dialog.close();
            else
                press(dialog.cmdCancel);
            EXPECT_EQ(dialog.Tag(), "0");
        }));
        EXPECT_EQ(engine.MinFileBytes(), 4096);
        EXPECT_EQ(engine.MaxFileBytes(), 0);
        EXPECT_EQ(engine.RequiredAttributeMask(), 1);
        EXPECT_EQ(engine.MinFileDate(), from);
        EXPECT_FALSE(engine.MaxFileDate().isValid());
    }
}

TEST(frmFilters, SizesInKilobytesAsTheBoxesShowAndReadThem)
{
    // The largest whole number of kilobytes whose bytes fit a qint64: the integer division gives
    // 9007199254740991, and times 1024 that is 9223372036854774784. Larger input is held at this
    // value.
    constexpr qint64 Largest = std::numeric_limits<qint64>::max() / 1024 * 1024;
    // Reading skips leading spaces and stops at the first character that cannot belong to the
    // number; no number or a negative one gives 0. The case just above half a byte differs from it
    // by less than a double can hold, so a conversion through double would round it to 0 instead
    // of 1.
    const struct
    {
        const char *text;
        qint64 bytes;
    } read[] = {
        {"", 0},
        {"12", 12288},
        {"  12abc", 12288},
        {"abc", 0},
        {"-5", 0},
        {"1.5", 1536},
        {"0.0005", 1}, // 0.512 bytes
        {"0.00048828125", 0}, // half a byte: to the even 0
        {"0.00146484375", 2}, // one and a half: to the even 2
        {"0.000488281250000000000001", 1}, // just above a half
        {"2097151", 2147482624},
        {"2097152", 2147483648},
        {"3000000", 3072000000},
        {"9007199254740991", Largest},
        {"9007199254740991.9999", Largest},
        {"99999999999999999999999", Largest},
    };
    for (const auto &c : read)
        EXPECT_EQ(frmFilters::bytesOf(QString::fromLatin1(c.text)), c.bytes) << c.text;

    const struct
    {
        qint64 bytes;
        const char *text;
    } shown[] = {{0, "0"}, {12288, "12"}, {1536, "1.5"}, {1500, "1.46484375"}, {1, "0.0009765625"},
                 {3072000000, "3000000"}, {Largest, "9007199254740991"}};
    // A byte is 0.0009765625 KB, a finite decimal, so the text can be exact and must lead back to
    // the same bytes: 1500 shows as 1.46484375 and reads as 1500 again.
    for (const auto &c : shown) {
        EXPECT_EQ(frmFilters::kilobytesText(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
        EXPECT_EQ(frmFilters::bytesOf(frmFilters::kilobytesText(c.bytes)), c.bytes) << c.bytes;
    }
}

TEST(frmFilters, SizeBoxesTakeDigitsOnlyAndLargeSizesReadBackUnchanged)
{
    ZipEngine engine;
    EXPECT_TRUE(runFilters(engine, [](frmFilters &dialog) {
        EXPECT_EQ(dialog.txtMinSizeToProcess->text(), "0");
        dialog.txtMinSizeToProcess->clear();
        // Typed key by key, as a user would: the box drops the letter, the point and the minus
        // sign, and "12" is left.
        QTest::keyClicks(dialog.txtMinSizeToProcess, "1a2.-");
        EXPECT_EQ(dialog.txtMinSizeToProcess->text(), "12");
        dialog.txtMaxSizeToProcess->setText("3000000");
        press(dialog.cmdOK);
    }));
    EXPECT_EQ(engine.MinFileBytes(), 12288);
    EXPECT_EQ(engine.MaxFileBytes(), 3072000000);
    EXPECT_TRUE(runFilters(engine, [](frmFilters &dialog) {
        EXPECT_EQ(dialog.txtMinSizeToProcess->text(), "12");
        EXPECT_EQ(dialog.txtMaxSizeToProcess->text(), "3000000");
        dialog.txtMinSizeToProcess->clear();
        press(dialog.cmdOK);
    }));
    // An emptied box is stored as 0. The box left alone writes its 3072000000 bytes back
    // unchanged, a number above the signed 32-bit limit of 2147483647.
    EXPECT_EQ(engine.MinFileBytes(), 0);
    EXPECT_EQ(engine.MaxFileBytes(), 3072000000);
}

TEST(frmFilters, DatePickersHoldWholeDaysAndNoDateIsNoBound)
{
    ZipEngine engine;
    EXPECT_TRUE(runFilters(engine, [](frmFilters &dialog) {
        EXPECT_TRUE(dialog.mebMinDateToProcess->Value().isNull());
        EXPECT_TRUE(dialog.mebMaxDateToProcess->Value().isNull());
        press(dialog.cmdOK);
    }));
    EXPECT_FALSE(engine.MinFileDate().isValid());
    EXPECT_FALSE(engine.MaxFileDate().isValid());

    EXPECT_TRUE(runFilters(engine, [](frmFilters &dialog) {
        dialog.mebMinDateToProcess->setValue(QDate(2024, 3, 10));
        dialog.mebMaxDateToProcess->setValue(QDate(2024, 3, 31));
        press(dialog.cmdOK);
    }));
    // The lower bound is the first instant of its day and the upper bound the last millisecond of
    // its day, so a file changed on 31 March at 18:00 still lies within the range.
    EXPECT_EQ(engine.MinFileDate(), RegionalFormat::localInstant(QDate(2024, 3, 10), QTime(0, 0)));
    EXPECT_EQ(engine.MaxFileDate(), RegionalFormat::localInstant(QDate(2024, 3, 31), QTime(23, 59, 59, 999)));

    // The days read back as they were set; clearing a box removes its bound.
    EXPECT_TRUE(runFilters(engine, [](frmFilters &dialog) {
        EXPECT_EQ(dialog.mebMinDateToProcess->Value().toDate(), QDate(2024, 3, 10));
        EXPECT_EQ(dialog.mebMaxDateToProcess->Value().toDate(), QDate(2024, 3, 31));
        dialog.mebMinDateToProcess->setValue(QString());
        press(dialog.cmdOK);
    }));
    EXPECT_FALSE(engine.MinFileDate().isValid());
    EXPECT_EQ(engine.MaxFileDate().toLocalTime().date(), QDate(2024, 3, 31));
}

// Without a bound, a date box once ticked offers the program's today.
TEST(frmFilters, ATickedDateBoxWithoutABoundOffersToday)
{
    // With the clock fixed, the expected day does not depend on when the test runs. The guard puts
    // the system clock back however the test ends, so later tests do not see 2031.
    TestClock::setFixed(QDateTime(QDate(2031, 5, 6), QTime(23, 30)));
    const auto systemClock = qScopeGuard([] { TestClock::setSource({}); });
    ZipEngine engine;
    EXPECT_FALSE(runFilters(engine, [](frmFilters &dialog) {
        for (DTPicker *picker : {dialog.mebMinDateToProcess, dialog.mebMaxDateToProcess}) {
            EXPECT_TRUE(picker->Value().isNull());
            picker->findChild<QCheckBox *>()->click();
            EXPECT_EQ(picker->Value().toDate(), QDate(2031, 5, 6));
        }
        press(dialog.cmdCancel);
    }));
}
