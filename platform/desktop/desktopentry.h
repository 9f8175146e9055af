#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// A desktop entry file (".desktop"): the keys of its "[Desktop Entry]" group, with the
// escaping rules of string values and the quoting rules of the Exec line.
class DesktopEntry
{
public:
    // Reads the main group of the file; a missing or unreadable file gives an empty entry.
    static DesktopEntry load(const QString &path);

    bool isEmpty() const { return m_keys.isEmpty(); }

    // A string value with its escapes (\s \n \t \r \\) resolved; empty when missing.
    QString value(const QString &key) const;
    bool contains(const QString &key) const;
    // A list value: the items between ";" separators.
    QStringList list(const QString &key) const;

    void setValue(const QString &key, const QString &value);
    void setList(const QString &key, const QStringList &items);
    void remove(const QString &key);

    // The file's text as save writes it.
    QByteArray toBytes() const;
    // Writes the entry (creating its folder) through a temporary file.
    bool save(const QString &path) const;

    // The Exec value for a program and its arguments: each argument that holds a
    // reserved character is put in double quotes with ", `, $ and \ escaped, a literal
    // "%" is doubled, and field codes ("%f", "%F", "%u", "%U", ...) stay bare.
    static QString execLine(const QStringList &command);
    // The program and arguments of an Exec value (the inverse of execLine).
    static QStringList splitExec(const QString &exec);

    // A classic command line as the program and its arguments: double quotes group an
    // argument that holds blanks. An unquoted program path with blanks is the longest
    // leading run of words that names an existing file.
    static QStringList splitCommandLine(const QString &commandLine);
    // The inverse of splitCommandLine: arguments that hold blanks or quotes in double
    // quotes, a quote inside written as three.
    static QString joinCommandLine(const QStringList &command);

private:
    qsizetype indexOf(const QString &key) const;

    QList<QPair<QString, QString>> m_keys; // key and raw (escaped) value, in file order
};
