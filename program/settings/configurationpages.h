#pragma once

#include <QList>

class OptionPage;
class QWidget;

// The configuration option pages as a host window makes them: one table of every page
// that exists, so that a host carries each page once and a new page joins every host
// that makes its pages here.
namespace ConfigurationPages {

// Makes one of each page on parent, in the order the store loads and saves them
// (OptionPage::storeOrder); a page the program does not have is passed over.
QList<OptionPage *> create(QWidget *parent);

} // namespace ConfigurationPages
