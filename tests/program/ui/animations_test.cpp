/*
 * Checks the program's numbered clips, the parsing of their bytes and the control that plays them.
 * LoadVideo writes a clip to an "ANI" file in the temporary folder, opens it in the control and
 * puts the number in the control's Tag; UnLoadVideo takes file and tag away again. Most tests
 * follow those files on disk, so the fixture turns TMPDIR to an emptied folder. sTempAni is shared
 * by all controls and names the file loaded last, while FileName tells which file belongs to one
 * control.
 */
#include "program/ui/animations.h"

#include "platform/ole/componenterror.h"
#include "program/ui/animationclip.h"
#include "program/ui/animationcontrol.h"
#include "program/ui/programclips.h"
#include "tests/testmain/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every test gets a temporary folder of its own, so the "ANI" files it counts are its own.
class Animations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // qgetenv gives a null array for a variable that is not set, which differs from an empty
        // one; TearDown relies on that to choose between unsetting and restoring.
        savedTmp = qgetenv("TMPDIR");
        tmp = TestEnvironment::root() + "/anitmp";
        // The folder has a fixed name, so files of an earlier test have to go before the first
        // count.
        QDir(tmp).removeRecursively();
        QDir().mkpath(tmp);
        // Qt looks up TMPDIR whenever it needs the temporary folder, so this works for each clip
        // loaded from here on.
        qputenv("TMPDIR", QFile::encodeName(tmp));
        modCommon::sTempAni.clear();
    }
    void TearDown() override
    {
        if (savedTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmp);
    }

    // Gives full paths, so that the result can be compared with FileName() and sTempAni directly.
    QStringList aniFiles() const
    {
        QStringList paths;
        for (const QString &name : QDir(tmp).entryList({"ANI*"}, QDir::Files))
            paths << tmp + "/" + name;
        return paths;
    }

    static QString tag(const AnimationControl &control) { return control.property("Tag").toString(); }

    QByteArray savedTmp;
    QString tmp;
};

TEST(ProgramClips, SixClipsOfTheirSizesFrameCountsAndTimes)
{
    struct Case
    {
        int number, frames, microseconds;
        QSize size;
    };
    const Case cases[] = {
        {101, 60, 80000, {64, 64}},  {102, 37, 66700, {100, 100}}, {103, 14, 100000, {32, 32}},
        {104, 29, 60000, {85, 89}},  {105, 6, 200000, {57, 60}},   {106, 59, 66700, {32, 32}},
    };
    for (const Case &c : cases) {
        const std::optional<AnimationClip> clip = AnimationClip::fromBytes(ProgramClips::resource(c.number));
        ASSERT_TRUE(clip) << c.number;
        EXPECT_EQ(clip->size, c.size) << c.number;
        EXPECT_EQ(clip->frames.size(), c.frames) << c.number;
        EXPECT_EQ(clip->frameMicroseconds, c.microseconds) << c.number;
        // Neighbouring frames differ: the clip moves.
        EXPECT_NE(clip->frames.first(), clip->frames.at(1)) << c.number;
    }
    // 100 and 107 lie just outside the range of 101 to 106; a number without a clip gives empty
    // bytes, not an error.
    EXPECT_TRUE(ProgramClips::resource(100).isEmpty());
    EXPECT_TRUE(ProgramClips::resource(107).isEmpty());
}

TEST(AnimationClip, DamagedBytesAreNoClip)
{
    const QByteArray bytes = ProgramClips::resource(105);
    EXPECT_FALSE(AnimationClip::fromBytes(QByteArray()));
    // Half the bytes keep a valid beginning, so the parser has to notice that the rest is cut off.
    EXPECT_FALSE(AnimationClip::fromBytes(bytes.left(bytes.size() / 2)));
    EXPECT_FALSE(AnimationClip::fromBytes(QByteArray("RIFF....AVI LIST")));
    QByteArray wrongMagic = bytes;
    // One changed letter at the start is enough, though the whole clip still follows it.
    wrongMagic[0] = 'X';
    EXPECT_FALSE(AnimationClip::fromBytes(wrongMagic));
}

TEST_F(Animations, WhileAClipPlaysItsOneAniFileExistsAndUnloadRemovesIt)
{
    AnimationControl player;
    modCommon::LoadVideo(&player, 105);
    const QStringList files = aniFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(modCommon::sTempAni, files.first());
    EXPECT_EQ(player.FileName(), files.first());
    EXPECT_EQ(tag(player), "105");
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_EQ(player.FrameCount(), 6);
    // The interval is in milliseconds: clip 105 has 200000 microseconds to a frame, which makes
    // 200.
    EXPECT_EQ(player.FrameInterval(), 200);
    // The macro runs the event loop while it waits; frames could not advance in a plain sleep.
    QTRY_VERIFY_WITH_TIMEOUT(player.CurrentFrame() > 0, TestEnvironment::HangGuardMilliseconds);

    modCommon::UnLoadVideo(&player);
    EXPECT_TRUE(aniFiles().isEmpty());
    EXPECT_EQ(tag(player), "");
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_TRUE(player.FileName().isEmpty());
    EXPECT_EQ(modCommon::sTempAni, files.first()); // the name of the clip loaded last stays
}

TEST_F(Animations, UnloadBeforeAnyLoadDoesNothing)
{
    AnimationControl player;
    player.setProperty("Tag", "kept");
    // The name fits the "ANI" pattern but no control loaded the file, so unloading must not go by
    // the pattern.
    QFile other(tmp + "/ANIforeign.tmp");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    modCommon::UnLoadVideo(&player);
    EXPECT_EQ(tag(player), "kept");
    EXPECT_EQ(aniFiles(), QStringList{other.fileName()});
}

TEST_F(Animations, EachControlKeepsItsOwnFileThroughSwitchesAndUnloads)
{
    AnimationControl main;
    AnimationControl about;
    modCommon::LoadVideo(&main, 102);
    const QString preview = main.FileName();
    modCommon::LoadVideo(&main, 101); // a run switches clips without unloading
    // Loading into a control that already has a clip removes the old file, so one control never
    // holds two.
    EXPECT_FALSE(QFile::exists(preview));
    EXPECT_EQ(aniFiles(), QStringList{main.FileName()});
    EXPECT_EQ(tag(main), "101");
    EXPECT_EQ(main.FrameCount(), 60);

    modCommon::LoadVideo(&about, 104);
    EXPECT_EQ(aniFiles().size(), 2);
    EXPECT_EQ(modCommon::sTempAni, about.FileName());

    const QString zipping = main.FileName();
    // sTempAni names the about box's file at this point, but the unload that follows for the main
    // control still removes that control's own file: what to delete is kept for each control, not
    // taken from the shared name.
    modCommon::UnLoadVideo(&about); // closing the about box leaves the main window's clip
    EXPECT_EQ(aniFiles(), QStringList{zipping});
    EXPECT_TRUE(main.IsPlaying());
    EXPECT_EQ(tag(main), "101");

    modCommon::UnLoadVideo(&main);
    EXPECT_TRUE(aniFiles().isEmpty());
}

TEST_F(Animations, AControlThatGoesWhileItPlaysTakesItsFileAlong)
{
    auto *window = new QWidget;
    auto *player = new AnimationControl(window);
    AnimationControl survivor;
    modCommon::LoadVideo(player, 102);
    modCommon::LoadVideo(&survivor, 103);
    ASSERT_EQ(aniFiles().size(), 2);
    // Deletes the player as a child of the window, without any call of UnLoadVideo; its file must
    // go all the same, and the other control's must stay.
    delete window;
    EXPECT_EQ(aniFiles(), QStringList{survivor.FileName()});

    // A clip opened without LoadVideo is not the program's to delete.
    QFile own(tmp + "/ANIown.clip");
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write(ProgramClips::resource(105));
    own.close();
    AnimationControl viewer;
    // Opened directly, so the control has a clip but nothing that LoadVideo created. UnLoadVideo
    // then leaves both the file and the control's clip alone.
    viewer.Open(own.fileName());
    modCommon::UnLoadVideo(&viewer);
    EXPECT_TRUE(QFile::exists(own.fileName()));
    EXPECT_EQ(viewer.FileName(), own.fileName());
    modCommon::UnLoadVideo(&survivor);
    EXPECT_EQ(aniFiles(), QStringList{own.fileName()});
}

TEST_F(Animations, AClipTheProgramLacksIsAnErrorThatLeavesNoFile)
{
    AnimationControl player;
    modCommon::LoadVideo(&player, 103);
    // The missing clip is noticed before the current one is given up, so the control goes on with
    // tag and file unchanged.
    EXPECT_THROW(modCommon::LoadVideo(&player, 99), ComponentError);
    // The clip on show stays.
    EXPECT_EQ(tag(player), "103");
    EXPECT_EQ(aniFiles(), QStringList{player.FileName()});
    modCommon::UnLoadVideo(&player);
}

// The clips are only shown: a temporary folder that takes no file leaves the control
// empty, with neither tag nor file, and the work it goes with goes on.
TEST_F(Animations, AClipTheTemporaryFolderDoesNotTakeIsLeftOut)
{
    AnimationControl player;
    modCommon::LoadVideo(&player, 103);
    // TMPDIR will name a plain file instead of a folder. Nothing can be created below it, even by
    // root, for whom a write-protected folder would be no obstacle.
    QFile plain(tmp + "/plain");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    qputenv("TMPDIR", QFile::encodeName(plain.fileName()));
    // Unlike a clip number that does not exist, a failed write raises no error.
    EXPECT_NO_THROW(modCommon::LoadVideo(&player, 101));
    EXPECT_EQ(tag(player), "");
    EXPECT_TRUE(player.FileName().isEmpty());
    // aniFiles() still looks in the fixture's folder, so this shows that the file of clip 103 was
    // removed although its successor never came.
    EXPECT_TRUE(aniFiles().isEmpty());
    // Unloading a control that was left empty must be harmless too.
    EXPECT_NO_THROW(modCommon::UnLoadVideo(&player));
}

TEST_F(Animations, AFileThatHoldsNoClipIsNotOpened)
{
    AnimationControl player;
    QFile bad(tmp + "/bad.clip");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a clip");
    bad.close();
    EXPECT_THROW(player.Open(bad.fileName()), ComponentError);
    EXPECT_THROW(player.Open(tmp + "/missing.clip"), ComponentError);
    EXPECT_TRUE(player.FileName().isEmpty());
    // With no clip open, Play has nothing to start and must not report that it plays.
    player.Play();
    EXPECT_FALSE(player.IsPlaying());
}

// A named pipe at a clip's name is refused at once, never waited on.
TEST_F(Animations, APipeAtTheClipsNameIsNotWaitedFor)
{
    const QByteArray pipe = QFile::encodeName(tmp + "/pipe.clip");
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does so here.
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    std::promise<void> opened;
    std::atomic<bool> released{false};
    // Waits beside the test for the word that Open has returned. Should none come within three
    // minutes, the thread steps in as the writer, and the test fails instead of hanging for good.
    std::thread guard([&, done = opened.get_future()] {
        if (done.wait_for(std::chrono::minutes(3)) == std::future_status::ready)
            return;
        // Releases the control held on the pipe, so that the test ends.
        released = true;
        // O_NONBLOCK keeps the guard from getting stuck itself: without a reader the open fails at
        // once. With one, opening and closing lets the reader go on to an end of file.
        const int writer = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    });
    AnimationControl player;
    EXPECT_THROW(player.Open(QFile::decodeName(pipe)), ComponentError);
    // Must come before join, or the guard would sit out its three minutes first.
    opened.set_value();
    guard.join();
    // Shows that Open came back by itself and was not freed by the guard.
    EXPECT_FALSE(released);
    EXPECT_TRUE(player.FileName().isEmpty());
}

} // namespace
