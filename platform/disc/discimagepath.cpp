/*
 * Splits, joins and checks paths inside a disc image as plain text, without looking any item up.
 */
#include "platform/disc/discimagepath.h"

std::optional<QStringList> DiscImagePath::parts(const QString &path)
{
    QString text = path;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Empty parts are dropped, so "\Data//Notes.txt/" gives Data and Notes.txt, while "/" gives an
    // empty list, not nullopt.
    QStringList names = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &name : names)
        if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QChar(0)))
            return std::nullopt;
    return names;
}

QString DiscImagePath::join(const QStringList &parts)
{
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

QString DiscImagePath::child(const QString &parent, const QString &name)
{
    // The root already ends in a slash: "/" and "Data" give "/Data", not "//Data".
    return parent.endsWith(QLatin1Char('/')) ? parent + name : parent + QLatin1Char('/') + name;
}

bool DiscImagePath::isValidName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}
