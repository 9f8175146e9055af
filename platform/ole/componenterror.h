#pragma once

#include <QString>
#include <stdexcept>

// A raised error: number, description and source, as components report them to their
// callers. Thrown for failures a caller did not expect; expected failures return flags.
class ComponentError : public std::runtime_error
{
public:
    // An error already reported where it arose; callers pass it on without reporting it again.
    static constexpr long AlreadyReported = 65535;
    // The errors of a value that does not convert: a number out of range, a value of the wrong kind.
    static constexpr long Overflow = 6;
    static constexpr long TypeMismatch = 13;

    ComponentError(long number, QString description, QString source = {});

    long number() const { return m_number; }
    const QString &description() const { return m_description; }
    const QString &source() const { return m_source; }

private:
    long m_number;
    QString m_description;
    QString m_source;
};
