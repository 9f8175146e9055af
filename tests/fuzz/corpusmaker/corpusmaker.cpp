// Writes the seed corpora of the fuzz targets with the program's own code:
//   fuzz_corpus_maker CORPUS_FOLDER
// (CORPUS_FOLDER is tests/fuzz/corpus; the zip, split, sfx, propertybag, channel and
// schedule folders are written, the files already there kept).

#include "platform/ole/olefont.h"
#include "platform/ole/olepicture.h"
#include "platform/ole/propertybag.h"
#include "platform/system/regionalformat.h"
#include "platform/zip/zipengine.h"
#include "platform/zip/zipresult.h"
#include "platform/zip/zipsettings.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Runs the program's own writers over fixed sample data and stores what they produce as named seed
// files. main fills the two globals, the corpus folder and a scratch folder, and then runs the
// four writers, which do not depend on one another. Their bytes leave through seed, into one
// subfolder per fuzz target; an unreadable file, a short write or a failed zip ends the program
// through fail. The split and channel headers are built by hand here, so the split one must keep
// in step with what the split target parses.
QString corpus;
// Borrowed from main, where the QTemporaryDir lives on the stack; sourceTree and archives use it,
// so it must be set before they run.
QTemporaryDir *work = nullptr;

// Does not return, so callers need no error value and go on as though the step had worked.
void fail(const QString &why)
{
    std::fprintf(stderr, "corpus maker: %s\n", qPrintable(why));
    std::exit(1);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read ") + path);
    return file.readAll();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    // QFile creates no folders, so the parents come first; a failure here shows up when the file
    // is opened.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // Truncate lets a second run replace a seed of the same name, and storing fewer bytes than
    // given counts as a failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail(QStringLiteral("cannot write ") + path);
}

void seed(const QString &target, const QString &name, const QByteArray &bytes)
{
    writeAll(corpus + u'/' + target + u'/' + name, bytes);
}

// A small tree: texts, an empty file, an empty folder, a nested file. `filler` lines of
// text in big.txt make the archive as large as a split set needs.
QString sourceTree(int filler)
{
    const QString root = work->filePath(QStringLiteral("source"));
    // Both calls share this root, so the tree with 11000 filler lines replaces the one with 20
    // instead of mixing with it.
    QDir(root).removeRecursively();
    writeAll(root + QStringLiteral("/a.txt"), "alpha alpha alpha\n");
    writeAll(root + QStringLiteral("/empty.txt"), {});
    writeAll(root + QStringLiteral("/docs/deep/notes.txt"), QByteArray("notes\n").repeated(40));
    QDir().mkpath(root + QStringLiteral("/docs/nothing"));
    // Line i holds a product modulo 1000003 in base 36, then i * 7919 in hexadecimal: i = 1 gives
    // 427799 and 7919, written "963b 1eef". The product is taken in 64 bits because it passes 32
    // bits from i = 2 on.
    QByteArray big;
    // Little repetition, so that deflate leaves the size near the text's own.
    for (int i = 0; i < filler; ++i)
        big += QByteArray::number(quint64(i) * 2654435761u % 1000003u, 36) + ' ' + QByteArray::number(i * 7919, 16) + '\n';
    writeAll(root + QStringLiteral("/big.txt"), big);
    return root;
}

// Zips the tree into `archive` with the settings `set` makes.
void zip(const QString &source, const QString &archive, const std::function<void(ZipEngine &)> &set)
{
    ZipEngine engine;
    // These defaults are made before `set` is called, so a caller's own settings come last and
    // win.
    engine.setRecurseSubfolders(true);
    engine.setStorePaths(true);
    engine.AddFileSpec(source);
    engine.setArchivePath(archive);
    set(engine);
    // Warnings are only printed; the result of StartZip alone decides whether the archive is kept.
    QObject::connect(&engine, &ZipEngine::Warning, [](const QString &name, int warning) {
        std::fprintf(stderr, "warning: %s: %s\n", qPrintable(name), qPrintable(ZipEngine::CodeText(1, warning)));
    });
    const int result = engine.StartZip();
    if (result != ZipResult::Success)
        fail(QStringLiteral("zip of %1: %2").arg(archive, ZipEngine::CodeText(0, result)));
}

void archives()
{
    // The archives are written beside this folder, not into it, so no archive is packed into the
    // next one.
    const QString source = sourceTree(20);
    // The name is used for the scratch file and for the seed, so it must be unique among the rows.
    const struct
    {
        const char *name;
        std::function<void(ZipEngine &)> set;
    } kinds[] = {
        {"stored.zip", [](ZipEngine &e) { e.setCompressionStrength(0); }},
        {"deflated.zip", [](ZipEngine &e) { e.setCompressionStrength(6); }},
        {"comment.zip",
         [](ZipEngine &e) {
             e.setCompressionStrength(9);
             e.setComment(QStringLiteral("Weekly backup"));
         }},
        {"aes.zip", [](ZipEngine &e) { e.setPassword(QStringLiteral("secret")); }},
        {"traditional.zip",
         [](ZipEngine &e) {
             // The zip and sfx targets open their input with this same password; another one here
             // would keep them from decrypting the entries.
             e.setPassword(QStringLiteral("secret"));
             e.setEncryptionMethod(ZipSettings::EncryptionTraditional);
         }},
    };
    for (const auto &kind : kinds) {
        const QString archive = work->filePath(QLatin1String(kind.name));
        zip(source, archive, kind.set);
        seed(QStringLiteral("zip"), QLatin1String(kind.name), readAll(archive));
    }

    // Self-extracting: a small front stands in for the extractor program, with the texts.
    const QString front = work->filePath(QStringLiteral("front.bin"));
    writeAll(front, "#!/bin/false\n# a stand-in for the extractor\n");
    const auto selfExtracting = [&](ZipEngine &e) {
        e.setSelfExtractorModule(front);
        e.setSelfExtractorDefaultFolder(QStringLiteral("/tmp/restored"));
        e.setSelfExtractorReadme(source + QStringLiteral("/a.txt"));
        e.setSelfExtractorString(1, QStringLiteral("Pendrel backup"));
        e.setSelfExtractorMessage(1, QStringLiteral("Restores the documents."));
    };
    for (const bool encrypted : {false, true}) {
        const QString name = encrypted ? QStringLiteral("sfx-aes.exe") : QStringLiteral("sfx.exe");
        const QString archive = work->filePath(name);
        zip(source, archive, [&](ZipEngine &e) {
            selfExtracting(e);
            if (encrypted)
                e.setPassword(QStringLiteral("secret"));
        });
        const QByteArray bytes = readAll(archive);
        seed(QStringLiteral("sfx"), name, bytes);
        // The zip target gets the same bytes, so that it also starts from archives with other data
        // in front.
        seed(QStringLiteral("zip"), name, bytes);
    }

    // Split sets: the pieces joined, after a header whose cut points fall on the pieces'
    // borders (the split target's input).
    const QString big = sourceTree(11000);
    for (const int pieces : {2, 3}) {
        // Both sets use the name set.zip, so each needs its own folder; otherwise a set.z02 from
        // one could be taken for a piece of the other.
        const QString folder = work->filePath(QStringLiteral("split%1").arg(pieces));
        QDir().mkpath(folder);
        const QString archive = folder + QStringLiteral("/set.zip");
        zip(big, archive, [&](ZipEngine &e) {
            // big.txt is roughly 140,000 bytes, more than two pieces of 65,536 and less than
            // three. Strength 0 is meant to fill three pieces, strength 6 to shrink the text into
            // two.
            e.setCompressionStrength(pieces == 2 ? 6 : 0);
            e.setSplitPieceSize(64 * 1024);
        });
        QList<QByteArray> parts;
        for (int i = 1; i < pieces; ++i)
            parts << readAll(folder + QStringLiteral("/set.z%1").arg(i, 2, 10, QLatin1Char('0')));
        parts << readAll(archive);
        // Too few pieces already fail in readAll above; this catches a set with one too many,
        // whose bytes would be missing from the joined seed.
        if (QFile::exists(folder + QStringLiteral("/set.z%1").arg(pieces, 2, 10, QLatin1Char('0'))))
            fail(QStringLiteral("the split set has more pieces than expected"));
        const QByteArray joined = parts.join();
        // The fraction (in 2^32ths) whose cut lands exactly at `at` of `size`.
        const auto fraction = [](qsizetype at, qsizetype size) {
            // Rounded up, because the target's multiply and shift round down. For a cut at 65536
            // of 150000, f is 1876499845 and gives 65536 back, while 1876499844 would give 65535.
            // A cut at the very end would need 2^32, which wraps to 0 and fails the check below.
            const quint32 f = quint32(((quint64(at) << 32) + quint64(size) - 1) / quint64(size));
            if (qsizetype((quint64(size) * f) >> 32) != at)
                fail(QStringLiteral("no cut point for the split seed"));
            return f;
        };
        const qsizetype first = parts[0].size();
        const quint32 f1 = fraction(first, joined.size());
        // The second cut is a fraction of what follows the first, not of the whole. With two
        // pieces the target does not use it, so its value is free.
        const quint32 f2 = pieces == 3 ? fraction(parts[1].size(), joined.size() - first) : 0xffffffffu;
        QByteArray header(9, '\0');
        // The target takes 2 plus the lowest bit of this byte as the number of pieces.
        header[0] = char(pieces == 2 ? 0 : 1);
        qToLittleEndian<quint32>(f1, header.data() + 1);
        qToLittleEndian<quint32>(f2, header.data() + 5);
        seed(QStringLiteral("split"), QStringLiteral("split%1").arg(pieces), header + joined);
    }
}

void propertyBags()
{
    PropertyBag every;
    every.writeProperty(QStringLiteral("Empty"), QVariant());
    every.writeProperty(QStringLiteral("Bool"), true);
    // fromValue with an explicit type keeps the variant 16 bits wide; a plain -12 would be stored
    // as an int.
    every.writeProperty(QStringLiteral("Short"), QVariant::fromValue<qint16>(-12));
    every.writeProperty(QStringLiteral("UShort"), QVariant::fromValue<quint16>(65535));
    every.writeProperty(QStringLiteral("Long"), qint32(-70000));
    every.writeProperty(QStringLiteral("ULong"), quint32(4000000000u));
    // This is -2^40, which needs more than 32 bits; the unsigned 2^63 below is one past the
    // largest qint64.
    every.writeProperty(QStringLiteral("Int64"), qint64(-1) << 40);
    every.writeProperty(QStringLiteral("UInt64"), quint64(1) << 63);
    every.writeProperty(QStringLiteral("Single"), 1.5f);
    every.writeProperty(QStringLiteral("Double"), 3.25);
    every.writeProperty(QStringLiteral("Text"), QStringLiteral("Pendrel ✓"));
    // The length is given because the first byte is zero, where a plain C string would end.
    every.writeProperty(QStringLiteral("Bytes"), QByteArray("\x00\x01\x02", 3));
    // In UTC, so that the instant does not depend on the time zone of the machine that makes the
    // corpus.
    every.writeProperty(QStringLiteral("When"), QDateTime(QDate(2026, 3, 7), QTime(22, 0, 5), Qt::UTC));
    const OleFontPtr font = OleFont::create();
    font->setName(QStringLiteral("DejaVu Sans"));
    font->setBold(true);
    every.writeProperty(QStringLiteral("Font"), QVariant::fromValue(font));
    every.writeProperty(QStringLiteral("NoFont"), QVariant::fromValue(OleFontPtr()));
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);
    every.writeProperty(QStringLiteral("Bitmap"), QVariant::fromValue(OlePicture::fromBitmap(image)));
    every.writeProperty(QStringLiteral("Icon"), QVariant::fromValue(OlePicture::fromIcon(image)));
    every.writeProperty(QStringLiteral("NoPicture"), QVariant::fromValue(OlePicture::empty()));
    seed(QStringLiteral("propertybag"), QStringLiteral("every-kind"), every.contents());

    // A bag inside a bag, as the formats keep their gradient and font.
    PropertyBag outer;
    outer.writeProperty(QStringLiteral("Gradient"), every.contents());
    outer.writeProperty(QStringLiteral("Visible"), false);
    seed(QStringLiteral("propertybag"), QStringLiteral("nested"), outer.contents());
    seed(QStringLiteral("propertybag"), QStringLiteral("empty-bag"), PropertyBag().contents());
}

void channelMessages()
{
    // The channel's layout: number and size, 32 bits each, little-endian, then the bytes.
    const auto message = [](quint32 number, const QByteArray &bytes) {
        // message(7, "/run") becomes 07 00 00 00, 04 00 00 00 and the four characters, in this
        // byte order on any machine.
        QByteArray header(8, '\0');
        qToLittleEndian<quint32>(number, header.data());
        qToLittleEndian<quint32>(quint32(bytes.size()), header.data() + 4);
        return header + bytes;
    };
    seed(QStringLiteral("channel"), QStringLiteral("command-line"),
         message(1, "\"/home/user/Backups/Documents.ZVB\" /autostart"));
    // Not a message of size 0: it carries a single zero byte.
    seed(QStringLiteral("channel"), QStringLiteral("empty"), message(1, QByteArray(1, '\0')));
    // The size field says 4, so "more" lies beyond the end the message declares.
    seed(QStringLiteral("channel"), QStringLiteral("trailing"), message(7, "/run") + "more");
}

void dateTexts()
{
    // Day and month are both below 13, so either order makes a valid date, while hour 22 needs a
    // 24-hour clock or a PM mark.
    const QDateTime when(QDate(2026, 3, 7), QTime(22, 0, 5));
    seed(QStringLiteral("schedule"), QStringLiteral("general-date"), RegionalFormat::generalDate(when).toUtf8());
    seed(QStringLiteral("schedule"), QStringLiteral("sortable-date"), RegionalFormat::sortableDate(when).toUtf8());
    seed(QStringLiteral("schedule"), QStringLiteral("iso-date"), when.toString(Qt::ISODate).toUtf8());
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before the application object is made, which then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // Checked after the application object is made, since Qt removes the options it recognises
    // from argc and argv.
    if (argc != 2)
        fail(QStringLiteral("usage: fuzz_corpus_maker CORPUS_FOLDER"));
    corpus = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir temporary;
    work = &temporary;
    archives();
    propertyBags();
    channelMessages();
    dateTexts();
    return 0;
}
