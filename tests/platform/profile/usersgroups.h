#pragma once

// Groups for the tests of who may write a folder or file, read from the account files
// themselves (/etc/passwd, /etc/group), apart from the system's lookup the program uses,
// and the access ACLs that let users and groups write.

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

namespace UsersGroups {

// The lines of an account file, each split at ":".
inline QList<QStringList> accountLines(const char *path)
{
    QFile file(QString::fromLatin1(path));
    QList<QStringList> lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.isEmpty() && !line.startsWith('#'))
            lines << QString::fromUtf8(line).split(u':');
    }
    return lines;
}

// The running user's private group as the account files have it: his primary group,
// named as he is, without another member, no other user's primary group. -1 when the
// files give him none.
inline long long privateGroup()
{
    const QString uid = QString::number(::geteuid());
    QString name;
    QString gid;
    bool shared = false;
    for (const QStringList &user : accountLines("/etc/passwd")) {
        if (user.size() >= 4 && user[2] == uid) {
            name = user[0];
            gid = user[3];
        }
    }
    for (const QStringList &user : accountLines("/etc/passwd"))
        shared = shared || (user.size() >= 4 && user[2] != uid && user[3] == gid);
    if (name.isEmpty() || shared)
        return -1;
    for (const QStringList &group : accountLines("/etc/group")) {
        if (group.size() < 4 || group[2] != gid)
            continue;
        const QStringList members = group[3].split(u',', Qt::SkipEmptyParts);
        const bool alone = members.isEmpty() || members == QStringList{name};
        return group[0] == name && alone ? gid.toLongLong() : -1;
    }
    return -1;
}

// A group that is not the user's private group and that a test running as root may give a
// folder: nobody's group, shared by several system users. -1 when not root.
inline long long sharedGroup()
{
    return ::geteuid() == 0 ? 65534 : -1;
}

// Adds the entries (as setfacl -m takes them: "u:65534:rwx,m::r-x") to the access ACL of
// the path, or its default ACL ("d:u:65534:rwx"); whether setfacl did.
inline bool addAclEntries(const QString &path, const QString &entries)
{
    QProcess setfacl;
    setfacl.start(QStringLiteral("setfacl"), {QStringLiteral("-m"), entries, path});
    return setfacl.waitForFinished(60000) && setfacl.exitStatus() == QProcess::NormalExit && setfacl.exitCode() == 0;
}

} // namespace UsersGroups
