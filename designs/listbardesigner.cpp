// Writes the stored designs of the program's two shortcut bars: the Options bar of the
// main window and of the template editor. Both hold one group "Options" with a button for
// each option page; the buttons' tags are the page numbers. Run at build time:
//
//     listbardesigner ICON_FOLDER OUTPUT_FOLDER
//
// ICON_FOLDER holds NAME32.xpm and NAME16.xpm for each button; the designs are written
// to OUTPUT_FOLDER/frmMain.ListBar.bag and OUTPUT_FOLDER/frmTemplate.ListBar.bag as the
// bar's property-bag bytes.

#include "shortcutbar/control/cbuttons.h"
#include "shortcutbar/control/ctxbrenlow.h"

#include "platform/ole/olepicture.h"
#include "platform/ole/propertybag.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QSaveFile>
#include <QTextStream>

#include <array>
#include <optional>

namespace {

struct OptionButton
{
    const char *caption;
    const char *tooltip;
    const char *icon;
};

constexpr std::array<OptionButton, 6> Buttons{{
    {"General", "General Options", "general"},
    {"Files", "File Options", "files"},
    {"Zip", "Zip Options", "zip"},
    {"Spanning", "Spanning Options", "spanning"},
    {"Filters", "Filter Options", "filters"},
    {"CD Writing", "CD Writing Options", "cdwriting"},
}};

// An icon picture, so that black pixels stay black whatever the bar's mask colour.
std::optional<OlePicture> iconOf(const QDir &folder, const char *name, int size)
{
    const QString path = folder.filePath(QStringLiteral("%1%2.xpm").arg(QLatin1String(name)).arg(size));
    const QImage image(path);
    if (image.isNull() || image.size() != QSize(size, size)) {
        QTextStream(stderr) << "listbardesigner: no " << size << " x " << size << " icon in " << path << '\n';
        return std::nullopt;
    }
    return OlePicture::fromIcon(image.convertToFormat(QImage::Format_ARGB32));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        QTextStream(stderr) << "listbardesigner: cannot write " << path << ": " << file.errorString() << '\n';
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        QTextStream(stderr) << "usage: listbardesigner ICON_FOLDER OUTPUT_FOLDER\n";
        return 2;
    }
    const QDir icons(args.at(1));
    const QDir output(args.at(2));
    if (!output.mkpath(QStringLiteral("."))) {
        QTextStream(stderr) << "listbardesigner: cannot make " << output.path() << '\n';
        return 1;
    }

    // The bar as a designer leaves it: placed, its first group renamed and filled.
    ctxBrenlow bar;
    bar.InitProperties();
    bar.Font()->setName(QStringLiteral("Tahoma"));
    bar.Font()->setSize(8.25);
    bar.setMaskColor(0);
    bar.setAnimationSteps(10);
    const cButtonPtr group = bar.Groups()->Item(1);
    group->setCaption(QStringLiteral("Options"));
    group->setTooltipText(QStringLiteral("Options"));
    group->setIconsType(ucsIcsLargeIcons);
    for (std::size_t i = 0; i < Buttons.size(); ++i) {
        const OptionButton &button = Buttons[i];
        const auto large = iconOf(icons, button.icon, 32);
        const auto small = iconOf(icons, button.icon, 16);
        if (!large || !small)
            return 1;
        const cButtonPtr item = group->GroupItems()->Add(QLatin1String(button.caption), *large, *small);
        item->setTooltipText(QLatin1String(button.tooltip));
        item->setTag(QString::number(i));
    }

    PropertyBag bag;
    bar.WriteProperties(bag);
    const QByteArray bytes = bag.contents();
    for (const char *window : {"frmMain", "frmTemplate"}) {
        if (!writeFile(output.filePath(QStringLiteral("%1.ListBar.bag").arg(QLatin1String(window))), bytes))
            return 1;
    }
    return 0;
}
