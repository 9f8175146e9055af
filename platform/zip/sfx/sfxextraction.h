#pragma once

#include "platform/zip/sfx/sfxarchive.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <sys/types.h>
#include <string>
#include <vector>

// Extracts the entries of the archive into one folder and never writes outside it:
// names that are absolute or climb with "..", paths through symbolic links, and links
// that point outside the folder are refused. A file is written beside its destination
// and takes its place only once complete and checked.
class SfxExtraction
{
public:
    SfxExtraction(const SfxArchive &archive, const std::string &targetFolder, const std::string &password);
    ~SfxExtraction();

    // The folder is to be made new (the default folder): nothing that already sits at its
    // name is used, a folder someone else made or a link least of all. Taken meanwhile,
    // the next free name is made instead (target() tells which).
    void makeFolderNew() { m_makeNew = true; }
    // The first of FOLDER, FOLDER-2, FOLDER-3, ... at which nothing sits.
    static std::string freeFolder(const std::string &folder);
    // False when the folder cannot be created or opened (error() says why).
    bool open();
    const std::string &target() const { return m_target; }
    // Whether the folder's path still leads to the folder opened: false once it, or a
    // folder on its way, was moved or replaced by another.
    bool targetInPlace() const;
    // Where the folder opened is now, as the system tells (after a move, its new path);
    // empty when that cannot be told, or the folder was removed.
    std::string whereNow() const;
    // Whether the password opens the encrypted entry (judged from its header).
    bool passwordOpens(const SfxEntry &entry);
    // Extracts one entry; false and error() on failure.
    bool extract(const SfxEntry &entry);
    // Gives the folders extracted their modes and times, once everything is in them.
    void finish();
    const std::string &error() const { return m_error; }
    // The last failure was a password that does not open the entry.
    bool wrongPassword() const { return m_wrongPassword; }

    // The parts of an entry's path below the folder; empty when the name is refused.
    static std::vector<std::string> safeParts(const SfxEntry &entry);

private:
    using Sink = std::function<bool(const unsigned char *, std::size_t)>;
    bool fail(const std::string &why);
    int openParent(const std::vector<std::string> &parts);
    bool writeFile(int parent, const std::string &name, const SfxEntry &entry);
    bool writeLink(int parent, const std::vector<std::string> &parts, const SfxEntry &entry);
    // The entry's data, decrypted, inflated and checked, handed to `sink` in pieces.
    bool readData(const SfxEntry &entry, const Sink &sink);
    // The cipher of an encrypted entry whose data starts at `offset`, keyed from its
    // header; null (and error()) when the header is unreadable or the password wrong.
    std::unique_ptr<class SfxCipher> cipherFor(const SfxEntry &entry, std::uint64_t offset);

    struct Folder
    {
        std::vector<std::string> parts;
        mode_t mode = 0; // 0: the folder was there before and keeps its own
        std::int64_t modified = 0;
    };

    const SfxArchive &m_archive;
    std::string m_target;
    std::string m_password;
    int m_targetFd = -1;
    bool m_makeNew = false;
    std::string m_error;
    bool m_wrongPassword = false;
    std::vector<Folder> m_folders;
    std::set<std::string> m_made; // the folders made here, as "/a/b"
};
