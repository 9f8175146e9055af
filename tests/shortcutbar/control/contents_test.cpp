/*
 * Checks that a collection tree can be saved to bytes and loaded back. Contents gives the bytes
 * and setContents loads them, while describe turns a tree into text lines that can be compared.
 * Some tests open or build the bytes with PropertyBag, to pin the stored names and to see which
 * values are left out. The rest cover empty collections, colliding keys, refused bytes and
 * failures partway through a save or load.
 */
#include "tests/shortcutbar/control/barhost.h"
#include "tests/shortcutbar/format/reportedfixture.h"

#include "shortcutbar/control/cbuttons.h"

#include "platform/ole/propertybag.h"

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every value of every button below the collection, one line each, pictures by kind,
// size and pixels. Reading makes every items collection; whether one existed shows in
// the bytes.
QStringList describe(const cButtonsPtr &items, const QString &indent = {})
{
    // The pixels go in as a hash, so pictures of the same kind and size but another colour still
    // give different text.
    auto pictureText = [](const OlePicture &picture) {
        if (picture.isNull())
            return QStringLiteral("none");
        const QImage image = picture.image();
        return QStringLiteral("%1:%2x%3:%4")
            .arg(int(picture.type()))
            .arg(picture.width())
            .arg(picture.height())
            .arg(qHashBits(image.constBits(), size_t(image.sizeInBytes())));
    };
    QStringList lines;
    for (const cButtonPtr &b : *items) {
        // Each arg call fills the lowest placeholders still left: the five texts take %1 to %5,
        // then class, visibility and icon type %6 to %8, and the pictures %9 and %10. The type
        // name beside the tag tells the number 7 from the text "7".
        lines << indent
                + QStringLiteral("C=%1 T=%2 K=%3 TG=%4(%5) CL=%6 VS=%7 I=%8 LI=%9 SI=%10")
                      .arg(b->Caption(), b->TooltipText(), b->Key(), b->Tag().toString(),
                           QString::fromLatin1(b->Tag().typeName()))
                      .arg(b->Class())
                      .arg(b->Visible())
                      .arg(b->IconsType())
                      .arg(pictureText(b->LargeIcon()), pictureText(b->SmallIcon()));
        const cButtonsPtr nested = b->GroupItems();
        lines << indent + QStringLiteral("G class=%1").arg(nested->Class());
        // GroupItems makes a further level under every button, but an empty collection adds no
        // lines, and that ends the recursion.
        lines << describe(nested, indent + "  ");
    }
    return lines;
}

// Builds the sample tree: three groups (the second hidden, the third with large icons),
// items with line breaks in their captions, tooltips, keys, tags and pictures, and a
// collection under an item.
void buildTree(ctxBrenlow &bar)
{
    const cButtonsPtr groups = bar.Groups();
    const cButtonPtr backup = groups->Add("Backup", {}, {}, "backup");
    groups->Add("Hidden", {}, {}, {}, {}, {}, false);
    const cButtonPtr tools = groups->Add("Tools", {}, {}, "tools");
    tools->setIconsType(ucsIcsLargeIcons);
    tools->setTooltipText("All the tools");

    const cButtonsPtr backupItems = backup->GroupItems();
    const cButtonPtr run = backupItems->Add("Run\r\nnow", icon(32, qRgb(200, 0, 0)), bitmap(16, qRgb(0, 0, 200)), "run");
    run->setTag(7);
    run->setTooltipText("Starts the backup");
    const cButtonPtr plan = backupItems->Add("Plan", {}, bitmap(16, qRgb(0, 150, 0)));
    plan->setTag(QStringLiteral("page 12"));
    // Add has copied the caption into the tooltip. Clearing it gives the default value, which is
    // not stored, so the load must not fall back to the caption.
    plan->setTooltipText("");
    const cButtonsPtr nested = plan->GroupItems();
    nested->Add("Daily", {}, {}, "d");
    nested->Add("Weekly\r\n(Sunday)", bitmap(32, qRgb(9, 9, 9)));

    const cButtonsPtr toolItems = tools->GroupItems();
    toolItems->Add("Log", icon(32, qRgb(90, 90, 0)), {}, 5)->setTag(2.5);
    // GroupItems is called only to bring an empty collection into being, which must survive the
    // save as well.
    toolItems->Add("Empty items")->GroupItems();
}

// The number of values the bag's bytes hold.
quint32 storedValues(const QByteArray &bytes)
{
    // The count is the third 32-bit number, after magic and version, so the order of the reads
    // matters. QDataStream reads big-endian by default.
    QDataStream in(bytes);
    quint32 magic = 0;
    quint32 version = 0;
    quint32 count = 0;
    in >> magic >> version >> count;
    return count;
}

struct ContentsTest : ReportedFixture
{
};

TEST_F(ContentsTest, TreeSavedToAFileRebuildsInAnotherControl)
{
    CountingBar source;
    buildTree(source);
    // The bytes must be taken before describe runs, since describe makes every missing items
    // collection and those would then be saved too.
    const QByteArray saved = source.Groups()->Contents();
    const QStringList expected = describe(source.Groups());
    ASSERT_EQ(expected.size(), 18); // nine buttons, two lines each

    QTemporaryDir dir;
    const QString path = dir.filePath("groups.bin");
    {
        // The file closes at the end of this block, which writes out buffered bytes before the
        // path is opened again for reading.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(saved);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    CountingBar target;
    SelectionLog log(target);
    // With a group already present the load has a selection to clear, which accounts for the first
    // of the two events expected below. The event from adding it is dropped by take().
    target.Groups()->Add("Placeholder");
    log.take();
    const cButtonsPtr groups = target.Groups();
    target.refreshes = 0;
    groups->setContents(bytes);
    EXPECT_EQ(target.Groups(), groups) << "the collection keeps its identity";
    // Compared before describe reads the loaded tree, for the same reason as on the source side:
    // describe would add collections and change the bytes.
    EXPECT_EQ(groups->Contents(), saved) << "the same collections exist";
    EXPECT_EQ(describe(groups), expected);
    EXPECT_EQ(target.SelectedGroup(), groups->Item(1));
    EXPECT_EQ(log.take(), QStringList({"group", "group"})) << "cleared, then the first loaded group";
    EXPECT_GT(target.refreshes, 0);
    // As text, 5 is the key that was given as a number; as a number it would ask for a fifth
    // button in a collection of two.
    EXPECT_EQ(groups->Item("TOOLS")->GroupItems()->Item(QStringLiteral("5"))->Caption(), "Log");
}

TEST_F(ContentsTest, BytesHoldTheNamedValuesThatDifferFromTheirDefaults)
{
    CountingBar bar;
    buildTree(bar);
    PropertyBag top;
    top.setContents(bar.Groups()->Contents());
    const QVariant absent = QStringLiteral("<absent>");
    // A missing name returns the marker, so an absent value can be told from a stored false or
    // empty one.
    auto read = [&absent](const PropertyBag &bag, const char *name) { return bag.readProperty(name, absent); };

    EXPECT_EQ(read(top, "Cn"), QVariant(3));
    EXPECT_EQ(read(top, "C1"), "Backup");
    EXPECT_EQ(read(top, "T1"), "Backup");
    // The class is stored for groups because the default is the item class; the items in the
    // nested bag have no CL1.
    EXPECT_EQ(read(top, "CL1"), QVariant(1));
    EXPECT_EQ(read(top, "K1"), "backup");
    EXPECT_EQ(read(top, "VS2"), QVariant(false));
    EXPECT_EQ(read(top, "I3"), QVariant(1));
    EXPECT_EQ(read(top, "T3"), "All the tools");
    EXPECT_EQ(read(top, "G1").metaType().id(), QMetaType::QByteArray);
    // The first group is visible, has no tag or pictures and shows small icons, all defaults. The
    // second has no key and its items were never read, so no collection exists to store, and there
    // is no fourth group.
    for (const char *name : {"VS1", "TG1", "I1", "LI1", "SI1", "K2", "G2", "C4"})
        EXPECT_EQ(read(top, name), absent) << name;

    PropertyBag backup;
    // A button's items are stored as the bytes of a bag of their own, in which the numbering of
    // names starts again at 1.
    backup.setContents(read(top, "G1").toByteArray());
    EXPECT_EQ(read(backup, "C1"), "Run\r\nnow");
    EXPECT_EQ(read(backup, "T1"), "Starts the backup");
    EXPECT_EQ(read(backup, "TG1"), QVariant(7));
    EXPECT_EQ(read(backup, "K1"), "run");
    EXPECT_EQ(read(backup, "LI1").value<OlePicture>().type(), OlePicture::Type::Icon);
    EXPECT_EQ(read(backup, "SI1").value<OlePicture>().image(), squareImage(16, qRgb(0, 0, 200)));
    EXPECT_EQ(read(backup, "TG2"), "page 12");
    EXPECT_EQ(read(backup, "G2").metaType().id(), QMetaType::QByteArray);
    // Run is of the default class and has no items collection. Plan has an emptied tooltip, no key
    // and only a small picture.
    for (const char *name : {"CL1", "G1", "T2", "K2", "LI2", "I1", "VS1"})
        EXPECT_EQ(read(backup, name), absent) << name;

    // Both pictures stand twice: "Cn", caption, tooltip, then LI, SI, SI, LI.
    const cButtonPtr owner = cButton::create();
    owner->GroupItems()->Add("Pictures", bitmap(32, qRgb(1, 2, 3)), bitmap(16, qRgb(3, 2, 1)));
    EXPECT_EQ(storedValues(owner->GroupItems()->Contents()), 7u);
}

TEST_F(ContentsTest, EmptyAndDefaultCollectionsLoadBackAsSuch)
{
    const cButtonPtr owner = cButton::create();
    const cButtonsPtr items = owner->GroupItems();
    const QByteArray empty = items->Contents();
    // Even the count is left out, since zero is its default.
    EXPECT_EQ(storedValues(empty), 0u);

    const cButtonPtr plain = items->Add("");
    // Caption, tooltip and all else on this button are defaults, so it can come back only through
    // the stored count and its empty items collection.
    plain->GroupItems();
    const QByteArray bytes = items->Contents();
    items->Clear();
    items->setContents(bytes);
    ASSERT_EQ(items->Count(), 1);
    const cButtonPtr loaded = items->Item(1);
    EXPECT_EQ(loaded->Caption(), "");
    EXPECT_EQ(loaded->TooltipText(), "");
    EXPECT_TRUE(loaded->Visible());
    // This has to precede the GroupItems call below, which would make the collection anew if the
    // load had lost it.
    EXPECT_EQ(items->Contents(), bytes) << "an empty items collection is saved and loaded";
    EXPECT_EQ(loaded->GroupItems()->Count(), 0);

    items->setContents(empty);
    EXPECT_EQ(items->Count(), 0);
    // Gives the next load something to clear, so that the count of 0 proves something.
    items->Add("again");
    items->setContents(QByteArray());
    EXPECT_EQ(items->Count(), 0) << "no bytes are a bag without names";
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(ContentsTest, KeysThatCollideAfterAnEditStillLoadWhole)
{
    const cButtonPtr owner = cButton::create();
    const cButtonsPtr items = owner->GroupItems();
    // The buttons are filed under one and two, so the edits to a and A cause no clash yet.
    // Contents saves the edited texts, and these are equal when case is ignored, so the clash
    // comes with the load.
    items->Add("first", {}, {}, "one")->setKey("a");
    items->Add("second", {}, {}, "two")->setKey("A");
    items->Add("third", {}, {}, "b");

    // The argument is evaluated in full before the load begins, so a collection can be loaded from
    // its own bytes.
    items->setContents(items->Contents());
    ASSERT_EQ(items->Count(), 3);
    EXPECT_EQ(items->Item("a")->Caption(), "first");
    EXPECT_EQ(items->Item("A")->Caption(), "first");
    EXPECT_EQ(items->Item(2)->Key(), "A") << "the second keeps its text, filed without key";
    EXPECT_EQ(items->Item("B")->Caption(), "third");
    EXPECT_TRUE(reports.isEmpty());
    // Saved again, it loads again the same way.
    items->setContents(items->Contents());
    EXPECT_EQ(items->Count(), 3);
}

TEST_F(ContentsTest, RefusedBytesLeaveTheCollectionAsItWas)
{
    CountingBar bar;
    buildTree(bar);
    const QStringList before = describe(bar.Groups());
    SelectionLog log(bar);
    const cButtonPtr selected = bar.SelectedGroup();
    expectReported(PropertyBag::InvalidContents, "Contents",
                   [&] { bar.Groups()->setContents(QByteArray("not a property bag")); });
    EXPECT_EQ(describe(bar.Groups()), before);
    EXPECT_EQ(bar.SelectedGroup(), selected);
    // Clearing would have logged a group change, so an empty log shows that the bytes were refused
    // before the groups were touched.
    EXPECT_EQ(log.take(), QStringList());
}

TEST_F(ContentsTest, FailuresInsideAreReportedOnceAndEndTheLoad)
{
    // A tag the bag cannot store, two levels down.
    const cButtonPtr owner = cButton::create();
    const cButtonsPtr items = owner->GroupItems();
    QObject object;
    // A button accepts an object as its tag but the bag does not. The failure comes from the
    // innermost collection and must still give a single report at the outer call.
    items->Add("group")->GroupItems()->Add("item")->GroupItems()->Add("deep")->setTag(QVariant::fromValue(&object));
    expectReported(PropertyBag::InvalidValue, "Contents", [&] { items->Contents(); });

    // A stored caption that is a picture: the load stops at the second button.
    CountingBar bar;
    const cButtonsPtr groups = bar.Groups();
    PropertyBag bag;
    bag.writeProperty("Cn", 2);
    bag.writeProperty("C1", QStringLiteral("loaded"));
    // The bag itself is well formed, so the error appears only when the second caption is read. By
    // then the first button is loaded, and it stays.
    bag.writeProperty("C2", QVariant::fromValue(bitmap(16, qRgb(1, 1, 1))));
    expectReported(ComponentError::TypeMismatch, "Contents", [&] { groups->setContents(bag.contents()); });
    ASSERT_EQ(groups->Count(), 1);
    EXPECT_EQ(groups->Item(1)->Caption(), "loaded");
    // The collection asks for repaints again.
    bar.refreshes = 0;
    groups->Add("after");
    EXPECT_GT(bar.refreshes, 0);
    // Taken after Add, so that what follows measures setKey and Remove alone.
    const int afterAdd = bar.refreshes;
    groups->Item(2)->setKey("k");
    groups->Remove(2);
    EXPECT_EQ(bar.refreshes, afterAdd) << "Remove asks for no repaint of its own";
}

} // namespace
