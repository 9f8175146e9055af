#pragma once

#include <QString>

class OptionPage;
class QWidget;

// Makes the configuration option pages, so that every host (the main window, the wizard)
// carries the same pages.
namespace OptionPages {

// A new page of that name (one of OptionPage::storeOrder()) on parent; nullptr for a name
// of no page this program makes.
OptionPage *create(const QString &name, QWidget *parent);

} // namespace OptionPages
