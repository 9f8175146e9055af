#pragma once

#include <QString>

// Secrets kept in the user's keyring (the desktop's secret service) under a key.
class Keyring
{
public:
    enum class Result { Found, NotFound, Failed };

    virtual ~Keyring() = default;

    // The secret under key: Found fills secret; NotFound when no entry exists; Failed
    // when the keyring cannot be read (locked, no secret service).
    virtual Result read(const QString &key, QString &secret) = 0;
    // Stores secret under key, replacing an earlier one; false when it could not.
    virtual bool write(const QString &key, const QString &secret) = 0;
    // Removes the entry under key; true also when there was none.
    virtual bool remove(const QString &key) = 0;
    // Whether a keyring service answers at all: false where none runs (many light desktops
    // run no Secret Service), as opposed to one that is locked or refuses.
    virtual bool answers() = 0;
};

// The keyring of the user's session, reached through QtKeychain: entries under a service
// name. Each call waits for its job in a local event loop that goes on serving the
// windows, for a bounded time (then it fails). A locked keyring's unlock prompt is waited
// on as long, and not raised at all where prompts are not allowed (a read or a write then
// fails at once). The keyring library's own fallback, secrets in a plain file, is never
// used.
class SystemKeyring : public Keyring
{
public:
    explicit SystemKeyring(const QString &service) : m_service(service) {}

    // Whether a locked keyring may ask the user to unlock it (not in a process that runs
    // unattended): without, reading from it fails at once.
    static void allowPrompts(bool allowed);

    Result read(const QString &key, QString &secret) override;
    bool write(const QString &key, const QString &secret) override;
    bool remove(const QString &key) override;
    // Whether the session bus has a Secret Service, running or to be started on demand.
    bool answers() override;

private:
    QString m_service;
};
