#pragma once

#include <QtGlobal>

#if defined(BRENLOW_LIBRARY)
#define BRENLOW_EXPORT Q_DECL_EXPORT
#else
#define BRENLOW_EXPORT Q_DECL_IMPORT
#endif

// The library's name and version, as its host reports them.
BRENLOW_EXPORT const char *brenlowVersion();
