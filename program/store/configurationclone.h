#pragma once

#include <QStringList>

// A configuration copied under a new name starts as a configuration of its own: never
// run, and with the archive and log names that were made from the original's name made
// from the new one instead.
namespace ConfigurationClone {

// Settles the copied file cloneFile of the configuration originalName, now named
// cloneName. Returns the names the clone still shares with the original (the archive's
// file name, the log file), one line each ("Archive: Docs.zip"); empty when none.
QStringList Settle(const QString &cloneFile, const QString &originalName, const QString &cloneName);

} // namespace ConfigurationClone
