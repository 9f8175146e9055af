/*
 * Shifts the child program's clock through one signed count of milliseconds kept in a file. The
 * constructor creates the file at zero and passes its path and the preloaded library through the
 * child's environment; moveTo rewrites the count, and now adds the same count to the system's
 * time.
 */
#include "tests/program/run/childclock.h"

#include "tests/program/run/childprogram.h"
#include "tests/testmain/testenvironment.h"

#include <QFile>
#include <QFileInfo>

ChildClock::ChildClock(ChildProgram &child)
    : m_child(child)
    , m_file(child.folder(QStringLiteral("clock")) + QStringLiteral("/ahead"))
{
    const QString library = TestEnvironment::binaryDir() + QStringLiteral("/tests/preload/libpendrel_test_clock.so");
    if (!QFileInfo(library).isReadable()) {
        m_why = QStringLiteral("the test clock is not built: ") + library;
        return;
    }
    if (!write(0)) {
        m_why = QStringLiteral("the test clock's file cannot be written: ") + m_file;
        return;
    }
    child.handOver(m_file);
    child.setClock([this] { return now(); });
    child.setEnvironment(QStringLiteral("PENDREL_TEST_CLOCK"), m_file);
    child.setEnvironment(QStringLiteral("LD_PRELOAD"), library);
    // The address sanitizer wants its own library loaded first; the clock's comes first.
    if (TestEnvironment::Sanitized)
        child.setEnvironment(QStringLiteral("ASAN_OPTIONS"),
                             qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0"));
}

ChildClock::~ChildClock()
{
    // The function given to setClock captures this object, so it is withdrawn here; the child must
    // still exist at this point.
    m_child.setClock({});
}

QString ChildClock::unusable() const
{
    return m_why;
}

bool ChildClock::moveTo(const QDateTime &instant)
{
    // Measured from the system's time, not from the last offset, so moves do not add up: an
    // instant one hour ahead gives 3600000, one hour back -3600000.
    return m_why.isEmpty() && write(QDateTime::currentDateTime().msecsTo(instant));
}

QDateTime ChildClock::now() const
{
    return QDateTime::currentDateTime().addMSecs(m_ahead);
}

bool ChildClock::write(qint64 aheadMilliseconds)
{
    // Written in place: the program keeps the file mapped.
    QFile file(m_file);
    // ReadWrite opens without truncating, as WriteOnly alone would, so the mapped bytes stay
    // present while they are overwritten from the start.
    if (!file.open(QIODevice::ReadWrite)
        || file.write(reinterpret_cast<const char *>(&aheadMilliseconds), sizeof aheadMilliseconds)
               != qint64(sizeof aheadMilliseconds)
        || !file.flush())
        return false;
    // Changed only after the flush succeeds, so a failed write leaves now on the earlier offset.
    m_ahead = aheadMilliseconds;
    return true;
}
