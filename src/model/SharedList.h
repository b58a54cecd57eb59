#pragma once
// Lists that copies of the project share until one of them changes. A copy
// takes one more reference to the same buffer; the first change through a
// copy whose buffer is also held elsewhere gives it a buffer of its own (copy
// on write). A shared buffer is never changed, so any number of threads may
// read it while its holders copy or drop it.
//
// Const access never copies. Non-const access (a non-const begin(), data(),
// operator[], front(), back() as well as every change) copies a shared
// buffer first: code that only reads should read through a const reference
// or cbegin()/cend(). A list with a buffer of its own changes in place and
// allocates only when it grows, as a std::vector does. Iterators are plain
// pointers and stay valid under the same rules as a std::vector's, plus one:
// a non-const access that copies a shared buffer moves the list elsewhere.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace orvl {

template <class T>
class SharedList {
public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = T const&;
    using pointer = T*;
    using const_pointer = T const*;
    using iterator = T*;
    using const_iterator = T const*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    SharedList() noexcept = default;
    explicit SharedList(size_type n) {
        if (n)
            adopt(std::vector<T>(n));
    }
    SharedList(size_type n, T const& value) {
        if (n)
            adopt(std::vector<T>(n, value));
    }
    template <class It, class = typename std::iterator_traits<It>::iterator_category>
    SharedList(It first, It last) {
        adopt(std::vector<T>(first, last));
    }
    SharedList(std::initializer_list<T> items) { adopt(std::vector<T>(items)); }
    // Takes the vector's elements over without copying them.
    SharedList(std::vector<T> items) { adopt(std::move(items)); }

    SharedList(SharedList const& other) noexcept : rep_(other.rep_), begin_(other.begin_), end_(other.end_) {
        if (rep_)
            rep_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    SharedList(SharedList&& other) noexcept
        : rep_(std::exchange(other.rep_, nullptr)),
          begin_(std::exchange(other.begin_, nullptr)),
          end_(std::exchange(other.end_, nullptr)) {}
    SharedList& operator=(SharedList const& other) noexcept {
        if (other.rep_)
            other.rep_->refs.fetch_add(1, std::memory_order_relaxed);
        release();
        rep_ = other.rep_;
        begin_ = other.begin_;
        end_ = other.end_;
        return *this;
    }
    SharedList& operator=(SharedList&& other) noexcept {
        if (this != &other) {
            release();
            rep_ = std::exchange(other.rep_, nullptr);
            begin_ = std::exchange(other.begin_, nullptr);
            end_ = std::exchange(other.end_, nullptr);
        }
        return *this;
    }
    SharedList& operator=(std::initializer_list<T> items) {
        assign(items);
        return *this;
    }
    ~SharedList() { release(); }

    // Reading: never copies, and reads as a std::vector reads.
    size_type size() const noexcept { return static_cast<size_type>(end_ - begin_); }
    bool empty() const noexcept { return begin_ == end_; }
    size_type capacity() const noexcept { return rep_ ? rep_->items.capacity() : 0; }
    size_type max_size() const noexcept { return std::vector<T>().max_size(); }
    T const* data() const noexcept { return begin_; }
    const_iterator begin() const noexcept { return begin_; }
    const_iterator end() const noexcept { return end_; }
    const_iterator cbegin() const noexcept { return begin_; }
    const_iterator cend() const noexcept { return end_; }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end_); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin_); }
    const_reverse_iterator crbegin() const noexcept { return rbegin(); }
    const_reverse_iterator crend() const noexcept { return rend(); }
    T const& operator[](size_type i) const noexcept { return begin_[i]; }
    T const& at(size_type i) const {
        check(i);
        return begin_[i];
    }
    T const& front() const noexcept { return *begin_; }
    T const& back() const noexcept { return end_[-1]; }

    // Non-const access: copies a shared buffer first (an empty list stays without one).
    T* data() {
        if (rep_)
            own();
        return begin_;
    }
    iterator begin() { return data(); }
    iterator end() { return data() + size(); }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    T& operator[](size_type i) { return data()[i]; }
    T& at(size_type i) {
        check(i);
        return data()[i];
    }
    T& front() { return data()[0]; }
    T& back() { return data()[size() - 1]; }

    // Changes.
    void push_back(T const& value) {
        grow().push_back(value);
        sync();
    }
    void push_back(T&& value) {
        grow().push_back(std::move(value));
        sync();
    }
    template <class... Args>
    T& emplace_back(Args&&... args) {
        T& added = grow().emplace_back(std::forward<Args>(args)...);
        sync();
        return added;
    }
    void pop_back() {
        own().pop_back();
        sync();
    }

    iterator insert(const_iterator pos, T const& value) {
        auto const at = indexOf(pos);
        std::vector<T>& v = grow();
        return synced(v.insert(v.begin() + at, value) - v.begin());
    }
    iterator insert(const_iterator pos, T&& value) {
        auto const at = indexOf(pos);
        std::vector<T>& v = grow();
        return synced(v.insert(v.begin() + at, std::move(value)) - v.begin());
    }
    iterator insert(const_iterator pos, size_type n, T const& value) {
        auto const at = indexOf(pos);
        std::vector<T>& v = grow();
        return synced(v.insert(v.begin() + at, n, value) - v.begin());
    }
    template <class It, class = typename std::iterator_traits<It>::iterator_category>
    iterator insert(const_iterator pos, It first, It last) {
        auto const at = indexOf(pos);
        std::vector<T>& v = grow();
        return synced(v.insert(v.begin() + at, first, last) - v.begin());
    }
    iterator insert(const_iterator pos, std::initializer_list<T> items) {
        return insert(pos, items.begin(), items.end());
    }
    template <class... Args>
    iterator emplace(const_iterator pos, Args&&... args) {
        auto const at = indexOf(pos);
        std::vector<T>& v = grow();
        return synced(v.emplace(v.begin() + at, std::forward<Args>(args)...) - v.begin());
    }
    iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
    iterator erase(const_iterator first, const_iterator last) {
        auto const from = indexOf(first);
        auto const to = indexOf(last);
        if (from == to)
            return data() + from;
        std::vector<T>& v = own();
        return synced(v.erase(v.begin() + from, v.begin() + to) - v.begin());
    }
    // Keeps a buffer of its own for reuse, as a std::vector keeps its
    // capacity; leaves a shared one to its other holders.
    void clear() noexcept {
        if (rep_ && !isShared()) {
            rep_->items.clear();
            sync();
            return;
        }
        release();
        rep_ = nullptr;
        begin_ = end_ = nullptr;
    }
    void resize(size_type n) {
        if (n == 0) {
            clear();
            return;
        }
        grow().resize(n);
        sync();
    }
    void resize(size_type n, T const& value) {
        if (n == 0) {
            clear();
            return;
        }
        grow().resize(n, value);
        sync();
    }
    void reserve(size_type n) {
        if (n > capacity() || isShared()) {
            grow().reserve(n);
            sync();
        }
    }
    void shrink_to_fit() {
        if (rep_ && !isShared()) {
            rep_->items.shrink_to_fit();
            sync();
        }
    }
    void assign(size_type n, T const& value) { replace(std::vector<T>(n, value)); }
    template <class It, class = typename std::iterator_traits<It>::iterator_category>
    void assign(It first, It last) {
        replace(std::vector<T>(first, last));
    }
    void assign(std::initializer_list<T> items) { replace(std::vector<T>(items)); }
    void swap(SharedList& other) noexcept {
        std::swap(rep_, other.rep_);
        std::swap(begin_, other.begin_);
        std::swap(end_, other.end_);
    }
    friend void swap(SharedList& a, SharedList& b) noexcept { a.swap(b); }

    // Both lists read the same buffer (two lists without one count as
    // sharing): then they are equal without a look at their elements.
    bool sharesBufferWith(SharedList const& other) const noexcept { return rep_ == other.rep_; }
    // Another list holds this one's buffer too.
    bool isShared() const noexcept { return rep_ && rep_->refs.load(std::memory_order_acquire) != 1; }
    // Gives the list a buffer of its own now, so that later non-const access
    // neither copies nor allocates.
    void unshare() {
        if (rep_)
            own();
    }

    friend bool operator==(SharedList const& a, SharedList const& b) {
        return a.rep_ == b.rep_ || std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(SharedList const& a, std::vector<T> const& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    struct Rep {
        explicit Rep(std::vector<T> v) : items(std::move(v)) {}
        std::atomic<long> refs{1};
        std::vector<T> items;
    };

    void adopt(std::vector<T> items) {
        rep_ = new Rep(std::move(items));
        sync();
    }
    void release() noexcept {
        if (rep_ && rep_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete rep_;
    }
    // The element pointers kept beside the buffer, after a change of it.
    void sync() noexcept {
        begin_ = rep_->items.data();
        end_ = begin_ + rep_->items.size();
    }
    iterator synced(difference_type at) noexcept {
        sync();
        return begin_ + at;
    }
    void replace(std::vector<T> items) {
        if (rep_ && !isShared()) {
            rep_->items = std::move(items);
        } else {
            auto fresh = std::make_unique<Rep>(std::move(items));
            release();
            rep_ = fresh.release();
        }
        sync();
    }
    // The elements, in a buffer only this list holds.
    std::vector<T>& own() {
        if (isShared()) {
            auto fresh = std::make_unique<Rep>(rep_->items);
            release();
            rep_ = fresh.release();
            sync();
        }
        return rep_->items;
    }
    // As own(), and makes a buffer for a list that has none.
    std::vector<T>& grow() {
        if (!rep_)
            rep_ = new Rep(std::vector<T>());
        return own();
    }
    difference_type indexOf(const_iterator pos) const noexcept { return pos - begin_; }
    void check(size_type i) const {
        if (i >= size())
            throw std::out_of_range("SharedList::at");
    }

    Rep* rep_ = nullptr;
    // Where the buffer's elements lie, so that reading costs what reading a
    // std::vector costs.
    T* begin_ = nullptr;
    T* end_ = nullptr;
};

// As std::erase_if; leaves a shared buffer alone when nothing matches.
template <class T, class Pred>
std::size_t erase_if(SharedList<T>& list, Pred pred) {
    auto const& read = list;
    auto const first = std::find_if(read.begin(), read.end(), pred);
    if (first == read.end())
        return 0;
    auto const from = first - read.begin();
    auto const kept = std::remove_if(list.begin() + from, list.end(), pred);
    auto const n = static_cast<std::size_t>(list.end() - kept);
    list.erase(kept, list.end());
    return n;
}

// A fixed number of elements, shared as SharedList shares them. A new one
// reads one buffer of default elements that every new one shares.
template <class T, std::size_t N>
class SharedArray {
public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = T const&;
    using iterator = T*;
    using const_iterator = T const*;

    SharedArray() : list_(defaults()) {}
    // A move shares too, so that a moved-from array still holds N elements.
    SharedArray(SharedArray const& other) noexcept = default;
    SharedArray(SharedArray&& other) noexcept : list_(other.list_) {}
    SharedArray& operator=(SharedArray const& other) noexcept = default;
    SharedArray& operator=(SharedArray&& other) noexcept {
        list_ = other.list_;
        return *this;
    }

    static constexpr size_type size() noexcept { return N; }
    static constexpr bool empty() noexcept { return N == 0; }
    T const* data() const noexcept { return list_.data(); }
    const_iterator begin() const noexcept { return list_.begin(); }
    const_iterator end() const noexcept { return list_.end(); }
    const_iterator cbegin() const noexcept { return list_.begin(); }
    const_iterator cend() const noexcept { return list_.end(); }
    T const& operator[](size_type i) const noexcept { return list_[i]; }
    T const& at(size_type i) const { return list_.at(i); }
    T const& front() const noexcept { return list_.front(); }
    T const& back() const noexcept { return list_.back(); }

    T* data() { return list_.data(); }
    iterator begin() { return list_.begin(); }
    iterator end() { return list_.end(); }
    T& operator[](size_type i) { return list_[i]; }
    T& at(size_type i) { return list_.at(i); }
    T& front() { return list_.front(); }
    T& back() { return list_.back(); }
    void fill(T const& value) { list_.assign(N, value); }
    void swap(SharedArray& other) noexcept { list_.swap(other.list_); }
    friend void swap(SharedArray& a, SharedArray& b) noexcept { a.swap(b); }

    bool sharesBufferWith(SharedArray const& other) const noexcept { return list_.sharesBufferWith(other.list_); }
    bool isShared() const noexcept { return list_.isShared(); }
    void unshare() { list_.unshare(); }

    friend bool operator==(SharedArray const& a, SharedArray const& b) { return a.list_ == b.list_; }

private:
    // Made once and kept to the end of the program.
    static SharedList<T> const& defaults() {
        static SharedList<T> const* const list = new SharedList<T>(N);
        return *list;
    }

    SharedList<T> list_;
};

}  // namespace orvl
