// The self-extractor. Put in front of an archive (with a block of texts between them),
// it extracts that archive:
//   <program> [--target FOLDER] [--password-file FILE]
// Without a folder it shows its title and introduction and asks for one, proposing the
// default folder the archive names (else a new folder named after the program, beside
// it): on a terminal, else through the desktop's dialog tool; with no way to ask it
// takes that folder, never the current one. Given a folder, it shows no dialogs. An archive with encrypted entries asks for its password the
// same way, or reads it from the first line of a file ("-": the standard input), where
// other users cannot see it as they see a command line (--password PASSWORD is still
// taken). Exits 0 when every entry was extracted, 1 otherwise (also where the archive's
// end is damaged and only the entries before the damage were), 2 on bad usage.
//
// It runs on machines without the program's libraries: plain C++ over zlib and
// libcrypto, linked statically.

#include "platform/system/shownname.h"
#include "platform/zip/sfx/sfxarchive.h"
#include "platform/zip/sfx/sfxconversation.h"
#include "platform/zip/sfx/sfxextraction.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

constexpr int PasswordAttempts = 3;

std::string ownPath(const char *argv0)
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, std::size_t(n)) : std::string(argv0);
}

std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The folder proposed for extraction: the default folder the archive names (a relative
// one counts from the program's folder), else a new folder beside the program named
// after it without its extension.
std::string proposedFolder(const std::string &self, const std::string &defaultFolder)
{
    const std::size_t first = defaultFolder.find_first_not_of(" \t");
    if (first != std::string::npos) {
        const std::string folder = defaultFolder.substr(first, defaultFolder.find_last_not_of(" \t") - first + 1);
        return folder.front() == '/' ? folder : folderOf(self) + '/' + folder;
    }
    const std::string name = self.substr(self.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot != std::string::npos && dot > 0 ? name.substr(0, dot) : name + ".files";
    return folderOf(self) + '/' + stem;
}

int usage(const char *argv0)
{
    std::fprintf(stderr, "usage: %s [--target FOLDER] [--password-file FILE]\n", argv0);
    return 2;
}

const SfxEntry *firstEncrypted(const SfxArchive &archive)
{
    for (const SfxEntry &entry : archive.entries()) {
        if (entry.encrypted())
            return &entry;
    }
    return nullptr;
}

// The password that opens the first encrypted entry, tried before anything is written:
// the one given, else asked for (a few times). False, the user told, when there is none.
bool settlePassword(const SfxArchive &archive, const SfxEntry &encrypted, bool given, SfxConversation &talk,
                    std::string &password)
{
    for (int attempt = 0;; ++attempt) {
        if (given || attempt > 0) {
            SfxExtraction probe(archive, {}, password);
            if (probe.passwordOpens(encrypted))
                return true;
            if (!probe.wrongPassword()) {
                talk.finish(false, ShownName::escaped(encrypted.name + ": " + probe.error()));
                return false;
            }
        }
        const std::optional<std::string> asked
            = given || attempt >= PasswordAttempts ? std::nullopt : talk.askPassword(attempt > 0);
        if (!asked) {
            talk.finish(false, given || attempt > 0 ? "The password is wrong. Nothing was extracted."
                                                    : "The files are protected by a password: run this program on a "
                                                      "terminal, or with --password-file FILE (a file that holds the "
                                                      "password, or - to read it from the standard input). Nothing was "
                                                      "extracted.");
            return false;
        }
        password = *asked;
    }
}

// The first line of a file, "-" the standard input; nothing when it cannot be read.
std::optional<std::string> passwordFrom(const std::string &file)
{
    FILE *in = file == "-" ? stdin : std::fopen(file.c_str(), "re");
    if (!in)
        return std::nullopt;
    std::string line;
    for (int c; (c = std::fgetc(in)) != EOF && c != '\n';)
        line += char(c);
    const bool failed = std::ferror(in) != 0;
    if (in != stdin)
        std::fclose(in);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return failed ? std::nullopt : std::optional(line);
}

} // namespace

int main(int argc, char **argv)
{
    std::optional<std::string> target;
    std::optional<std::string> password;
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 >= argc)
            return usage(argv[0]);
        if (std::strcmp(argv[i], "--target") == 0 && !target)
            target = std::string(argv[i + 1]);
        else if (std::strcmp(argv[i], "--password") == 0 && !password)
            password = std::string(argv[i + 1]);
        else if (std::strcmp(argv[i], "--password-file") == 0 && !password) {
            password = passwordFrom(argv[i + 1]);
            if (!password) {
                std::fprintf(stderr, "The password file %s cannot be read.\n", argv[i + 1]);
                return 2;
            }
        } else
            return usage(argv[0]);
    }

    const std::string self = ownPath(argv[0]);
    SfxArchive archive;
    if (!archive.open(self)) {
        std::fprintf(stderr, "%s\n", archive.error().c_str());
        return 1;
    }
    // Given a folder, it runs from a script or a command line: no desktop dialogs.
    SfxConversation talk(archive.texts(), !target);
    talk.introduce();
    bool defaultFolder = false;
    if (!target) {
        // Made new: a folder or link someone else put at its name is never used.
        const std::string proposed = SfxExtraction::freeFolder(proposedFolder(self, archive.texts().defaultFolder));
        target = talk.askFolder(proposed, folderOf(self));
        if (!target || target->empty()) {
            talk.finish(false, "Nothing was extracted.");
            return 1;
        }
        defaultFolder = *target == proposed;
    }

    std::string key = password.value_or(std::string());
    if (const SfxEntry *encrypted = firstEncrypted(archive)) {
        if (!settlePassword(archive, *encrypted, password.has_value(), talk, key))
            return 1;
    }
    SfxExtraction extraction(archive, *target, key);
    if (defaultFolder)
        extraction.makeFolderNew();
    if (!extraction.open()) {
        talk.finish(false, ShownName::escaped(extraction.error()));
        return 1;
    }
    std::string failures;
    std::size_t failed = 0;
    std::size_t extracted = 0;
    bool moved = false;
    for (const SfxEntry &entry : archive.entries()) {
        // Nothing more is written once the folder's path leads elsewhere.
        if ((moved = !extraction.targetInPlace()))
            break;
        if (extraction.extract(entry)) {
            ++extracted;
        } else {
            failures += ShownName::escaped(entry.name + ": " + extraction.error()) + '\n';
            ++failed;
        }
    }
    extraction.finish();
    if (moved || !extraction.targetInPlace()) {
        const std::string now = extraction.whereNow();
        talk.finish(false, failures
                               + ShownName::escaped("The folder " + extraction.target()
                                                    + " was moved or replaced while the files were extracted into it: "
                                                      "the extraction stopped."
                                                    + (extracted == 0 ? std::string(" Nothing was extracted.")
                                                       : now.empty()  ? std::string()
                                                                      : " The files extracted so far are in " + now + '.')));
        return 1;
    }
    if (failed) {
        talk.finish(false, failures + std::to_string(failed) + " of " + std::to_string(archive.entries().size())
                               + " entries were not extracted; "
                               + ShownName::escaped(failed == archive.entries().size()
                                                        ? "nothing was extracted to " + extraction.target() + "."
                                                        : "the others were extracted to " + extraction.target() + "."));
        return 1;
    }
    // Whatever followed the damage cannot be told: the user is not told all is well. Said
    // however it runs, where the files went: the folder may be a new one beside the one proposed.
    if (archive.fromLocalHeaders()) {
        talk.finish(false, ShownName::escaped("The end of the archive is damaged: the "
                                              + std::to_string(archive.entries().size())
                                              + " entries before the damage were extracted to " + extraction.target()
                                              + "; entries after it, if any, are lost."));
        return 1;
    }
    talk.finish(true, ShownName::escaped("The files were extracted to " + extraction.target() + "."));
    return 0;
}
