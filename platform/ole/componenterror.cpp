/*
 * Builds the error object; the base class copies the description as UTF-8 before the member takes
 * it over.
 */
#include "platform/ole/componenterror.h"

ComponentError::ComponentError(long number, QString description, QString source)
    : std::runtime_error(description.toStdString())
    , m_number(number)
    , m_description(std::move(description))
    , m_source(std::move(source))
{
}
