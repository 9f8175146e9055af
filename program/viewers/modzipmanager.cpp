/*
 * Formats attribute bits, hands list rows to a zip engine and searches a text from its end; the
 * routines share no state.
 */
#include "program/viewers/modzipmanager.h"

#include "platform/zip/zipengine.h"
#include "program/ui/listrows.h"

#include <QAbstractItemView>

#include <limits>

namespace modZipManager {

QString Attributes(qint32 lAttr)
{
    // The table's order is the order of the letters, not of the bits: 33 (32 + 1) gives "A---R--".
    static const struct
    {
        qint32 bit;
        QChar letter;
    } order[] = {{32, u'A'}, {2048, u'C'}, {16, u'D'}, {2, u'H'}, {1, u'R'}, {4, u'S'}, {8, u'V'}};
    QString sRes;
    for (const auto &[bit, letter] : order)
        sRes += (lAttr & bit) ? letter : QChar(u'-');
    return sRes;
}

void GetSelectedFiles(ZipEngine &XZip, const QAbstractItemView &lstMain, FileChoice choice)
{
    // Comes before the return, so the other choices empty the patterns too.
    XZip.setIncludeMasks(QString());
    if (choice != SelectedFiles)
        return;
    for (const int row : ListRows::selectedRows(lstMain))
        XZip.AddEntryIndex(lstMain.model()->index(row, 0).data(EntryIndexRole).toULongLong());
}

qint16 InStrRev(const QString &sString, const QString &sChar)
{
    if (sChar.size() != 1)
        return 0;
    // The cap keeps the cast to qint16 in range.
    const qsizetype last = std::min<qsizetype>(sString.size(), std::numeric_limits<qint16>::max());
    for (qsizetype position = last; position >= 1; --position) {
        if (sString[position - 1] == sChar[0])
            return qint16(position);
    }
    return 0;
}

} // namespace modZipManager
