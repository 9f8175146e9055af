#pragma once

#include "platform/desktop/keyring.h"

#include <QMap>

// A keyring held in memory in the session keyring's place; reads and writes can be made
// to fail, or the keyring made absent (no keyring service answers, as where no Secret
// Service runs).
class MemoryKeyring : public Keyring
{
public:
    Result read(const QString &key, QString &secret) override
    {
        if (readFails || absent)
            return Result::Failed;
        const auto found = entries.constFind(key);
        if (found == entries.cend())
            return Result::NotFound;
        secret = *found;
        return Result::Found;
    }
    bool write(const QString &key, const QString &secret) override
    {
        if (writeFails || absent)
            return false;
        entries.insert(key, secret);
        return true;
    }
    bool remove(const QString &key) override
    {
        if (writeFails || absent)
            return false;
        entries.remove(key);
        return true;
    }
    bool answers() override { return !absent; }

    QMap<QString, QString> entries;
    bool readFails = false;
    bool writeFails = false;
    bool absent = false;
};
