#pragma once

#include <QtGlobal>

#if defined(DUNMAR_LIBRARY)
#define DUNMAR_EXPORT Q_DECL_EXPORT
#else
#define DUNMAR_EXPORT Q_DECL_IMPORT
#endif

// The library's version: major, minor and revision joined by ".".
DUNMAR_EXPORT const char *dunmarVersion();
