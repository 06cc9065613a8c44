// The far heap: blocks from the host allocator (so the sanitizers see every
// overrun), counted against the machine's heap size. A block counts the bytes
// asked for. For tests the Nth call can be made to fail.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "pc/internal.h"

namespace pc {
namespace {

// Far more than a real-mode program could have; keeps sizes within what the
// host allocator can be asked for.
constexpr uint64_t kLargest = uint64_t{1} << 32;

class Heap {
  public:
    ~Heap() { release_all(); }

    void reset(const Config &config) {
        release_all();
        limit_ = config.heap_limit;
        fail_at_ = config.heap_fail_at;
        calls_ = 0;
    }

    void *allocate(unsigned long nbytes, bool zero) {
        ++calls_;
        if (fail_at_ > 0 && calls_ == fail_at_) return nullptr;
        if (limit_ >= 0) {
            auto limit = static_cast<unsigned long>(limit_),
                 used = static_cast<unsigned long>(in_use_);
            if (nbytes > limit || used > limit - nbytes) return nullptr;
        }
        if (uint64_t{nbytes} > kLargest) return nullptr;
        void *p = zero ? std::calloc(nbytes ? nbytes : 1, 1) : std::malloc(nbytes ? nbytes : 1);
        if (!p) return nullptr;
        blocks_.emplace(p, nbytes);
        in_use_ += static_cast<long>(nbytes);
        return p;
    }

    // A call refused before it reaches the allocator (a size that overflows).
    void *refuse() {
        ++calls_;
        return nullptr;
    }

    void release(void *p) {
        if (!p) return;
        auto it = blocks_.find(p);
        if (it == blocks_.end()) {
            std::fprintf(stderr, "pc: farfree of a block the far heap did not give\n");
            std::abort();
        }
        in_use_ -= static_cast<long>(it->second);
        blocks_.erase(it);
        std::free(p);
    }

    long in_use() const { return in_use_; }
    long calls() const { return calls_; }

  private:
    void release_all() {
        for (auto &[p, n] : blocks_)
            std::free(p);
        blocks_.clear();
        in_use_ = 0;
    }

    std::unordered_map<void *, unsigned long> blocks_;
    long in_use_ = 0;
    long limit_ = -1;
    long fail_at_ = 0;
    long calls_ = 0;
};

Heap heap;

} // namespace

long heap_in_use() {
    return heap.in_use();
}
long heap_allocations() {
    return heap.calls();
}

namespace detail {
void heap_reset(const Config &config) {
    heap.reset(config);
}
} // namespace detail

} // namespace pc

void *farmalloc(unsigned long nbytes) {
    return pc::heap.allocate(nbytes, false);
}

void *farcalloc(unsigned long nunits, unsigned long unitsz) {
    if (unitsz != 0 && nunits > static_cast<unsigned long>(-1) / unitsz) {
        return pc::heap.refuse();
    }
    return pc::heap.allocate(nunits * unitsz, true);
}

void farfree(void *block) {
    pc::heap.release(block);
}
