#pragma once

#include <cstddef>

// Memory for a large table (a central directory, what is known of each entry), made
// ready in one call, in large pages where the system gives them: touching fresh pages
// one by one costs a fault each, which for a table of 100,000 entries takes longer than
// reading the entries. Zero-filled; released with the object.
class ZipBulkMemory
{
public:
    // `size` bytes; data() is null when they cannot be had.
    explicit ZipBulkMemory(size_t size);
    ~ZipBulkMemory();
    ZipBulkMemory(const ZipBulkMemory &) = delete;
    ZipBulkMemory &operator=(const ZipBulkMemory &) = delete;

    char *data() const { return m_data; }
    size_t size() const { return m_size; }
    // Gives the memory of the whole pages before `upTo` back to the system, for a table
    // read once from its start whose start is not read again: those bytes read as zero
    // afterwards.
    void giveBack(size_t upTo);

private:
    void *m_mapping = nullptr;
    size_t m_mappingSize = 0;
    char *m_data = nullptr;
    size_t m_size = 0;
    size_t m_givenBack = 0; // the bytes from the start given back
};
