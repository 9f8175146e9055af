#include "platform/disc/disclibraries.h"

#include "platform/disc/discburnapi.h"

#include <cstring>
#include <mutex>

namespace {

bool g_ready = false;

bool initialise()
{
    // libisoburn initialises libisofs and libburn itself.
    char error[1024] = {};
    if (isoburn_initialize(error, 0) <= 0)
        return false;
    // One queue for the messages of all three libraries.
    burn_set_messenger(iso_get_messenger());
    // Names given to libisofs are UTF-8 whatever the process's locale says.
    iso_set_local_charset(const_cast<char *>("UTF-8"), 0);
    iso_set_msgs_severities(const_cast<char *>("NOTE"), const_cast<char *>("NEVER"),
                            const_cast<char *>("libisofs : "));
    burn_msgs_set_severities(const_cast<char *>("NOTE"), const_cast<char *>("NEVER"),
                             const_cast<char *>("libburn : "));
    // The libraries are left to the process's end, not finished at exit: a cancelled
    // write's thread lives on for a while and would run into the freed state. Drives are
    // released by their owners; the system closes the rest.
    return true;
}

bool isError(const char *severity)
{
    // ERRFILE names a file that could not be read; MISHAP says it was filled with zeros.
    static const char *const errors[] = {"ERRFILE", "SORRY", "MISHAP", "FAILURE", "FATAL", "ABORT"};
    for (const char *name : errors)
        if (std::strcmp(severity, name) == 0)
            return true;
    return false;
}

} // namespace

bool DiscLibraries::ensureInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] { g_ready = initialise(); });
    return g_ready;
}

bool DiscLibraries::takeMessages(QStringList *lines, QStringList *errors, int *errorCode)
{
    if (!ensureInitialised())
        return false;
    bool error = false;
    int code = 0;
    int imageId = 0;
    char text[4096];
    char severity[80];
    while (iso_obtain_msgs(const_cast<char *>("ALL"), &code, &imageId, text, severity) > 0) {
        const QString line = QStringLiteral("%1 : %2").arg(QString::fromUtf8(severity),
                                                           QString::fromUtf8(text));
        if (lines)
            lines->append(line);
        if (!isError(severity))
            continue;
        if (!error && errorCode)
            *errorCode = code;
        error = true;
        if (errors)
            errors->append(line);
    }
    return error;
}
