#pragma once

#include "platform/disc/discdrive.h"
#include "platform/disc/discengine.h"
#include "tests/testmain/testenvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

// Writes a file, making its folder first.
inline void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Waits with events flowing until `done` or the limit (by default a hang guard).
inline bool waitUntil(const std::function<bool()> &done,
                      int limitMilliseconds = TestEnvironment::HangGuardMilliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMilliseconds)
        QTest::qWait(10);
    return done();
}

// What `program` prints (standard output and error together) when run with `arguments`;
// its exit code in *exitCode.
inline QString runTool(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(60000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAll());
}

// A pseudo-drive's table of contents, as xorriso reads it, and the sessions it lists.
inline QString discToc(const QString &disc)
{
    return runTool(QStringLiteral("xorriso"), {QStringLiteral("-indev"), QStringLiteral("stdio:") + disc, QStringLiteral("-toc")});
}
inline int sessionLines(const QString &toc)
{
    return int(toc.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^ISO session"))).size());
}

// The pseudo-drive's last session extracted into the new folder `out`.
inline QString extractDisc(const QString &disc, const QString &out)
{
    runTool(QStringLiteral("xorriso"), {QStringLiteral("-osirrox"), QStringLiteral("on"), QStringLiteral("-indev"),
                                        QStringLiteral("stdio:") + disc, QStringLiteral("-extract"), QStringLiteral("/"), out});
    return out;
}

// Starts an operation with `start` and waits for its end: "complete", "cancelled",
// "erased", "error CODE: DEVICE ERROR DATA", "refused: …" when it did not start, or
// "ends: N" when it did not end in exactly one event (none within the limit, by default a
// hang guard).
inline QString runToEnd(DiscEngine &engine, const std::function<bool()> &start,
                        int limitMilliseconds = TestEnvironment::HangGuardMilliseconds)
{
    QSignalSpy complete(&engine, &DiscEngine::WritingComplete);
    QSignalSpy cancelled(&engine, &DiscEngine::WritingCancelled);
    QSignalSpy error(&engine, &DiscEngine::WriteError);
    QSignalSpy erased(&engine, &DiscEngine::EraseComplete);
    if (!start())
        return QStringLiteral("refused: ") + engine.DeviceErrorData();
    const auto ends = [&] { return int(complete.size() + cancelled.size() + error.size() + erased.size()); };
    QElapsedTimer timer;
    timer.start();
    while (ends() == 0 && timer.elapsed() < limitMilliseconds)
        QTest::qWait(20);
    QTest::qWait(300); // nothing follows the end
    if (ends() != 1)
        return QStringLiteral("ends: %1").arg(ends());
    if (!complete.isEmpty())
        return QStringLiteral("complete");
    if (!cancelled.isEmpty())
        return QStringLiteral("cancelled");
    if (!erased.isEmpty())
        return QStringLiteral("erased");
    return QStringLiteral("error %1: %2").arg(error[0][0].toInt()).arg(engine.DeviceErrorData());
}

// Makes `disc` an empty file offered as the only writer and writes one session holding
// /a.txt onto it through an engine of its own, which lets the drive go at the end; how the
// write ended, as runToEnd says. An engine made afterwards lists the disc last.
inline QString writeOneFileSession(const QString &disc)
{
    const QString source = QFileInfo(disc).dir().filePath(QStringLiteral("a.txt"));
    for (const auto &[name, bytes] : {std::pair{disc, QByteArray()}, std::pair{source, QByteArray("alpha\n")}}) {
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QStringLiteral("cannot write ") + name;
    }
    DiscDevices::setPseudoDrives({disc});
    DiscEngine engine;
    if (engine.DeviceCount() == 0 || engine.DeviceDriveLetter(engine.DeviceCount() - 1) != disc
        || !engine.SelectDevice(engine.DeviceCount() - 1) || !engine.AddFile(QStringLiteral("/a.txt"), source))
        return QStringLiteral("no pseudo-drive for ") + disc;
    return runToEnd(engine, [&] { return engine.StartWrite(); });
}

// The names of an operation's stage and end events, in the order the engine raises them
// ("WriteError 3" with its code), for as long as the recorder lives. Reports of the fifo
// in a row are one "ReadBufferStatus"; their figures are kept in readBuffer.
class EngineEvents : public QObject
{
public:
    explicit EngineEvents(DiscEngine &engine)
    {
        const auto record = [this](const char *name) { return [this, name] { names << QString::fromLatin1(name); }; };
        connect(&engine, &DiscEngine::PreparingToWrite, this, record("PreparingToWrite"));
        connect(&engine, &DiscEngine::CreatingDirectories, this, record("CreatingDirectories"));
        connect(&engine, &DiscEngine::ReadBufferStatus, this, [this](int used) {
            if (names.isEmpty() || names.last() != QLatin1String("ReadBufferStatus"))
                names << QStringLiteral("ReadBufferStatus");
            readBuffer << used;
        });
        connect(&engine, &DiscEngine::TrackWriteStart, this, record("TrackWriteStart"));
        connect(&engine, &DiscEngine::ClosingTrack, this, record("ClosingTrack"));
        connect(&engine, &DiscEngine::ClosingSession, this, record("ClosingSession"));
        connect(&engine, &DiscEngine::ClosingDisc, this, record("ClosingDisc"));
        connect(&engine, &DiscEngine::WritingComplete, this, record("WritingComplete"));
        connect(&engine, &DiscEngine::WritingCancelled, this, record("WritingCancelled"));
        connect(&engine, &DiscEngine::ErasingDisc, this, record("ErasingDisc"));
        connect(&engine, &DiscEngine::EraseComplete, this, record("EraseComplete"));
        connect(&engine, &DiscEngine::WriteError, this,
                [this](int code, int) { names << QStringLiteral("WriteError %1").arg(code); });
    }

    QStringList names;
    QList<int> readBuffer;
};
