#pragma once

// libisofs, libburn and libisoburn together. libburn's header puts its declarations
// into namespace burn, which libisoburn's header expects in the global namespace.
#include <cstdint>
#include <vector>

#include <libisofs/libisofs.h>
#include <libburn/libburn.h>
using namespace burn; // NOLINT: the three headers share libburn's types
#include <libisoburn/libisoburn.h>

// The nodes directly in an image folder, in the image's order.
inline std::vector<IsoNode *> childNodes(IsoDir *folder)
{
    std::vector<IsoNode *> nodes;
    IsoDirIter *iter = nullptr;
    if (iso_dir_get_children(folder, &iter) != 1)
        return nodes;
    IsoNode *node = nullptr;
    while (iso_dir_iter_next(iter, &node) == 1)
        nodes.push_back(node);
    iso_dir_iter_free(iter);
    return nodes;
}
