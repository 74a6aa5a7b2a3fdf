#include "PendingNames.h"

#include "utilities/Writing/EndingSignals.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sched.h>
#include <unistd.h>

namespace Utilities::Writing {

namespace {

// One name of the list. Its state says who may touch the rest: remember
// fills a FILLING entry alone, a handler reads a LISTED one only after
// taking it to REMOVING, and forget gives back only a LISTED one, so that the
// name a handler reads is never changed or freed under it.
enum State : int {
    FREE,
    FILLING,
    LISTED,
    REMOVING
};

struct Entry {
    std::atomic<int> state{FREE};
    int folder = -1;
    // The process that listed it: a child forked meanwhile inherits the
    // list, and must not remove the files of its parent.
    pid_t owner = 0;
    char *name = nullptr;
    size_t capacity = 0;
    // Set once the file holds an earlier file of the user rather than new bytes.
    std::atomic<bool> earlier{false};
};

// The entries are made outside any handler, in blocks that double in size
// and are never freed, so that the list grows with the files pending and a
// handler walks it without a lock. Block k holds FIRST_BLOCK << k entries;
// the blocks together hold as many as a slot (an int) can number.
constexpr size_t FIRST_BLOCK = 16;
constexpr size_t BLOCKS = 27;
std::atomic<Entry *> blocks[BLOCKS];

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<Entry *>::is_always_lock_free,
    "a signal handler may only use lock-free atomics");

size_t blockSize(size_t block) {
    return FIRST_BLOCK << block;
}

// The block that slot falls in, and its first slot.
size_t blockOf(size_t slot, size_t &first) {
    size_t block = 0;
    first = 0;
    while(block + 1 < BLOCKS && slot >= first + blockSize(block)) {
        first += blockSize(block);
        block++;
    }
    return block;
}

// Block block, made and published when it is not there yet; null when
// there is no memory for it.
Entry *blockAt(size_t block) {
    Entry *entries = blocks[block].load(std::memory_order_acquire);
    if(entries != nullptr)
        return entries;
    Entry *made = new(std::nothrow) Entry[blockSize(block)];
    if(made == nullptr)
        return nullptr;
    if(blocks[block].compare_exchange_strong(entries, made, std::memory_order_acq_rel))
        return made;
    delete[] made;
    return entries;
}

// True when this handler took entry, LISTED, to remove its file. A handler
// of another thread that is removing it is waited for, since the process may
// end as soon as this one returns; a crash does not wait, as it may have
// come in the middle of that very handler on this thread.
bool takeForRemoval(Entry &entry, PendingNames::Removal removal) {
    for(;;) {
        int state = entry.state.load(std::memory_order_acquire);
        if(state == REMOVING && removal == PendingNames::EVERY_FILE)
            continue;
        if(state != LISTED)
            return false;
        if(entry.state.compare_exchange_weak(state, REMOVING, std::memory_order_acquire))
            return true;
    }
}

// Copies name into entry, which this thread holds FILLING; false when
// there is no memory for it.
bool fill(Entry &entry, int folder, const char *name) {
    const size_t length = std::strlen(name) + 1;
    if(length > entry.capacity) {
        char *room = new(std::nothrow) char[length];
        if(room == nullptr)
            return false;
        delete[] entry.name;
        entry.name = room;
        entry.capacity = length;
    }
    std::memcpy(entry.name, name, length);
    entry.folder = folder;
    entry.owner = ::getpid();
    entry.earlier.store(false, std::memory_order_relaxed);
    return true;
}

}

int PendingNames::remember(int folder, const char *name) {
    if(const int failure = EndingSignals::watch(); failure != 0) {
        errno = failure;
        return -1;
    }
    size_t first = 0;
    for(size_t block = 0; block < BLOCKS; first += blockSize(block), block++) {
        Entry *entries = blockAt(block);
        if(entries == nullptr)
            break;
        for(size_t i = 0; i < blockSize(block); i++) {
            int state = FREE;
            if(!entries[i].state.compare_exchange_strong(state, FILLING, std::memory_order_acquire))
                continue;
            if(!fill(entries[i], folder, name)) {
                entries[i].state.store(FREE, std::memory_order_release);
                errno = ENOMEM;
                return -1;
            }
            entries[i].state.store(LISTED, std::memory_order_release);
            return static_cast<int>(first + i);
        }
    }
    errno = ENOMEM;
    return -1;
}

namespace {

// The entry of slot; null for one that was never given.
Entry *entryOf(int slot) {
    if(slot < 0)
        return nullptr;
    size_t first = 0;
    const size_t block = blockOf(static_cast<size_t>(slot), first);
    Entry *entries = blocks[block].load(std::memory_order_acquire);
    if(entries == nullptr || static_cast<size_t>(slot) - first >= blockSize(block))
        return nullptr;
    return &entries[static_cast<size_t>(slot) - first];
}

}

void PendingNames::markEarlierFile(int slot) {
    if(Entry *entry = entryOf(slot))
        entry->earlier.store(true, std::memory_order_release);
}

void PendingNames::markNewBytes(int slot) {
    if(Entry *entry = entryOf(slot))
        entry->earlier.store(false, std::memory_order_release);
}

void PendingNames::forget(int slot) {
    Entry *found = entryOf(slot);
    if(found == nullptr)
        return;
    Entry &entry = *found;
    // A handler on another thread that is removing the file is let finish.
    for(int state = LISTED; !entry.state.compare_exchange_strong(state, FREE, std::memory_order_acq_rel); state = LISTED) {
        if(state != REMOVING)
            return;
        sched_yield();
    }
}

void PendingNames::removeListed(Removal removal) {
    const pid_t self = ::getpid();
    for(size_t block = 0; block < BLOCKS; block++) {
        // A block is published only after every one before it.
        Entry *entries = blocks[block].load(std::memory_order_acquire);
        if(entries == nullptr)
            return;
        for(size_t i = 0; i < blockSize(block); i++) {
            Entry &entry = entries[i];
            if(!takeForRemoval(entry, removal))
                continue;
            const bool keep = removal == NEW_FILES_ONLY && entry.earlier.load(std::memory_order_acquire);
            if(entry.owner == self && !keep)
                ::unlinkat(entry.folder, entry.name, 0);
            entry.state.store(LISTED, std::memory_order_release);
        }
    }
}

}
