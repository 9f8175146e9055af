#include "platform/zip/zipbulkmemory.h"

#include <algorithm>
#include <cstdint>
#include <sys/mman.h>

namespace {

// The size of a large page (transparent huge pages of x86-64 and ARM64 with 4 KiB pages).
constexpr size_t LargePage = size_t(2) << 20;

} // namespace

ZipBulkMemory::ZipBulkMemory(size_t size)
{
    if (size == 0)
        return;
    // Room to start on a large page's boundary: only whole large pages can be large.
    const size_t mappingSize = size >= LargePage ? size + LargePage : size;
    void *mapping = ::mmap(nullptr, mappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return;
    m_mapping = mapping;
    m_mappingSize = mappingSize;
    auto start = reinterpret_cast<std::uintptr_t>(mapping);
    if (size >= LargePage) {
        start = (start + LargePage - 1) & ~std::uintptr_t(LargePage - 1);
        ::madvise(reinterpret_cast<void *>(start), size, MADV_HUGEPAGE);
    }
    m_data = reinterpret_cast<char *>(start);
    m_size = size;
    // Where the system cannot make the pages ready at once, each is made as it is touched.
    ::madvise(m_data, size, MADV_POPULATE_WRITE);
}

void ZipBulkMemory::giveBack(size_t upTo)
{
    // In whole large pages, where m_data starts: a large page split to give back a part
    // of it costs every later reading of the rest.
    const size_t end = std::min(upTo, m_size) / LargePage * LargePage;
    if (end <= m_givenBack)
        return;
    ::madvise(m_data + m_givenBack, end - m_givenBack, MADV_DONTNEED);
    m_givenBack = end;
}

ZipBulkMemory::~ZipBulkMemory()
{
    if (m_mapping)
        ::munmap(m_mapping, m_mappingSize);
}
