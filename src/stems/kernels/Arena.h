#pragma once
// Large activation buffers kept from one operation to the next and from one
// segment to the next. A forward pass takes a buffer for each intermediate
// result and gives it back when the result is used up; the arena keeps its
// buffers and lends the smallest free one that is large enough. A pass over
// a segment asks for the same sizes in the same order every time, so after
// the first segment nothing is allocated, freed or faulted in again. One
// arena serves one calling thread at a time: the kernels take their buffers
// before they hand pieces to the pool.

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include <unsupported/Eigen/CXX11/Tensor>

namespace demucs {

using View3 = Eigen::TensorMap<Eigen::Tensor<float, 3>>;
using CView3 = Eigen::TensorMap<const Eigen::Tensor<float, 3>>;
using CView4 = Eigen::TensorMap<const Eigen::Tensor<float, 4>>;

inline CView3 cview(Eigen::Tensor<float, 3> const& t) { return CView3(t.data(), t.dimensions()); }
inline View3 view(Eigen::Tensor<float, 3>& t) { return View3(t.data(), t.dimensions()); }

class tensor_arena;

// A (d0, d1, d2) tensor in a buffer lent by an arena, given back when this
// goes. Movable, not copyable; an empty one (default made, or moved from)
// holds no buffer.
class scratch3 {
public:
    scratch3() = default;
    scratch3(scratch3&& other) noexcept;
    scratch3& operator=(scratch3&& other) noexcept;
    scratch3(scratch3 const&) = delete;
    scratch3& operator=(scratch3 const&) = delete;
    ~scratch3() { release(); }

    float* data() const { return data_; }
    long dimension(int k) const { return dims_[static_cast<std::size_t>(k)]; }
    std::array<long, 3> const& dimensions() const { return dims_; }
    long size() const { return dims_[0] * dims_[1] * dims_[2]; }
    View3 view() const { return View3(data_, dims_[0], dims_[1], dims_[2]); }
    CView3 cview() const { return CView3(data_, dims_[0], dims_[1], dims_[2]); }
    operator View3() const { return view(); }
    operator CView3() const { return cview(); }

    // The same values read with other dimensions of the same count, or the
    // first values as fewer of the slowest axis (a crop of the last steps).
    void reshape(long d0, long d1, long d2);

    // Gives the buffer back now.
    void release();

private:
    friend class tensor_arena;
    scratch3(tensor_arena* arena, int block, float* data, std::array<long, 3> dims)
        : arena_(arena), block_(block), data_(data), dims_(dims) {}

    tensor_arena* arena_ = nullptr;
    int block_ = -1;
    float* data_ = nullptr;
    std::array<long, 3> dims_{0, 0, 0};
};

class tensor_arena {
public:
    tensor_arena() = default;
    tensor_arena(tensor_arena const&) = delete;
    tensor_arena& operator=(tensor_arena const&) = delete;

    // A (d0, d1, d2) tensor, its values undefined. Throws std::bad_alloc.
    scratch3 take(long d0, long d1, long d2);
    scratch3 take(std::array<long, 3> const& dims) { return take(dims[0], dims[1], dims[2]); }

    // Allocations made so far (a buffer added or made again larger), the
    // buffers held and the floats they hold.
    long allocations() const { return made_; }
    long buffers() const { return static_cast<long>(blocks_.size()); }
    long floats_held() const;
    // Buffers lent out now.
    long lent() const;

private:
    friend class scratch3;
    struct block {
        std::unique_ptr<float[]> storage;
        float* data = nullptr;  // 64-byte aligned inside storage
        long capacity = 0;
        bool lent = false;
    };
    void give_back(int index) { blocks_[static_cast<std::size_t>(index)].lent = false; }

    std::vector<block> blocks_;
    long made_ = 0;
};

}  // namespace demucs
