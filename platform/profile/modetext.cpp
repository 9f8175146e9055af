/*
 * Turns a mode's bits alone into ten characters, without touching a file: a switch picks the type,
 * then a table-driven loop adds three characters per class.
 */
#include "platform/profile/modetext.h"

#include <sys/stat.h>

namespace ModeText {

QString of(quint16 mode)
{
    char text[10];
    switch (mode & S_IFMT) {
    case 0:
    case S_IFREG: text[0] = '-'; break;
    case S_IFDIR: text[0] = 'd'; break;
    case S_IFLNK: text[0] = 'l'; break;
    case S_IFIFO: text[0] = 'p'; break;
    case S_IFCHR: text[0] = 'c'; break;
    case S_IFBLK: text[0] = 'b'; break;
    case S_IFSOCK: text[0] = 's'; break;
    default: text[0] = '?'; break;
    }
    static constexpr struct
    {
        int shift;
        mode_t special;
        char set, unset;
    } classes[] = {{6, S_ISUID, 's', 'S'}, {3, S_ISGID, 's', 'S'}, {0, S_ISVTX, 't', 'T'}};
    char *out = text + 1;
    // The three rounds fill text[1] to text[9] exactly. Mode 04755 gives "rws", as its set-user-ID
    // bit replaces the "x", then "r-x" twice: "-rwsr-xr-x".
    for (const auto &c : classes) {
        const unsigned bits = (mode >> c.shift) & 7u;
        *out++ = bits & 4 ? 'r' : '-';
        *out++ = bits & 2 ? 'w' : '-';
        if (mode & c.special)
            *out++ = bits & 1 ? c.set : c.unset;
        else
            *out++ = bits & 1 ? 'x' : '-';
    }
    // The array has no terminating zero, so its size must be passed.
    return QString::fromLatin1(text, sizeof text);
}

} // namespace ModeText
