#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// What the zip fuzz targets share: the files of an archive (one, or the pieces of a
// set, the one to open last) written into a fresh folder, then listed, tested and
// extracted by the engine into a folder of their own. Anything written outside that
// folder, or left behind by the engine beside the archive, aborts.
namespace ZipCheck {

// Makes the application object the engine's events need; once, from LLVMFuzzerInitialize.
void setUp(int *argc, char ***argv);

// The files by name (no folders), the archive to open last.
void run(const QList<std::pair<QString, QByteArray>> &files);

} // namespace ZipCheck
