#pragma once

#include "platform/desktop/keyring.h"

#include <QMap>

// A keyring held in memory in the session keyring's place; reads and writes can be made
// to fail.
class MemoryKeyring : public Keyring
{
public:
    Result read(const QString &key, QString &secret) override
    {
        if (readFails)
            return Result::Failed;
        const auto found = entries.constFind(key);
        if (found == entries.cend())
            return Result::NotFound;
        secret = *found;
        return Result::Found;
    }
    bool write(const QString &key, const QString &secret) override
    {
        if (writeFails)
            return false;
        entries.insert(key, secret);
        return true;
    }
    bool remove(const QString &key) override
    {
        if (writeFails)
            return false;
        entries.remove(key);
        return true;
    }

    QMap<QString, QString> entries;
    bool readFails = false;
    bool writeFails = false;
};
