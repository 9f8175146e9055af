#pragma once

#include "platform/system/registry.h"

#include <QString>
#include <QVariant>

// The program's one way to the registry: keys, string values and the program's file
// associations. Nothing here keeps state; the caller names the root each time.
namespace modRegistry {

constexpr quint32 HKEY_CLASSES_ROOT = Registry::ClassesRoot;
constexpr quint32 HKEY_CURRENT_USER = Registry::CurrentUser;
constexpr quint32 HKEY_LOCAL_MACHINE = Registry::LocalMachine;
constexpr qint32 REG_SZ = Registry::String;
constexpr qint32 REG_DWORD = Registry::DWord;

void CreateKey(quint32 hKey, const QString &strPath);
void DeleteKey(quint32 hKey, const QString &strPath);
void DeleteSettingString(quint32 hKey, const QString &strPath, const QString &strValue);
// The string value, up to its first NUL character; sDefault when the key or the value
// is missing or the value is not a string.
QString GetSettingString(quint32 hKey, const QString &strPath, const QString &strValue,
                         const QString &sDefault = QString());
// Creates every missing key of the path. An empty value name writes the key's default value.
void SaveSettingString(quint32 hKey, const QString &strPath, const QString &strValue,
                       const QString &strData);
// The text before its first NUL character; the whole text when it holds none.
QString StripTerminator(const QString &sInput);

// Registers a file type: the extension names the type AppTitle, which opens with this
// program (followed by Parameters, or by the file when Parameters is empty). The
// description is set only for a type that does not exist yet.
void Associate(const QString &AppTitle, const QString &FileExtension, const QString &FileType,
               const QString &IconFileName, const QString &Parameters);
void RemoveAssociate(const QString &AppTitle, const QString &FileExtension);

// Reads a value of an opened key: a string keeps its terminating NUL character as its
// last character, a number is a 32-bit integer. 0 on success, the status of the
// failure, or -1 (vValue untouched) for a value of another type.
qint32 QueryValueEx(const RegistryKey &lhKey, const QString &szValueName, QVariant &vValue);

} // namespace modRegistry
