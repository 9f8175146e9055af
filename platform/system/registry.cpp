/*
 * Resolves a root and key path to one of two stores and forwards the value calls to it. open and
 * create split the path, test for the Run key, then for the settings key, and give the matching
 * store to the RegistryKey that owns it. A settings store holds just its group name and opens
 * QSettings afresh in each call, so keys share nothing but the settings themselves. A change opens
 * the settings through openToChange, syncs, and then turns their status into the result.
 */
#include "platform/system/registry.h"

#include "platform/desktop/autostartentry.h"
#include "platform/profile/sharedfolderfile.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <limits>
#include <optional>

// The calls a key forwards once it is open. Each returns a Registry status code, and the virtual
// destructor lets RegistryKey destroy either store through the base pointer.
class RegistryKey::Store
{
public:
    virtual ~Store() = default;
    virtual qint32 query(const QString &name, Registry::ValueType *type, QVariant *data) const = 0;
    virtual qint32 setString(const QString &name, const QString &data) = 0;
    virtual qint32 deleteValue(const QString &name) = 0;
};

namespace {

using namespace Registry;

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool startsWithKeys(const QStringList &path, const QStringList &keys)
{
    // Also keeps path.at(i) below within range.
    if (path.size() < keys.size())
        return false;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (!sameName(path.at(i), keys.at(i)))
            return false;
    }
    return true;
}

// Returns the name as it is stored, not as it was asked for. The first match wins; an empty result
// means there is none.
QString findName(const QStringList &names, const QString &name)
{
    for (const QString &candidate : names) {
        if (sameName(candidate, name))
            return candidate;
    }
    return {};
}

// QSettings separates groups with either slash, so names holding one cannot be kept.
bool holdsSeparator(const QString &name)
{
    return name.contains(u'/') || name.contains(u'\\');
}

// The key's default value is kept under the name QSettings gives it on Windows.
QString settingsName(const QString &valueName)
{
    return valueName.isEmpty() ? QStringLiteral(".") : valueName;
}

ValueType typeOf(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return String;
    case QMetaType::QStringList:
        return MultiString;
    case QMetaType::QByteArray:
        return Binary;
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Int: case QMetaType::UInt:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::LongLong: case QMetaType::ULongLong: {
        bool ok = false;
        const qlonglong number = value.toLongLong(&ok);
        // Takes signed and unsigned 32-bit numbers alike, -2147483648 to 4294967295; 4294967296 is
        // already None.
        if (ok && number >= std::numeric_limits<qint32>::min() && number <= std::numeric_limits<quint32>::max())
            return DWord;
        return None;
    }
    default:
        return None;
    }
}

// HKEY_CURRENT_USER "Software\Pendrel" and below: a group of the application's settings.
class SettingsStore : public RegistryKey::Store
{
public:
    explicit SettingsStore(const QString &group) : m_group(group) {}

    // The group of a key path below the top key, with the names already stored in
    // place of names that differ only in case. Empty optional when a key is missing
    // (and create is false) or a name cannot be kept.
    static std::optional<QString> locate(const QStringList &keys, bool create)
    {
        QSettings settings = open();
        QStringList group;
        for (const QString &key : keys) {
            if (holdsSeparator(key))
                return std::nullopt;
            // Each round enters the group found so far from the top level, so endGroup must run
            // before the next one: for the keys "a" and "b" it lists the top level, then "a".
            settings.beginGroup(group.join(u'/'));
            const QString stored = findName(settings.childGroups(), key);
            settings.endGroup();
            if (stored.isEmpty() && !create)
                return std::nullopt;
            // When creating, a missing key is only added to the path. Nothing is written here, so
            // the group comes to exist with its first value.
            group.append(stored.isEmpty() ? key : stored);
        }
        // With no keys below the top one this is an empty string, the top level itself, which
        // callers must keep apart from nullopt.
        return group.join(u'/');
    }

    static qint32 remove(const QString &group)
    {
        QSettings settings = openToChange();
        settings.beginGroup(group);
        // Removing the group would take the keys below it along, so they have to be removed first.
        if (!settings.childGroups().isEmpty())
            return AccessDenied;
        settings.remove(QString());
        settings.endGroup();
        settings.sync();
        return settings.status() == QSettings::NoError ? Success : AccessDenied;
    }

    qint32 query(const QString &name, ValueType *type, QVariant *data) const override
    {
        QSettings settings = open();
        settings.beginGroup(m_group);
        const QString stored = storedName(settings, name);
        if (stored.isEmpty())
            return FileNotFound;
        const QVariant value = settings.value(stored);
        const ValueType found = typeOf(value);
        if (type)
            *type = found;
        // Numbers are handed out as signed 32-bit values with the same bits: 4294967295 becomes
        // -1. Other data passes unchanged, even when its type is None.
        if (data)
            *data = found == DWord ? QVariant(static_cast<qint32>(value.toLongLong())) : value;
        return Success;
    }

    qint32 setString(const QString &name, const QString &data) override
    {
        if (holdsSeparator(name))
            return InvalidParameter;
        QSettings settings = openToChange();
        settings.beginGroup(m_group);
        const QString stored = storedName(settings, name);
        // An existing value keeps its stored spelling: setting "WIDTH" where "Width" is stored
        // changes "Width" and adds no second value that differs only in case.
        settings.setValue(stored.isEmpty() ? settingsName(name) : stored, data);
        settings.endGroup();
        // setValue may change only memory; sync writes the file, so the status must be read after
        // it.
        settings.sync();
        return settings.status() == QSettings::NoError ? Success : AccessDenied;
    }

    qint32 deleteValue(const QString &name) override
    {
        QSettings settings = openToChange();
        settings.beginGroup(m_group);
        const QString stored = storedName(settings, name);
        if (stored.isEmpty())
            return FileNotFound;
        settings.remove(stored);
        settings.endGroup();
        settings.sync();
        return settings.status() == QSettings::NoError ? Success : AccessDenied;
    }

private:
    static QSettings open() { return QSettings(QStringLiteral("Pendrel"), QStringLiteral("Pendrel")); }

    // The settings opened to be changed. Qt would make their folder and file as the umask
    // has them, and keeps the mode of a file that is there: a missing one is first made
    // through the door, with its folder, for the user alone to write.
    static QSettings openToChange()
    {
        if (const QString file = open().fileName(); !QFileInfo::exists(file)) {
            const SharedFolderFile::Folder folder(QFileInfo(file).absolutePath(), SharedFolderFile::Within::UsersOwn);
            SharedFolderFile::SaveFile made(file);
            made.setReplacing(SharedFolderFile::Replacing::OnlyIfFree);
            if (folder.isOpen() && !folder.refused().refused() && made.open())
                made.commit();
        }
        return open();
    }

    // Empty both for a name with a separator and for a value that is not there, so query and
    // deleteValue answer FileNotFound to either. setString tests for the separator first to tell
    // them apart.
    static QString storedName(const QSettings &settings, const QString &name)
    {
        return holdsSeparator(name) ? QString() : findName(settings.childKeys(), settingsName(name));
    }

    QString m_group;
};

// HKEY_LOCAL_MACHINE "...\Run": each value is the autostart entry of that name.
class RunStore : public RegistryKey::Store
{
public:
    qint32 query(const QString &name, ValueType *type, QVariant *data) const override
    {
        const std::optional<QString> command = AutostartEntry::command(name);
        if (!command)
            return FileNotFound;
        if (type)
            *type = String;
        if (data)
            *data = *command;
        return Success;
    }

    qint32 setString(const QString &name, const QString &data) override
    {
        // Unlike a settings key, the Run key takes no default value, since an entry is known by
        // its name.
        if (name.isEmpty() || holdsSeparator(name))
            return InvalidParameter;
        return AutostartEntry::write(name, data) ? Success : AccessDenied;
    }

    qint32 deleteValue(const QString &name) override
    {
        // Tested first so that a missing entry reports FileNotFound, leaving AccessDenied for a
        // removal that failed.
        if (!AutostartEntry::command(name))
            return FileNotFound;
        return AutostartEntry::remove(name) ? Success : AccessDenied;
    }
};

const QStringList settingsKey = {QStringLiteral("Software"), QStringLiteral("Pendrel")};
const QStringList runKey = {QStringLiteral("Software"), QStringLiteral("Microsoft"), QStringLiteral("Windows"),
                            QStringLiteral("CurrentVersion"), QStringLiteral("Run")};

QStringList keysOf(const QString &path)
{
    // Leading, trailing and doubled backslashes leave no empty keys behind.
    return path.split(u'\\', Qt::SkipEmptyParts);
}

bool isSettingsKey(quint32 root, const QStringList &keys)
{
    return root == CurrentUser && startsWithKeys(keys, settingsKey);
}

bool isRunKey(quint32 root, const QStringList &keys)
{
    // The sizes must be equal because startsWithKeys also accepts longer paths, and the Run key
    // has no keys below it.
    return root == LocalMachine && keys.size() == runKey.size() && startsWithKeys(keys, runKey);
}

} // namespace

RegistryKey::RegistryKey() : m_status(Registry::FileNotFound) {}
RegistryKey::RegistryKey(qint32 status, std::unique_ptr<Store> store) : m_status(status), m_store(std::move(store)) {}
// Defined here, like the moves below, because destroying the unique_ptr needs the complete Store,
// which the header only declares.
RegistryKey::~RegistryKey() = default;
RegistryKey::RegistryKey(RegistryKey &&) noexcept = default;
RegistryKey &RegistryKey::operator=(RegistryKey &&) noexcept = default;

RegistryKey RegistryKey::open(quint32 root, const QString &path)
{
    const QStringList keys = keysOf(path);
    if (isRunKey(root, keys))
        return RegistryKey(Success, std::make_unique<RunStore>());
    if (isSettingsKey(root, keys)) {
        // mid drops the two top keys: "Software\Pendrel\Window" looks up just "Window".
        if (const auto group = SettingsStore::locate(keys.mid(settingsKey.size()), false))
            return RegistryKey(Success, std::make_unique<SettingsStore>(*group));
    }
    return RegistryKey(FileNotFound);
}

RegistryKey RegistryKey::create(quint32 root, const QString &path)
{
    const QStringList keys = keysOf(path);
    if (isRunKey(root, keys))
        return RegistryKey(Success, std::make_unique<RunStore>());
    if (isSettingsKey(root, keys)) {
        if (const auto group = SettingsStore::locate(keys.mid(settingsKey.size()), true))
            return RegistryKey(Success, std::make_unique<SettingsStore>(*group));
        // With create set, locate fails only for a key name that holds a slash, hence
        // InvalidParameter and not FileNotFound.
        return RegistryKey(InvalidParameter);
    }
    return RegistryKey(AccessDenied);
}

qint32 RegistryKey::remove(quint32 root, const QString &path)
{
    const QStringList keys = keysOf(path);
    if (isRunKey(root, keys))
        return AccessDenied;
    if (isSettingsKey(root, keys)) {
        if (const auto group = SettingsStore::locate(keys.mid(settingsKey.size()), false))
            return SettingsStore::remove(*group);
    }
    return FileNotFound;
}

qint32 RegistryKey::query(const QString &name, Registry::ValueType *type, QVariant *data) const
{
    // A key that failed to open has no store and answers with the error it got then.
    return m_store ? m_store->query(name, type, data) : m_status;
}

qint32 RegistryKey::setString(const QString &name, const QString &data)
{
    return m_store ? m_store->setString(name, data) : m_status;
}

qint32 RegistryKey::deleteValue(const QString &name)
{
    return m_store ? m_store->deleteValue(name) : m_status;
}
