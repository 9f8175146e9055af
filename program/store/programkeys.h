#pragma once

#include <QList>
#include <QString>

class IniFile;

// The keys the program keeps for itself in a configuration file: what its runs left
// there (the result, its instants, what it made), never set in a window. A key the
// program comes to keep joins the list in one line; saving, copying and templates then
// treat it as they treat the others.
namespace ProgramKeys {

struct Key
{
    QString section;
    QString key;
};

const QList<Key> &all();

// Key of section Backup: the instant the program found a run of the configuration that
// it did not finish (it was killed, the machine lost power); the next run catches it up.
inline const QString Unfinished = QStringLiteral("Unfinished");

// Copies every kept key that `from` holds and `to` does not.
void carryOver(const IniFile &from, IniFile &to);

// Drops every kept key (a copy or a template of a configuration has no runs of its own).
void drop(IniFile &file);

} // namespace ProgramKeys
