/*
 * Checks a bag of named values that is saved to bytes and loaded again. Most tests write values,
 * pass the bag through its bytes and read the result, so saving and loading are tested together.
 * Values equal to their default are left out, names ignore case, and fonts and pictures travel as
 * objects. Loading replaces the whole content or, when the bytes are refused, changes nothing.
 */
#include "platform/ole/propertybag.h"
#include "tests/platform/ole/errornumber.h"

#include <QDataStream>
#include <QDateTime>
#include <QPainter>
#include <QPicture>
#include <gtest/gtest.h>

namespace {

// Gives a second bag that knows only what the bytes of the first one carry, so nothing can be read
// from shared memory by accident.
PropertyBag reloaded(const PropertyBag &bag)
{
    PropertyBag copy;
    copy.setContents(bag.contents());
    return copy;
}

TEST(PropertyBag, ValuesReadBackWithTheirKindsAfterARoundTrip)
{
    // The limits are chosen on purpose: the smallest 32-bit integer, bit 63 of an unsigned 64-bit
    // one, text outside ASCII and a byte array that begins with a zero byte. The smallest integer
    // is written as a subtraction because 2147483648 does not fit an int.
    const QList<QVariant> values = {
        QVariant(),
        QVariant(true),
        QVariant::fromValue(qint16(-7)),
        QVariant::fromValue(quint16(65000)),
        QVariant(qint32(-2147483647 - 1)),
        QVariant(quint32(0x80000005)),
        QVariant(qint64(1) << 40),
        QVariant(quint64(1) << 63),
        QVariant(1.5f),
        QVariant(-2147483648.0),
        QVariant(QStringLiteral("Grüße & \"quotes\"")),
        QVariant(QByteArray("\0\1\2", 3)),
        QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 5, 7), Qt::UTC)),
    };
    PropertyBag bag;
    for (int i = 0; i < values.size(); ++i)
        bag.writeProperty(QStringLiteral("V%1").arg(i), values[i]);
    const PropertyBag copy = reloaded(bag);
    for (int i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        // Written as V and read as v, to cover the case rule too. The text default exposes a lost
        // name: even the empty value must come back as itself.
        const QVariant read = copy.readProperty(QStringLiteral("v%1").arg(i), QStringLiteral("missing"));
        // Comparing variants can convert between number types, so the kind is checked on its own.
        EXPECT_EQ(read.metaType(), values[i].metaType());
        EXPECT_EQ(read, values[i]);
    }
}

TEST(PropertyBag, AValueEqualToItsDefaultIsLeftOut)
{
    // One write with a default, and whether the bag is expected to keep it.
    struct Case
    {
        const char *what;
        QVariant value;
        QVariant defaultValue;
        bool stored;
    };
    // Used as both value and default in one case, because fonts match only when they are the same
    // object; two newly created fonts are stored although their attributes agree.
    auto font = QVariant::fromValue(OleFont::create());
    const auto picture = QVariant::fromValue(OlePicture::fromBitmap(QImage(2, 2, QImage::Format_RGB32)));
    // Numbers are compared by value across their types: -2147483648.0 equals the integer and is
    // left out, while 8.25 is not cut down to 8. Text never equals a number, so "5" against 5 is
    // stored, and a byte array is stored even when the default holds the same bytes.
    const Case cases[] = {
        {"same number", 5, 5, false},
        {"other number", 10, 5, true},
        {"double against the same whole number", -2147483648.0, qint32(-2147483647 - 1), false},
        {"fraction against a whole number", 8.25, 8, true},
        {"colour stored as unsigned against int", quint32(0x80000005), qint64(0x80000005), false},
        {"true against true", true, true, false},
        {"false against true", false, true, true},
        {"empty text against empty text", QString(), QString(), false},
        {"texts differing in case", QStringLiteral("Tahoma"), QStringLiteral("tahoma"), true},
        {"text against a number", QStringLiteral("5"), 5, true},
        {"byte array against the same bytes", QByteArray("x"), QByteArray("x"), true},
        {"font against another font", font, QVariant::fromValue(OleFont::create()), true},
        {"font against itself", font, font, false},
        {"no picture against no default", QVariant::fromValue(OlePicture()), QVariant(), false},
        {"picture against no default", picture, QVariant(), true},
        {"picture against itself", picture, picture, false},
        {"empty against empty", QVariant(), QVariant(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PropertyBag bag;
        bag.writeProperty("Key", c.value, c.defaultValue);
        // None of the values equals this text, so reading it back means that the name is not in
        // the bag.
        const QVariant marker(QStringLiteral("absent"));
        EXPECT_EQ(reloaded(bag).readProperty("Key", marker) != marker, c.stored);
    }
}

TEST(PropertyBag, NamesIgnoreCaseAndTheFirstOfTwoWritesIsRead)
{
    PropertyBag bag;
    bag.writeProperty("BackColor", 1);
    // A second write under the same name in another case does not replace the first, and the order
    // survives the reload.
    bag.writeProperty("BACKCOLOR", 2);
    const PropertyBag copy = reloaded(bag);
    EXPECT_EQ(copy.readProperty("backcolor").toInt(), 1);
    EXPECT_EQ(copy.readProperty("Missing", 42).toInt(), 42);
    // Without a default, a missing name reads as an invalid variant.
    EXPECT_FALSE(copy.readProperty("Missing").isValid());
}

TEST(PropertyBag, AFontIsStoredAsItWasAndReadAsANewObject)
{
    auto font = OleFont::create();
    font->setName("Arial");
    font->setSize(8.25);
    font->setWeight(600);
    font->setCharset(238);
    font->setItalic(true);
    PropertyBag bag;
    bag.writeProperty("Font", QVariant::fromValue(font));
    // The bag took the state of the font at the time of writing, so this change may not show in
    // it.
    font->setName("Changed later");

    // The bag that was written to has to behave just like the reloaded one.
    for (const PropertyBag &source : {bag, reloaded(bag)}) {
        const auto read = source.readProperty("Font").value<OleFontPtr>();
        ASSERT_TRUE(read);
        EXPECT_NE(read, font);
        EXPECT_EQ(read->name(), "Arial");
        EXPECT_EQ(read->sizeTenThousandths(), 82500);
        EXPECT_EQ(read->weight(), 600);
        EXPECT_EQ(read->charset(), 238);
        EXPECT_TRUE(read->italic());
        // Every read creates another font, so a caller that changes its font does not affect the
        // next reader.
        EXPECT_NE(source.readProperty("Font").value<OleFontPtr>(), read);
    }
}

TEST(PropertyBag, PicturesOfEveryKindSurviveTheRoundTrip)
{
    QImage pixels(3, 2, QImage::Format_ARGB32);
    pixels.fill(qRgba(255, 0, 0, 255));
    // One fully transparent pixel, to see whether the icon keeps its transparency.
    pixels.setPixel(0, 0, qRgba(0, 0, 0, 0));
    QPicture recording;
    {
        // The painter has to be destroyed before the recording is stored, hence the block around
        // it.
        QPainter painter(&recording);
        painter.fillRect(0, 0, 5, 5, Qt::blue);
    }
    PropertyBag bag;
    bag.writeProperty("B", QVariant::fromValue(OlePicture::fromBitmap(pixels)));
    bag.writeProperty("I", QVariant::fromValue(OlePicture::fromIcon(pixels)));
    bag.writeProperty("M", QVariant::fromValue(OlePicture::fromMetafile(recording, {132, 132}, OlePicture::Type::Metafile)));
    bag.writeProperty("E", QVariant::fromValue(OlePicture::empty()));
    bag.writeProperty("N", QVariant::fromValue(OlePicture()));
    const PropertyBag copy = reloaded(bag);

    const auto bitmap = copy.readProperty("B").value<OlePicture>();
    EXPECT_EQ(bitmap.type(), OlePicture::Type::Bitmap);
    EXPECT_EQ(bitmap.image().pixel(1, 1), qRgba(255, 0, 0, 255));
    // 3 pixels * 2540 / 96 is 79.4 and 2 pixels give 52.9, rounded to 79 and 53.
    EXPECT_EQ(bitmap.himetricSize(), QSize(79, 53));
    const auto icon = copy.readProperty("I").value<OlePicture>();
    EXPECT_EQ(icon.type(), OlePicture::Type::Icon);
    EXPECT_EQ(qAlpha(icon.image().pixel(0, 0)), 0);
    const auto metafile = copy.readProperty("M").value<OlePicture>();
    EXPECT_EQ(metafile.type(), OlePicture::Type::Metafile);
    EXPECT_EQ(metafile.himetricSize(), QSize(132, 132));
    // The drawing itself must survive, not just the size stated for it.
    EXPECT_EQ(metafile.metafile().boundingRect(), QRect(0, 0, 5, 5));
    const auto empty = copy.readProperty("E").value<OlePicture>();
    EXPECT_FALSE(empty.isNull());
    EXPECT_EQ(empty.type(), OlePicture::Type::None);
    // A null picture stays null, while the empty one above comes back as an object without
    // content.
    EXPECT_TRUE(copy.readProperty("N").value<OlePicture>().isNull());
}

TEST(PropertyBag, BagsNestAsByteArrays)
{
    PropertyBag inner;
    inner.writeProperty("N", QStringLiteral("Tahoma"), QString());
    PropertyBag outer;
    // The outer bag sees the inner one as plain bytes; the reader has to load them into a bag of
    // its own.
    outer.writeProperty("Format", inner.contents());
    PropertyBag read;
    read.setContents(reloaded(outer).readProperty("Format").toByteArray());
    EXPECT_EQ(read.readProperty("n").toString(), "Tahoma");
}

TEST(PropertyBag, BytesThatHoldNoBagAreRefusedAndTheBagStaysAsItWas)
{
    PropertyBag source;
    source.writeProperty("Name", QStringLiteral("some text"));
    const QByteArray good = source.contents();
    // A recording whose length field claims 4 GiB, far past the end of the bytes.
    QPicture recording;
    QPainter(&recording).fillRect(0, 0, 5, 5, Qt::blue);
    QByteArray recorded;
    // Streams the recording alone, to get the byte sequence to look for inside the bag.
    QDataStream recordedStream(&recorded, QIODevice::WriteOnly);
    recordedStream << recording;
    PropertyBag pictured;
    pictured.writeProperty("M", QVariant::fromValue(OlePicture::fromMetafile(recording, {132, 132}, OlePicture::Type::Metafile)));
    QByteArray longRecording = pictured.contents();
    // If the sequence were not found, the index of -1 would make the replacement below
    // meaningless, so the test stops here.
    ASSERT_GE(longRecording.indexOf(recorded), 0);
    // Overwrites the first four bytes of the recording, its length, with the largest 32-bit
    // number.
    longRecording.replace(longRecording.indexOf(recorded), 4, QByteArray(4, '\xff'));
    // Besides plain text these are near misses: one byte short, one byte too many, a changed first
    // byte, a short handmade sequence, and the recording with the false length.
    const QByteArray bad[] = {
        QByteArray("not a bag at all"),
        good.left(good.size() - 1),
        good + QByteArray(1, '\0'),
        QByteArray(good).replace(0, 1, "X"),
        QByteArray::fromHex("50424147000000010fffffff"),
        longRecording,
    };
    for (const QByteArray &bytes : bad) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        // A new bag with a known value for each case, to show that a refused load neither clears
        // nor partly fills it.
        PropertyBag bag;
        bag.writeProperty("Kept", 1);
        EXPECT_EQ(errorNumberOf([&] { bag.setContents(bytes); }), PropertyBag::InvalidContents);
        EXPECT_EQ(bag.readProperty("Kept").toInt(), 1);
    }
}

// A time zone byte that Qt does not know reads as offset zero; the time saves as UTC, and
// the bag's bytes stay the same through every further load and save.
TEST(PropertyBag, ATimeOfAnUnknownZoneReadsAsUTCAndSavesTheSameBytesAgain)
{
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 5, 7), Qt::UTC);
    PropertyBag source;
    source.writeProperty("When", when);
    QByteArray bytes = source.contents();
    bytes[bytes.size() - 1] = char(0xfe); // the zone byte, last of a time in UTC
    PropertyBag bag;
    bag.setContents(bytes);
    EXPECT_EQ(bag.readProperty("When").toDateTime(), when);
    const QByteArray saved = bag.contents();
    // The save is compared with the source's bytes before the change: the unknown zone byte is not
    // carried along but replaced by the one for UTC.
    EXPECT_EQ(saved, source.contents());
    EXPECT_EQ(reloaded(bag).contents(), saved);
}

TEST(PropertyBag, NoBytesMakeABagWithoutNames)
{
    PropertyBag bag;
    bag.writeProperty("Kept", 1);
    // Empty bytes are accepted, unlike the damaged ones above, and they discard what the bag held.
    bag.setContents({});
    EXPECT_EQ(bag.readProperty("Kept", 7).toInt(), 7);
}

TEST(PropertyBag, AValueOfAnUnknownKindCannotBeStored)
{
    PropertyBag bag;
    // The error comes at the write, not at a later save, and the name does not enter the bag.
    EXPECT_EQ(errorNumberOf([&] { bag.writeProperty("List", QVariantList{1, 2}); }), PropertyBag::InvalidValue);
    EXPECT_FALSE(bag.readProperty("List").isValid());
}

} // namespace
