// The desktop theme the child-process tests can give the built program (QT_QPA_PLATFORMTHEME
// names its key, QT_PLUGIN_PATH holds the folder above its platformthemes/ folder): Qt's
// own theme of Unix desktops in place of the offscreen platform's, which has no notification
// area. With it the program's icon and its notifications go to the notification area of
// the session bus (a StatusNotifierWatcher and org.freedesktop.Notifications), as on a
// desktop.
#include <QtGui/private/qgenericunixthemes_p.h>
#include <qpa/qplatformthemeplugin.h>

class PendrelTestDesktopTheme : public QPlatformThemePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QPlatformThemeFactoryInterface_iid FILE "desktoptheme.json")

public:
    QPlatformTheme *create(const QString &, const QStringList &) override
    {
        return QGenericUnixTheme::createUnixTheme(QString::fromLatin1(QGenericUnixTheme::name));
    }
};

#include "desktoptheme.moc"
