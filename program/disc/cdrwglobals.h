#pragma once

#include <QString>

class DiscEngine;

// Texts for the error codes that the disc engine hands with its WriteError and
// TrackFileError events. Pure lookups: an unknown code gives the default text.
namespace CDRWGlobals {

// `engine` is the instance that raised the event; only a device error reads it.
QString GetWriteErrorMessage(const DiscEngine &engine, int WriteError, int DeviceError);
QString GetFileErrorMessage(int FileError, const QString &FileName);

} // namespace CDRWGlobals
