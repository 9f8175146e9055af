/*
 * Checks a name's length against the naming rules in force and returns the first message that
 * applies.
 */
#include "program/disc/isonamerules.h"

QString IsoNameRules::violation(const QString &name, bool jolietNames, bool isoLevel1Names)
{
    // Splits at the first dot: "a.tar.gz" has the extension "tar.gz", too long for level 1.
    const qsizetype dot = name.indexOf(u'.');
    const QString base = dot >= 0 ? name.left(dot) : name;
    const QString extension = dot >= 0 ? name.mid(dot + 1) : QString();
    if (name.isEmpty())
        return QStringLiteral("Item name cannot be blank.");
    if (jolietNames && name.size() > 64)
        return QStringLiteral("Item Name violates Joliet naming rules (64 Char Max).");
    if (isoLevel1Names && !jolietNames && (base.size() > 8 || extension.size() > 3))
        return QStringLiteral("Item Name violates ISO9660 Level 1 naming rules (8 + 3 Char Max).");
    // Joliet overrides level 1, and the 31-character limit applies only when neither is set.
    if (isoLevel1Names || jolietNames || name.size() <= 31)
        return {};
    return QStringLiteral("Item Name violates ISO9660 Level 2 naming rules (31 Char Max).");
}
