#include "platform/disc/discisowriter.h"

#include "platform/disc/disclibraries.h"
#include "platform/profile/sharedfolderfile.h"


// libisofs's own copy of libburn's source interface: libburn's header puts its
// declarations into a C++ namespace, which libisofs's functions do not know.
#define LIBISOFS_WITHOUT_LIBBURN
#include <libisofs/libisofs.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct OptionsDeleter
{
    void operator()(IsoWriteOpts *opts) const { iso_write_opts_free(opts); }
};
struct SourceDeleter
{
    // The only reference: what libburn's burn_source_free does for its last referer.
    void operator()(burn_source *source) const
    {
        source->free_data(source);
        std::free(source);
    }
};
using Options = std::unique_ptr<IsoWriteOpts, OptionsDeleter>;
using Source = std::unique_ptr<burn_source, SourceDeleter>;

Options makeOptions(const DiscIsoSettings &settings)
{
    IsoWriteOpts *opts = nullptr;
    // Profile 1: Rock Ridge with the files' own modes and dates.
    if (iso_write_opts_new(&opts, 1) < 0)
        return {};
    Options owned(opts);
    iso_write_opts_set_iso_level(opts, settings.level1Names ? 1 : 3);
    iso_write_opts_set_rockridge(opts, 1);
    iso_write_opts_set_joliet(opts, settings.joliet ? 1 : 0);
    iso_write_opts_set_joliet_longer_paths(opts, 1);
    // Joliet names as they are: no dot added to a name without an extension.
    iso_write_opts_set_no_force_dots(opts, 2);
    // The volume label as the user typed it, not cut down to upper-case d-characters.
    iso_write_opts_set_relaxed_vol_atts(opts, 1);
    return owned;
}

Source makeSource(Iso_Image *image, IsoWriteOpts *opts)
{
    burn_source *source = nullptr;
    if (iso_image_create_burn_source(image, opts, &source) < 0)
        return {};
    return Source(source);
}

} // namespace

void DiscIsoWriter::applySettings(Iso_Image *image, const DiscIsoSettings &settings)
{
    iso_image_set_volume_id(image, settings.volumeLabel.toUtf8().constData());
}

qint64 DiscIsoWriter::sizeBlocks(Iso_Image *image, const DiscIsoSettings &settings)
{
    if (!DiscLibraries::ensureInitialised())
        return -1;
    applySettings(image, settings);
    Options opts = makeOptions(settings);
    if (!opts)
        return -1;
    // Only the size is wanted: the writer thread is cancelled before it reads a file.
    iso_write_opts_set_will_cancel(opts.get(), 1);
    Source source = makeSource(image, opts.get());
    if (!source)
        return -1;
    const qint64 bytes = qint64(source->get_size(source.get()));
    source->cancel(source.get());
    DiscLibraries::takeMessages();
    return bytes / BlockBytes;
}

bool DiscIsoWriter::save(Iso_Image *image, const DiscIsoSettings &settings, const QString &fileName,
                         QStringList *messages)
{
    if (!DiscLibraries::ensureInitialised())
        return false;
    DiscLibraries::takeMessages(); // what earlier calls left
    applySettings(image, settings);
    Options opts = makeOptions(settings);
    Source source = opts ? makeSource(image, opts.get()) : Source();
    if (!source) {
        DiscLibraries::takeMessages(messages);
        return false;
    }

    SharedFolderFile::SaveFile file(fileName);
    bool ok = file.open();
    const qint64 total = qint64(source->get_size(source.get()));
    qint64 written = 0;
    std::vector<unsigned char> buffer(32 * BlockBytes);
    while (ok && written < total) {
        const int wanted = int(std::min<qint64>(qint64(buffer.size()), total - written));
        const int got = source->read_xt(source.get(), buffer.data(), wanted);
        if (got <= 0 || file.file().write(reinterpret_cast<const char *>(buffer.data()), got) != got) {
            ok = false;
            break;
        }
        written += got;
    }
    if (!ok)
        source->cancel(source.get());
    source.reset(); // waits for libisofs's writer thread, which reports read failures
    // A source file that could not be read is filled with zeros by libisofs and only
    // reported: such an image is not whole.
    if (DiscLibraries::takeMessages(messages))
        ok = false;
    if (ok && !file.commit())
        ok = false;
    if (!ok)
        file.cancel();
    return ok;
}
