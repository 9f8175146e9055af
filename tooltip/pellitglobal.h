#pragma once

#include <QtGlobal>

#if defined(PELLIT_LIBRARY)
#define PELLIT_EXPORT Q_DECL_EXPORT
#else
#define PELLIT_EXPORT Q_DECL_IMPORT
#endif

// The library's name and version, as its host reports them.
PELLIT_EXPORT const char *pellitVersion();
