/*
 * Runs tables of codes, known and unknown, through the functions that word write errors and file
 * errors, and compares each result with the exact text expected. The write texts also take an
 * engine, because a device error quotes the error data that the engine holds.
 */
#include "platform/disc/discengine.h"
#include "program/disc/cdrwglobals.h"

#include <gtest/gtest.h>

namespace {

// An engine whose last device error carries the given details.
class EngineWithErrorData : public DiscEngine
{
public:
    explicit EngineWithErrorData(const QString &data) { setDeviceErrorData(data); }
};

TEST(CDRWGlobalsTest, TextsForEveryCode)
{
    const EngineWithErrorData plain{QString()};
    const EngineWithErrorData detailed{QStringLiteral("Sense 5/24/00")};
    struct Case
    {
        const DiscEngine *engine;
        int writeError;
        int deviceError;
        const char *text;
    };
    // Code 3 puts the device error and the engine's data into its text: -4 with "Sense 5/24/00"
    // gives "Device Error -4", a line break and the data, while empty data leaves nothing after
    // the dash. Code 2 is run on the detailed engine too, to show that its text takes up neither.
    const Case writeCases[] = {
        {&plain, 0, 9, "The read buffer could not be initialized...check your memory/disc resources."},
        {&plain, 1, 9, "The write buffer could not be initialized...check your memory/disc resources."},
        {&plain, 2, 9, "A file error was encountered while writing the disc."},
        {&plain, 3, 17, "A device error has occurred. Device Error 17\r\nError Data - "},
        {&detailed, 3, -4, "A device error has occurred. Device Error -4\r\nError Data - Sense 5/24/00"},
        {&detailed, 2, 17, "A file error was encountered while writing the disc."},
        {&plain, 4, 0, "Tracks have been added the disc image...Please add tracks and try again."},
        {&plain, 5, 0, "Tracks have been added the disc image with an invalid format...Please try again."},
        {&plain, 6, 0, "Unknown writing error."},
        {&plain, -1, 0, "Unknown writing error."},
        {&plain, INT_MIN, 0, "Unknown writing error."},
    };
    for (const Case &c : writeCases)
        EXPECT_EQ(CDRWGlobals::GetWriteErrorMessage(*c.engine, c.writeError, c.deviceError),
                  QString::fromUtf8(c.text))
            << c.writeError;

    const QString name = QStringLiteral("/tmp/Süd data.zip");
    // Code 3 lies between known codes but has no text of its own, so it gives the same answer as 5
    // and -1, without the file name.
    const std::pair<int, QString> fileCases[] = {
        {0, "Error opening file: " + name},
        {1, "Error reading file: " + name},
        {2, "Error writing file: " + name},
        {3, "Unknown file error!:"},
        {4, "Error buffering file: " + name},
        {5, "Unknown file error!:"},
        {-1, "Unknown file error!:"},
    };
    for (const auto &[code, text] : fileCases)
        EXPECT_EQ(CDRWGlobals::GetFileErrorMessage(code, name), text) << code;
}

} // namespace
