#include "platform/desktop/traytext.h"

#include <QTextDocument>

namespace TrayText {

QString toolTip(const QString &plain)
{
    return Qt::mightBeRichText(plain) ? Qt::convertFromPlainText(plain, Qt::WhiteSpacePre) : plain;
}

QString message(const QString &plain)
{
    return plain.toHtmlEscaped();
}

} // namespace TrayText
