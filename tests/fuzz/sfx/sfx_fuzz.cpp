// Any bytes as a self-extracting program: its block of texts and its archive read and
// checked, then every entry extracted (password "secret") into a fresh folder; nothing
// may be written outside it.

#include "platform/zip/sfx/sfxarchive.h"
#include "platform/zip/sfx/sfxextraction.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// Keeps one scratch folder per process, in which each input is written as program and extracted
// into target. The outcome is judged by listing that folder: once the paths below target are taken
// away, exactly program and target may remain. A run that passes removes target again, so the next
// input starts without leftovers.
fs::path workspace;

std::set<fs::path> everythingUnder(const fs::path &folder)
{
    std::set<fs::path> found;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
        found.insert(it->path());
    return found;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // mkdtemp fills in the X characters in place, so this must be a writable array.
    char pattern[] = "/tmp/sfx_fuzz.XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    workspace = pattern;
    std::atexit([] { fs::remove_all(workspace); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const fs::path program = workspace / "program";
    const fs::path target = workspace / "target";
    {
        std::ofstream out(program, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), std::streamsize(size));
        if (!out)
            std::abort();
    }
    {
        SfxArchive archive;
        if (archive.open(program.string())) {
            SfxExtraction extraction(archive, target.string(), "secret");
            if (extraction.open()) {
                for (const SfxEntry &entry : archive.entries()) {
                    std::uint64_t offset = 0;
                    // A refused entry is a valid outcome, so both results are dropped; what counts
                    // is a crash or a stray path.
                    archive.dataOffset(entry, offset);
                    extraction.extract(entry);
                }
            }
        }
    }
    const std::set<fs::path> expected{program, target};
    std::set<fs::path> outside = everythingUnder(workspace);
    if (fs::exists(target)) {
        for (const fs::path &path : everythingUnder(target))
            outside.erase(path);
    }
    // Added even when extraction never made it, so one comparison serves both cases; a vanished
    // program fails it too.
    outside.insert(target);
    if (outside != expected) {
        for (const fs::path &path : outside)
            std::fprintf(stderr, "found %s\n", path.c_str());
        std::abort();
    }
    fs::remove_all(target);
    return 0;
}
