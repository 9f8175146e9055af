#include "platform/desktop/keyring.h"

#include "platform/desktop/secretservice.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <memory>

namespace {

// How long a keyring's answer is waited for: an unlock prompt left open, or a service
// that does not answer, fails the read or write after it.
constexpr int KeyringAnswerLimit = 60000;

bool &keyringPromptsAllowed()
{
    static bool allowed = true;
    return allowed;
}

// Runs the job in a local event loop that goes on serving the windows, to its end or
// at most the limit; its error code (OtherError when the time ran out: the job then
// ends on its own and goes).
QKeychain::Error run(QKeychain::Job *job, QString *text = nullptr)
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    struct Outcome
    {
        bool finished = false;
        QKeychain::Error error = QKeychain::OtherError;
        QString text;
    };
    auto outcome = std::make_shared<Outcome>();
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(job, &QKeychain::Job::finished, &loop, [outcome, &loop](QKeychain::Job *done) {
        outcome->finished = true;
        outcome->error = done->error();
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(done))
            outcome->text = read->textData();
        loop.quit();
    });
    job->start();
    // A job that cannot start may finish at once.
    if (!outcome->finished) {
        limit.start(KeyringAnswerLimit);
        loop.exec();
    }
    if (text)
        *text = outcome->text;
    return outcome->finished ? outcome->error : QKeychain::OtherError;
}

} // namespace

void SystemKeyring::allowPrompts(bool allowed)
{
    keyringPromptsAllowed() = allowed;
}

Keyring::Result SystemKeyring::read(const QString &key, QString &secret)
{
    // A locked keyring is unlocked through its prompt only where someone may answer it;
    // the keyring library would wait on that prompt without end.
    QList<QDBusObjectPath> locked;
    if (SecretService::lockOf({{QStringLiteral("server"), m_service}, {QStringLiteral("user"), key}}, locked)
            == SecretService::Lock::Locked
        && (!keyringPromptsAllowed() || !SecretService::unlock(locked, KeyringAnswerLimit)))
        return Result::Failed;
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    QString text;
    switch (run(job, &text)) {
    case QKeychain::NoError:
        secret = text;
        return Result::Found;
    case QKeychain::EntryNotFound:
        return Result::NotFound;
    default:
        return Result::Failed;
    }
}

bool SystemKeyring::write(const QString &key, const QString &secret)
{
    // Storing into a locked keyring raises its unlock prompt, which the keyring library
    // waits on: not where nobody may answer it.
    if (!keyringPromptsAllowed() && SecretService::defaultCollectionLock() == SecretService::Lock::Locked)
        return false;
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(secret);
    return run(job) == QKeychain::NoError;
}

bool SystemKeyring::remove(const QString &key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    const QKeychain::Error error = run(job);
    return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
}

bool SystemKeyring::answers()
{
    return SecretService::present();
}
