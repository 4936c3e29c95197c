#pragma once
// A page of memory followed by one that cannot be read at all: a read that
// runs past the first page's end faults instead of going unnoticed.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>

namespace sw_test {

class GuardedPage {
public:
    GuardedPage() : m_size(static_cast<size_t>(sysconf(_SC_PAGESIZE)))
    {
        void* mapped = mmap(nullptr, 2 * m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return;
        if (mprotect(static_cast<char*>(mapped) + m_size, m_size, PROT_NONE) != 0) {
            munmap(mapped, 2 * m_size);
            return;
        }
        m_bytes = static_cast<char*>(mapped);
    }
    ~GuardedPage()
    {
        if (m_bytes)
            munmap(m_bytes, 2 * m_size);
    }
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;

    // The readable page; null when it could not be made.
    [[nodiscard]] char* bytes() const { return m_bytes; }
    [[nodiscard]] size_t size() const { return m_size; }
    // Where the readable page ends.
    [[nodiscard]] char* end() const { return m_bytes + m_size; }

private:
    size_t m_size;
    char* m_bytes = nullptr;
};

} // namespace sw_test
