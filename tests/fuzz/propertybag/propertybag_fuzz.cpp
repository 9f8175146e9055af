// Any bytes as a property bag's contents (the stored designs of the shortcut bar, the
// stored properties of the list box and the tooltip): either refused with the bag's own
// error or loaded; a loaded bag saves bytes that load to the same bag again.

#include "platform/ole/componenterror.h"
#include "platform/ole/propertybag.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: the process ends with it, after Qt's own globals.
    new QGuiApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    PropertyBag bag;
    try {
        bag.setContents(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const ComponentError &error) {
        if (error.number() != PropertyBag::InvalidContents)
            std::abort();
        return 0;
    }
    const QByteArray saved = bag.contents();
    PropertyBag again;
    again.setContents(saved);
    if (again.contents() != saved)
        std::abort();
    return 0;
}
