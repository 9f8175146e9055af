#include "platform/ole/fontmapper.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QSet>

namespace FontMapper {

namespace {

struct StandIns
{
    QStringList faces;
    QStringList families;
};

const QList<StandIns> &standIns()
{
    static const QList<StandIns> list = {
        {{QStringLiteral("Tahoma"), QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
          QStringLiteral("Arial")},
         {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")}},
        {{QStringLiteral("Verdana")}, {QStringLiteral("DejaVu Sans")}},
        {{QStringLiteral("Times New Roman")}, {QStringLiteral("Liberation Serif"), QStringLiteral("Tinos")}},
        {{QStringLiteral("Courier New")}, {QStringLiteral("Liberation Mono"), QStringLiteral("Cousine")}},
    };
    return list;
}

// The installed family of that name as the font database spells it; empty when none is.
QString installed(const QString &name)
{
    // Read once, at the first lookup, so fonts installed later are not seen while the process
    // runs. QFontDatabase needs the application object to exist by then.
    static const QStringList families = QFontDatabase::families();
    for (const QString &family : families)
        if (family.compare(name, Qt::CaseInsensitive) == 0)
            return family;
    return {};
}

} // namespace

QString family(const QString &requested)
{
    if (requested.isEmpty())
        return {};
    if (const QString found = installed(requested); !found.isEmpty())
        return found;
    for (const StandIns &group : standIns()) {
        if (!group.faces.contains(requested, Qt::CaseInsensitive))
            continue;
        // The order is the preference: Arial takes Liberation Sans and falls to Arimo when that is
        // missing.
        for (const QString &standIn : group.families)
            if (const QString found = installed(standIn); !found.isEmpty())
                return found;
    }
    return QFontInfo(QGuiApplication::font()).family();
}

} // namespace FontMapper
