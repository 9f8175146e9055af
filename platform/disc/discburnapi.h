#pragma once

// libisofs, libburn and libisoburn together. libburn's header puts its declarations
// into namespace burn, which libisoburn's header expects in the global namespace.
#include <cstdint>

#include <libisofs/libisofs.h>
#include <libburn/libburn.h>
using namespace burn; // NOLINT: the three headers share libburn's types
#include <libisoburn/libisoburn.h>
