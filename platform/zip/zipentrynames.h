#pragma once

#include <string>
#include <string_view>

// How the name of an archive's entry is read, the one judgement the program's reader (Restore
// and the viewer) and the self-extractor share: the Info-ZIP Unicode path field where it is
// current, else the name's own bytes where they are UTF-8, else, for an archive made on
// MS-DOS, OS/2 or Windows, the bytes as code page 437; on other systems (Unix) the bytes of
// a local name as they are. And when a path is too long for the file system to take. Plain
// C++, for the self-extractor too.
namespace ZipEntryNames {

// Whether the system that made the archive (the high byte of "version made by") separates
// folders with "\" (MS-DOS, OS/2, Windows: FAT, VFAT and NTFS): there it is the archive's
// separator; everywhere else it is a character of the name.
bool separatesWithBackslash(unsigned system);

// Whether the bytes are UTF-8 (ASCII among them): no overlong forms, no surrogates, nothing
// above U+10FFFF.
bool isUtf8(std::string_view bytes);

// The data of the first extra field with the tag among `extra` (a list of extra fields);
// empty when there is none.
std::string_view extraField(std::string_view extra, unsigned tag);

// The name an Info-ZIP Unicode path field (version 1) among `extra` gives an entry whose
// name field is `stored`, as UTF-8: only while the field's CRC is that of the name field
// (else the name was changed after the field was written, and the field is stale), and
// only a name that is UTF-8, not empty and without a NUL. False when there is none such.
bool unicodePath(std::string_view stored, std::string_view extra, std::string_view &name);

// The bytes as code page 437, in UTF-8 (the control characters as the code page's symbols,
// as libzip and MS-DOS show them).
std::string fromCodePage437(std::string_view bytes);

// The entry's name, read by the rules above from its name field `stored`, its central extra
// fields `extra` and the system that made the archive, with "/" between its folders. `utf8`
// is false for a name that is neither UTF-8 nor code page 437 (a Unix name's own bytes),
// and for one that holds a NUL: its bytes are given as they are.
std::string read(std::string_view stored, std::string_view extra, unsigned system, bool &utf8);

// Whether a path is too long for the file system to take: one of its names longer than
// NAME_MAX bytes, or the whole PATH_MAX bytes or more.
bool tooLong(std::string_view path);

} // namespace ZipEntryNames
