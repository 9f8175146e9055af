// Any bytes as a configuration file whose schedule is loaded and whose next run is
// worked out, and as a date text in the regional forms: a date that reads writes a
// schedule text that reads back as the same instant.

#include "platform/system/regionalformat.h"
#include "program/schedule/datetext.h"
#include "program/schedule/modschedule.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> folder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: the process ends with it, after Qt's own globals.
    new QApplication(*argc, *argv);
    folder = std::make_unique<QTemporaryDir>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = folder->filePath(QStringLiteral("fuzz.ZVB"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            std::abort();
    }
    modSchedule::CalcNextBackup(path, QStringLiteral("5"));

    const QString text = QString::fromUtf8(bytes);
    if (const auto instant = RegionalFormat::toDateTime(text)) {
        const int year = instant->date().year();
        if (year >= 1000 && year <= 9999) {
            const QString written = DateText::runTime(*instant);
            const auto again = RegionalFormat::toDateTime(written);
            if (!again || again->toSecsSinceEpoch() != instant->toSecsSinceEpoch()) {
                qWarning("\"%s\" read as %s, written \"%s\", read back as %s", qPrintable(text),
                         qPrintable(instant->toString(Qt::ISODate)), qPrintable(written),
                         again ? qPrintable(again->toString(Qt::ISODate)) : "nothing");
                std::abort();
            }
        }
    }
    return 0;
}
