/*
 * Checks that lookups by name, index and widget class find controls below a form, and that
 * failures raise numbered errors.
 */
#include "program/store/namedcontrols.h"

#include "tests/platform/ole/errornumber.h"

#include <QCheckBox>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

TEST(NamedControls, KindedLookupsFindArrayMembersAndRaiseTheCollectionsErrors)
{
    QWidget form;
    auto *text = new QLineEdit(&form);
    text->setObjectName("txtEvery");
    auto *frame = new QWidget(&form);
    auto *day = new QCheckBox(frame);
    // Index 3 of chkDays is the object named chkDays_3; it sits in a frame, so the search must go
    // below direct children.
    day->setObjectName("chkDays_3");

    EXPECT_EQ(&NamedControls::require<QLineEdit>(&form, "TXTEVERY"), text);
    EXPECT_EQ(&NamedControls::require<QCheckBox>(&form, "chkDays", 3), day);
    EXPECT_EQ(&NamedControls::require<QAbstractButton>(&form, "chkDays", 3), day) << "any kind the control is";

    EXPECT_EQ(errorNumberOf([&] { NamedControls::require<QCheckBox>(&form, "txtEvery"); }), 438) << "another kind";
    EXPECT_EQ(errorNumberOf([&] { NamedControls::require<QCheckBox>(&form, "chkDays", 4); }), 730);
    EXPECT_EQ(errorNumberOf([&] { NamedControls::require<QCheckBox>(nullptr, "chkDays", 3); }), 730);
}

} // namespace
