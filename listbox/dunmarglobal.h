#pragma once

#include <QtGlobal>

#if defined(DUNMAR_LIBRARY)
#define DUNMAR_EXPORT Q_DECL_EXPORT
#else
#define DUNMAR_EXPORT Q_DECL_IMPORT
#endif

// The library's name and version, as its host reports them.
DUNMAR_EXPORT const char *dunmarVersion();
