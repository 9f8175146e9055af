#pragma once

#include <QString>
#include <QVariant>
#include <memory>

// The registry as the program sees it: predefined roots with keys below them, and named
// values in the keys. Key paths use "\" between keys; key and value names match without
// regard to case; the empty value name is the key's default value. Only the keys that
// have a counterpart here exist:
// - HKEY_CURRENT_USER "Software\Pendrel" and the keys below it: the application's
//   settings, QSettings("Pendrel", "Pendrel"). A key there lives as long as it holds
//   values or keys; the top key always exists.
// - HKEY_LOCAL_MACHINE "Software\Microsoft\Windows\CurrentVersion\Run": the start-up
//   entries, each value an autostart entry of that name whose data is its command line.
// Everything else cannot be opened or created.
namespace Registry {

enum Root : quint32 {
    ClassesRoot = 0x80000000u,
    CurrentUser = 0x80000001u,
    LocalMachine = 0x80000002u,
};

enum ValueType : quint32 {
    None = 0,
    String = 1,
    ExpandString = 2,
    Binary = 3,
    DWord = 4,
    MultiString = 7,
};

// The classic status codes.
enum Status : qint32 {
    Success = 0,
    FileNotFound = 2,
    AccessDenied = 5,
    InvalidParameter = 87,
};

} // namespace Registry

// An opened registry key. A key that could not be opened reports its status and
// refuses every call with it.
class RegistryKey
{
public:
    // Where a key's values are kept.
    class Store;

    RegistryKey();
    ~RegistryKey();
    RegistryKey(const RegistryKey &) = delete;
    RegistryKey &operator=(const RegistryKey &) = delete;
    RegistryKey(RegistryKey &&) noexcept;
    RegistryKey &operator=(RegistryKey &&) noexcept;

    // Opens an existing key.
    static RegistryKey open(quint32 root, const QString &path);
    // Opens a key, creating it (and every missing key of its path) when needed.
    static RegistryKey create(quint32 root, const QString &path);
    // Deletes a key that holds no keys of its own.
    static qint32 remove(quint32 root, const QString &path);

    bool isOpen() const { return m_status == Registry::Success; }
    qint32 status() const { return m_status; }

    // The type and data of a value: a string (String), a 32-bit number (DWord), a
    // list of strings (MultiString) or bytes (Binary); other data is of type None.
    qint32 query(const QString &name, Registry::ValueType *type, QVariant *data) const;
    qint32 setString(const QString &name, const QString &data);
    qint32 deleteValue(const QString &name);

private:
    explicit RegistryKey(qint32 status, std::unique_ptr<Store> store = {});

    qint32 m_status;
    std::unique_ptr<Store> m_store;
};
