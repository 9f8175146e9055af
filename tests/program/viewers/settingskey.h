#pragma once

#include <QString>

// The key the program keeps its own settings under.
inline const QString SettingsKey = QStringLiteral("Software\\Pendrel");
