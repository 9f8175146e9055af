// Any bytes as an archive: listed, tested and extracted (password "secret" for the
// encrypted ones) into a fresh folder; nothing may be written outside it.

#include "tests/fuzz/zipcheck/zipcheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    ZipCheck::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    ZipCheck::run({{QStringLiteral("fuzz.zip"), QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))}});
    return 0;
}
