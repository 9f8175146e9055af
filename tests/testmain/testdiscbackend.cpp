/*
 * Defines `DiscDevices::backend` over a replaceable pointer, read at each call.
 */
#include "tests/testmain/testdiscbackend.h"

#include "platform/disc/discburndrive.h"

namespace TestDiscBackend {

namespace {

DiscBackend *&installedTestBackend()
{
    static DiscBackend *current = nullptr;
    return current;
}

} // namespace

void install(DiscBackend *backend)
{
    // Only the pointer is kept, so the backend must stay alive until another or null is installed.
    installedTestBackend() = backend;
}

} // namespace TestDiscBackend

DiscBackend &DiscDevices::backend()
{
    DiscBackend *installed = TestDiscBackend::installedTestBackend();
    return installed ? *installed : DiscBurnBackend::instance();
}
