#include "platform/desktop/keyring.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {

// Runs the job to its end in a local event loop; gives its error code.
QKeychain::Error run(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    job.start();
    // A job that cannot start may finish at once.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return job.error();
}

} // namespace

Keyring::Result SystemKeyring::read(const QString &key, QString &secret)
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(key);
    switch (run(job)) {
    case QKeychain::NoError:
        secret = job.textData();
        return Result::Found;
    case QKeychain::EntryNotFound:
        return Result::NotFound;
    default:
        return Result::Failed;
    }
}

bool SystemKeyring::write(const QString &key, const QString &secret)
{
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(key);
    job.setTextData(secret);
    return run(job) == QKeychain::NoError;
}

bool SystemKeyring::remove(const QString &key)
{
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(key);
    const QKeychain::Error error = run(job);
    return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
}

Keyring::Result MemoryKeyring::read(const QString &key, QString &secret)
{
    if (readFails)
        return Result::Failed;
    const auto found = entries.constFind(key);
    if (found == entries.cend())
        return Result::NotFound;
    secret = *found;
    return Result::Found;
}

bool MemoryKeyring::write(const QString &key, const QString &secret)
{
    if (writeFails)
        return false;
    entries.insert(key, secret);
    return true;
}

bool MemoryKeyring::remove(const QString &key)
{
    if (writeFails)
        return false;
    entries.remove(key);
    return true;
}
