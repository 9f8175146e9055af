// Any bytes as a configuration file: loaded, every key read (as text and as numbers),
// saved and loaded again, the second load must read as the first and save the same
// bytes. A key written into the document must read back by the profile rules.

#include "platform/profile/inifile.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Every section, key and value as the profile functions read them.
QStringList contents(const IniFile &ini)
{
    QStringList read;
    for (const QString &section : ini.sections()) {
        read << u'[' + section + u']';
        for (const QString &key : ini.keys(section)) {
            const QString value = ini.value(section, key);
            read << key << value;
            if (!ini.contains(section, key))
                std::abort();
            Profile::toNumber(value);
            Profile::toWhole(value);
            Profile::toWhole(value, -32768, 32767);
        }
    }
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    IniFile first = IniFile::fromBytes(QByteArrayView(data, qsizetype(size)));
    const QStringList read = contents(first);
    const QByteArray saved = first.toBytes();
    const IniFile second = IniFile::fromBytes(saved);
    if (contents(second) != read || second.toBytes() != saved)
        std::abort();

    // A write into the first section holds its value through a save, trimmed and unquoted.
    const QStringList sections = first.sections();
    if (!sections.isEmpty() && IniFile::isValidSection(sections.first())) {
        const QString value = QStringLiteral(" \"%1\" ").arg(sections.first());
        if (!first.setValue(sections.first(), QStringLiteral(" Written "), value))
            std::abort();
        const QString expected = sections.first();
        if (first.value(sections.first(), QStringLiteral("written")) != expected
            || IniFile::fromBytes(first.toBytes()).value(sections.first(), QStringLiteral("WRITTEN")) != expected)
            std::abort();
        first.removeKey(sections.first(), QStringLiteral("written"));
        if (first.contains(sections.first(), QStringLiteral("Written")))
            std::abort();
    }
    return 0;
}
