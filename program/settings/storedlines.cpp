/*
 * Folds line breaks into a marker and back; CRLF, LF and CR all return as LF.
 */
#include "program/settings/storedlines.h"

namespace StoredLines {

namespace {
const QString StoredLineBreak = QStringLiteral("||");
}

QString encode(const QString &text)
{
    QString stored = text;
    // The pair goes first, or one CRLF would become two markers.
    stored.replace(QStringLiteral("\r\n"), StoredLineBreak);
    stored.replace(u'\n', StoredLineBreak);
    stored.replace(u'\r', StoredLineBreak);
    return stored;
}

QString decode(const QString &stored)
{
    QString text = stored;
    return text.replace(StoredLineBreak, QStringLiteral("\n"));
}

} // namespace StoredLines
