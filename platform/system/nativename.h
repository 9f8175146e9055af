#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

class QUrl;

// Names as the file system holds them: bytes, most often UTF-8, but not always. As text a
// name keeps every byte: each byte that is not part of valid UTF-8 stands as the lone
// surrogate U+DC80 + (byte - 0x80), which no decoded text holds otherwise, and encoding
// turns it back into its byte. Bytes read as text and written back are the same bytes.
// Qt's own file names would turn such a byte into U+FFFD: a name holding one reaches the
// file system through encode().
namespace NativeName {

QString decode(QByteArrayView bytes);
// A lone surrogate that stands for no byte (one outside U+DC80..U+DCFF) is written as
// U+FFFD, never as a '?' that masks would read as a wildcard.
QByteArray encode(QStringView name);

// Whether the name holds a byte that is not text.
bool holdsBytes(QStringView name);
// The name to be shown: each byte that is not text as U+FFFD.
QString readable(QString name);

// The name as text that a line of a configuration file gives back unchanged: the name
// itself when it is plain text, else a file URI of its bytes ("file://" and the bytes,
// percent-encoded where they are not unreserved ASCII or "/"). A name is not plain text
// when it holds a byte that is not text or a line break, begins or ends with a blank
// (readers trim a value's blanks), is enclosed in a pair of quotation marks (readers drop
// them) or begins with "file://" itself. fromStorable reads both back.
QString storable(const QString &name);
QString fromStorable(const QString &stored);

// The local file a file URL names (as a file manager's drag gives it), its bytes kept
// where QUrl::toLocalFile would put U+FFFD; empty for any other URL.
QString localFile(const QUrl &url);

// Whether a file or folder is there (followed where it is a link).
bool exists(QStringView path);
// Whether a symbolic link is at the path itself, whatever it leads to.
bool isLink(QStringView path);
// The process's current folder.
QString currentFolder();

// The process's arguments after the program's path, as main() was given them.
QStringList arguments(int argc, const char *const *argv);

} // namespace NativeName
