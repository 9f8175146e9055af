#pragma once

#include "program/store/modprofile.h"

#include <functional>

// Puts another writer in the place of IniFile::save for the configuration files written
// by modProfile; an empty one puts it back.
class FileWriterSeam
{
public:
    static void set(std::function<bool(const IniFile &document, const QString &path)> writer)
    {
        modProfile::FileWriter::s_replacement = std::move(writer);
    }
};
