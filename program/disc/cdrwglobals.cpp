/*
 * Turns an error number into an English message through two switches that keep no state and do not
 * depend on each other, so either can be called at any time and in any order.
 */
#include "program/disc/cdrwglobals.h"

#include "platform/disc/discengine.h"

QString CDRWGlobals::GetWriteErrorMessage(const DiscEngine &engine, int WriteError, int DeviceError)
{
    switch (WriteError) {
    case 0:
        return QStringLiteral("The read buffer could not be initialized...check your memory/disc resources.");
    case 1:
        return QStringLiteral("The write buffer could not be initialized...check your memory/disc resources.");
    case 2:
        return QStringLiteral("A file error was encountered while writing the disc.");
    case 3:
        // The one case that uses DeviceError and asks the engine. The engine's error data is
        // fetched while the text is built, so call this while handling the failure. A DeviceError
        // of 5 gives "Device Error 5", then the data on a second line.
        return QStringLiteral("A device error has occurred. Device Error ") + QString::number(DeviceError)
               + QStringLiteral("\r\nError Data - ") + engine.DeviceErrorData();
    case 4:
        return QStringLiteral("Tracks have been added the disc image...Please add tracks and try again.");
    case 5:
        return QStringLiteral("Tracks have been added the disc image with an invalid format...Please try again.");
    default:
        return QStringLiteral("Unknown writing error.");
    }
}

QString CDRWGlobals::GetFileErrorMessage(int FileError, const QString &FileName)
{
    // The known codes are 0, 1, 2 and 4, and their texts end in FileName exactly as it was handed
    // in.
    switch (FileError) {
    case 0:
        return QStringLiteral("Error opening file: ") + FileName;
    case 1:
        return QStringLiteral("Error reading file: ") + FileName;
    case 2:
        return QStringLiteral("Error writing file: ") + FileName;
    case 4:
        return QStringLiteral("Error buffering file: ") + FileName;
    default:
        return QStringLiteral("Unknown file error!:");
    }
}
