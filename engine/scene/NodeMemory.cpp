// Node memory: blocks of dropped nodes are kept by size, in steps of the
// node's alignment, and handed to the next node of that size. The engine
// makes and drops nodes on its one thread only.
#include "engine/scene/Node.h"

#include <sanitizer/asan_interface.h>

#include <cstdint>

namespace engine {
namespace {

constexpr size_t kAlign = alignof(Node);
constexpr size_t kClasses = 2048 / kAlign; // up to 2 KiB; larger nodes are rare and go straight through
// The plain allocation packs nodes closer than the aligned one, and its
// alignment is all a node needs here.
constexpr bool kPlain = kAlign <= __STDCPP_DEFAULT_NEW_ALIGNMENT__;

void* allocate(size_t size)
{
    return kPlain ? ::operator new(size) : ::operator new(size, std::align_val_t{kAlign});
}
void release(void* memory) noexcept
{
    if (kPlain)
        ::operator delete(memory);
    else
        ::operator delete(memory, std::align_val_t{kAlign});
}
constexpr uint32_t kKeptPerClass = 1024; // a screen's worth; more is handed back

struct FreeBlock {
    FreeBlock* next;
};

struct SizeClass {
    FreeBlock* head;
    uint32_t count;
};

// Trivially destroyed: nodes dropped while the program ends still find it.
constinit SizeClass g_classes[kClasses] = {};

size_t classOf(size_t size) { return (size + kAlign - 1) / kAlign - 1; }

void* take(size_t size)
{
    const size_t c = classOf(size);
    if (c < kClasses) {
        SizeClass& kept = g_classes[c];
        if (FreeBlock* block = kept.head) {
            ASAN_UNPOISON_MEMORY_REGION(block, (c + 1) * kAlign);
            kept.head = block->next;
            --kept.count;
            return block;
        }
        return allocate((c + 1) * kAlign);
    }
    return allocate(size);
}

void give(void* memory, size_t size) noexcept
{
    if (!memory)
        return;
    const size_t c = classOf(size);
    if (c < kClasses) {
        SizeClass& kept = g_classes[c];
        if (kept.count < kKeptPerClass) {
            kept.head = new (memory) FreeBlock{kept.head};
            ++kept.count;
            // A kept block is out of bounds to the address sanitizer until it is
            // handed out again, all but its link, which the leak checker follows.
            ASAN_POISON_MEMORY_REGION(static_cast<char*>(memory) + sizeof(FreeBlock),
                                      (c + 1) * kAlign - sizeof(FreeBlock));
            return;
        }
        release(memory);
        return;
    }
    release(memory);
}

} // namespace

void* Node::operator new(size_t size) { return take(size); }
void* Node::operator new(size_t size, std::align_val_t alignment)
{
    return static_cast<size_t>(alignment) > kAlign ? ::operator new(size, alignment) : take(size);
}
void Node::operator delete(void* memory, size_t size) noexcept { give(memory, size); }
void Node::operator delete(void* memory, size_t size, std::align_val_t alignment) noexcept
{
    if (static_cast<size_t>(alignment) > kAlign)
        ::operator delete(memory, alignment);
    else
        give(memory, size);
}

} // namespace engine
