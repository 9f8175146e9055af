#pragma once

#include <QList>
#include <QStringList>

// Sizes a message puts side by side, shown so that they can be told apart: in megabytes to
// one decimal, or, where two of them would read alike so, each in bytes (the locale's digit
// groups).
namespace ShownSize {

// The sizes (in bytes) as a message shows them, in their order.
QStringList apart(const QList<qint64> &bytes);

} // namespace ShownSize
