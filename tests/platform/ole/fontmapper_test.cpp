// The families fonts are drawn in: a face a design names is drawn in an installed family,
// never in whatever fontconfig answers for a family that is missing.
#include "platform/ole/fontmapper.h"
#include "platform/ole/olefont.h"
#include "tests/testmain/testenvironment.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <gtest/gtest.h>

namespace {

// The designs' faces, the machine's own families and an unknown face: each is drawn in the
// family the mapper names (the machine has the fonts of scripts/install-deps.sh).
TEST(FontMapper, EveryFaceIsDrawnInAFamilyTheMachineHas)
{
    struct Case
    {
        const char *requested;
        QString expected; // unless the machine has the face as spelt
    };
    const Case cases[] = {
        {"Tahoma", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},
        {"arial", "Liberation Sans"},
        {"Verdana", "DejaVu Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"noto sans", "Noto Sans"}, // installed: as the font database spells it
        {"DejaVu Sans", "DejaVu Sans"},
        {"No Such Face", TestEnvironment::sansSerif()}, // the desktop's own font
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.requested);
        const QString requested = QString::fromLatin1(test.requested);
        const QString mapped = FontMapper::family(requested);
        EXPECT_EQ(mapped, QFontDatabase::families().contains(requested) ? requested : test.expected);
        EXPECT_EQ(QFontInfo(QFont(mapped)).family(), mapped);
        // A stored font of that face draws the same family.
        OleFont font;
        font.setName(requested);
        font.setSize(8.25);
        EXPECT_EQ(QFontInfo(font.toQFont()).family(), mapped);
    }
    EXPECT_EQ(FontMapper::family(QString()), QString());
}

} // namespace
