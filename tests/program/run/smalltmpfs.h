#pragma once

#include "tests/program/run/childprogram.h"

#include <QFile>
#include <QString>

#include <sys/mount.h>

// A small tmpfs mounted over a folder of the child's world for the test's time, owned by
// the child's user; not mounted where the tests may not mount (they do not run as root).
struct Tmpfs
{
    Tmpfs(const QString &folder, const QByteArray &size)
        : path(folder)
    {
        if (!ChildProgram::asOrdinaryUser())
            return;
        const QByteArray options = "size=" + size + ",mode=0755,uid=65534,gid=65534";
        mounted = ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~Tmpfs()
    {
        if (mounted)
            ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
    }
    Tmpfs(const Tmpfs &) = delete;
    Tmpfs &operator=(const Tmpfs &) = delete;
    QString path;
    bool mounted = false;
};
