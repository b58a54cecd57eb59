#include "stems/kernels/Arena.h"

#include <cstdint>
#include <new>

#include "stems/kernels/AllocationFault.h"
#include "stems/kernels/ShapeCheck.h"

namespace demucs {

scratch3::scratch3(scratch3&& other) noexcept
    : arena_(other.arena_), block_(other.block_), data_(other.data_), dims_(other.dims_) {
    other.arena_ = nullptr;
    other.block_ = -1;
    other.data_ = nullptr;
    other.dims_ = {0, 0, 0};
}

scratch3& scratch3::operator=(scratch3&& other) noexcept {
    if (this != &other) {
        release();
        arena_ = other.arena_;
        block_ = other.block_;
        data_ = other.data_;
        dims_ = other.dims_;
        other.arena_ = nullptr;
        other.block_ = -1;
        other.data_ = nullptr;
        other.dims_ = {0, 0, 0};
    }
    return *this;
}

void scratch3::reshape(long d0, long d1, long d2) {
    check_shape(d0 >= 0 && d1 >= 0 && d2 >= 0 && d0 * d1 * d2 <= size() &&
                    (d0 * d1 * d2 == size() || (d0 == dims_[0] && d1 == dims_[1])),
                "scratch3: reshape beyond the values");
    dims_ = {d0, d1, d2};
}

void scratch3::release() {
    if (arena_ != nullptr && block_ >= 0)
        arena_->give_back(block_);
    arena_ = nullptr;
    block_ = -1;
    data_ = nullptr;
    dims_ = {0, 0, 0};
}

scratch3 tensor_arena::take(long d0, long d1, long d2) {
    long count = 0;
    if (d0 < 0 || d1 < 0 || d2 < 0 || __builtin_mul_overflow(d0, d1, &count) ||
        __builtin_mul_overflow(count, d2, &count) || count > (std::int64_t{1} << 40))
        throw std::bad_alloc();
    // The smallest free buffer that holds count floats. When none does, the
    // largest free one is made again at this size, and only when every
    // buffer is lent out is one added: the buffers stay as few as the pass
    // ever holds at once, each as large as the most it was asked for.
    int best = -1, largest_free = -1;
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        block const& b = blocks_[i];
        if (b.lent)
            continue;
        if (b.capacity >= count && (best < 0 || b.capacity < blocks_[static_cast<std::size_t>(best)].capacity))
            best = static_cast<int>(i);
        if (largest_free < 0 || b.capacity > blocks_[static_cast<std::size_t>(largest_free)].capacity)
            largest_free = static_cast<int>(i);
    }
    if (best < 0) {
        detail::allocation_point();
        long const floats = count + 16;  // room to start on a 64-byte boundary
        std::unique_ptr<float[]> storage;
        if (largest_free >= 0) {
            // The old storage goes first, so the two are never held together.
            block& b = blocks_[static_cast<std::size_t>(largest_free)];
            b.storage.reset();
            b.data = nullptr;
            b.capacity = 0;
            best = largest_free;
        } else {
            blocks_.emplace_back();
            best = static_cast<int>(blocks_.size()) - 1;
        }
        block& b = blocks_[static_cast<std::size_t>(best)];
        b.storage.reset(new float[static_cast<std::size_t>(floats)]);
        auto const address = reinterpret_cast<std::uintptr_t>(b.storage.get());
        b.data = b.storage.get() + ((64 - address % 64) % 64) / sizeof(float);
        b.capacity = count;
        ++made_;
    }
    block& b = blocks_[static_cast<std::size_t>(best)];
    b.lent = true;

    return scratch3(this, best, b.data, {d0, d1, d2});
}

long tensor_arena::floats_held() const {
    long n = 0;
    for (block const& b : blocks_)
        n += b.capacity;
    return n;
}

long tensor_arena::lent() const {
    long n = 0;
    for (block const& b : blocks_)
        n += b.lent ? 1 : 0;
    return n;
}

}  // namespace demucs
