#pragma once

#include "platform/zip/ziparchivestart.h"

#include <cstdint>
#include <string>
#include <vector>

// One entry of the archive, as its central directory describes it. Its name is read as
// the program's restore reads it (ZipEntryNames), "/" between its folders.
struct SfxEntry
{
    std::string name;
    std::uint16_t versionMadeBy = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0; // for AES entries: the compression method inside
    std::uint32_t dosTime = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint32_t externalAttributes = 0;
    std::uint64_t localHeaderOffset = 0; // from the start of the file
    std::int64_t modified = 0; // seconds since the epoch
    int aesVersion = 0; // 1 or 2 for WinZip AES entries, else 0
    int aesStrength = 0; // 1, 2, 3: AES-128, -192, -256

    bool encrypted() const { return flags & 1; }
    bool sizesFollow() const { return flags & 8; }
    bool directory() const { return !name.empty() && name.back() == '/'; }
    // The Unix mode an entry made on Unix carries, or 0.
    std::uint32_t unixMode() const { return (versionMadeBy >> 8) == 3 ? externalAttributes >> 16 : 0; }
};

// The texts the program shows, from the block in front of the archive.
struct SfxTexts
{
    std::string title;
    std::string introduction;
    std::string success;
    std::string defaultFolder;
    std::string readme;
};

// The archive this program carries behind itself: its end records, central directory
// and texts, read and checked against each other. Everything in it is outside input.
class SfxArchive
{
public:
    ~SfxArchive();

    // False with error() when the file cannot be read or holds no sound archive.
    bool open(const std::string &path);
    const std::vector<SfxEntry> &entries() const { return m_entries; }
    const SfxTexts &texts() const { return m_texts; }
    const std::string &error() const { return m_error; }
    // The end records or the directory were not sound: the entries are those read from
    // their local headers behind the extractor, as far as they are whole.
    bool fromLocalHeaders() const { return m_fromLocalHeaders; }

    // Reads exactly `size` bytes at `offset`.
    bool read(std::uint64_t offset, void *data, std::size_t size) const;
    // Where the entry's data (after its local header) starts; false when the local
    // header is missing or the data would run past the end of the file.
    bool dataOffset(const SfxEntry &entry, std::uint64_t &offset) const;

private:
    bool fail(const std::string &why);
    // The door's way of reading the file (reads past its end give no bytes).
    ZipArchiveStart::ReadAt readAt() const;
    bool findDirectory();
    // The directory the end records lead to; false when they are not sound or it is not.
    bool readDirectory(const ZipArchiveStart::Ends &end);
    // The directory at `offset` (where it really is; `shift` bytes were put in front of
    // the archive without adjusting its offsets).
    bool readDirectory(std::uint64_t offset, std::uint64_t size, std::uint64_t count, std::uint64_t shift);
    // The entries from the first one behind the extractor's block up to the first that is
    // not whole, or the directory they lead to where its end records follow it; false
    // when there is none.
    bool readLocalHeaders();
    // The entry whose local header starts at `at`, and where it ends (after its data
    // descriptor); false when it is not whole.
    bool readLocalEntry(std::uint64_t at, SfxEntry &entry, std::uint64_t &end) const;
    // The length of the deflate stream at `offset`, or of the data there up to a data
    // descriptor that gives it; false when neither ends within the file.
    bool inflatedLength(std::uint64_t offset, std::uint64_t &length) const;
    bool lengthToDescriptor(std::uint64_t offset, bool zip64, std::uint64_t &length) const;
    void readTexts();

    int m_fd = -1;
    std::uint64_t m_fileSize = 0;
    std::uint64_t m_directoryStart = 0;
    std::vector<SfxEntry> m_entries;
    SfxTexts m_texts;
    std::string m_error;
    bool m_fromLocalHeaders = false;
};
