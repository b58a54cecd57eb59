#pragma once
// The record form of the Demucs weight files, shared by the loaders of both
// model kinds: after a 32-bit magic, records run to the end of the file, each
// a signed 32-bit dimension count n, a signed 32-bit name length m, n signed
// 32-bit dimensions, the m name bytes and the product of the dimensions in
// half-precision values, row-major (last dimension fastest). All integers
// are little-endian.
//
// Outside input: a record of more than four dimensions, a name longer than
// the rest of the file or a count past 32 bits is refused before anything is
// allocated for it, so a damaged or hostile file cannot ask for memory.

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include <Eigen/Core>
#include <unsupported/Eigen/CXX11/Tensor>

namespace demucs {

// printf into a 1024-byte buffer (longer text is cut), then the text as it is
// to std::cerr when target is stderr, else to std::cout.
void stream_printf(FILE* target, char const* format, ...) __attribute__((format(printf, 2, 3)));

// The exact IEEE conversion of one half-precision value.
float half_to_float(std::uint16_t h);

// One record's header and name, the file positioned at its values.
struct weight_record {
    std::int32_t dims[4] = {1, 1, 1, 1};  // the record's dimensions, the unused slots 1
    std::int32_t count = 1;               // their product; 1 without dimensions
    std::string name;
};

enum class record_status {
    ready,    // a record is ready to be read
    end,      // the end of the file was met in the header or the name: the file is done
    refused,  // "<function>: failed to load ..." is written
};

// Reads the next record's header and name. file_size is the file's length in
// bytes; function names the loader in the refusal line. A negative name
// length throws std::length_error.
record_status read_record_header(FILE* file, long long file_size, char const* function, weight_record& record);

// The five readers: with record.count equal to the field's size they read the
// values into their places (value (i d1 + j) d2 + k of a 3-D record into
// element (i, j, k)) and return 2 x the field's size; otherwise they write
// their two lines and return 0, reading nothing. A read cut short by the end
// of the file leaves the rest of the field as it was; *whole (when given)
// tells whether every value arrived.
std::size_t load_single_tensor1d(FILE* file, std::string const& name, Eigen::Tensor<float, 1>& field,
                                 std::int32_t const (&dims)[4], std::int32_t count, bool* whole = nullptr);
std::size_t load_single_tensor3d(FILE* file, std::string const& name, Eigen::Tensor<float, 3>& field,
                                 std::int32_t const (&dims)[4], std::int32_t count, bool* whole = nullptr);
std::size_t load_single_tensor4d(FILE* file, std::string const& name, Eigen::Tensor<float, 4>& field,
                                 std::int32_t const (&dims)[4], std::int32_t count, bool* whole = nullptr);
std::size_t load_single_vector(FILE* file, std::string const& name, Eigen::VectorXf& field,
                               std::int32_t const (&dims)[4], std::int32_t count, bool* whole = nullptr);
std::size_t load_single_matrix(FILE* file, std::string const& name, Eigen::MatrixXf& field,
                               std::int32_t const (&dims)[4], std::int32_t count, bool* whole = nullptr);

// Where a record's name points: one field of one of the five kinds.
struct weight_field {
    enum class kind { tensor1d, tensor3d, tensor4d, vector, matrix };
    kind type;
    void* field;

    weight_field(Eigen::Tensor<float, 1>& t) : type(kind::tensor1d), field(&t) {}
    weight_field(Eigen::Tensor<float, 3>& t) : type(kind::tensor3d), field(&t) {}
    weight_field(Eigen::Tensor<float, 4>& t) : type(kind::tensor4d), field(&t) {}
    weight_field(Eigen::VectorXf& v) : type(kind::vector), field(&v) {}
    weight_field(Eigen::MatrixXf& m) : type(kind::matrix), field(&m) {}
};

// Calls the reader of the field's kind.
std::size_t load_weight_field(FILE* file, weight_record const& record, weight_field const& target,
                              bool* whole = nullptr);

// Every name a loader accepts and its field, each with a slot (its place in
// the order of add).
class weight_names {
public:
    void add(std::string name, weight_field field);
    // The name's slot, or -1.
    int find(std::string const& name) const;
    weight_field const& field(int slot) const { return fields_[static_cast<std::size_t>(slot)]; }
    int size() const { return static_cast<int>(fields_.size()); }

private:
    std::unordered_map<std::string, int> slots_;
    std::vector<weight_field> fields_;
};

// A file open for reading, closed on every way out.
struct weights_file {
    explicit weights_file(std::string const& path);
    ~weights_file();
    weights_file(weights_file const&) = delete;
    weights_file& operator=(weights_file const&) = delete;

    FILE* file = nullptr;  // null when it cannot be opened
    long long size = -1;   // in bytes
    // The little-endian magic; false when fewer than 4 bytes are there.
    bool read_magic(std::uint32_t& magic);
};

// The records after the magic, to the end of the file: each name looked up in
// names and read into its field. The end of the file in a record's header or
// name ends the loading with "Loaded model (<count> tensors, <MB> MB) in <s>
// s" on standard output (seconds since start_us) and true; an unknown name or
// a record its field refuses, with "<function>: failed to load <name>" on the
// error stream and false. filled (when given, sized names.size()) tells per
// slot whether its last record arrived whole. A negative name length throws
// std::length_error.
bool read_weight_records(weights_file& file, char const* function, weight_names const& names, long long start_us,
                         std::vector<char>* filled);

// A line of its own on standard output, flushed.
void say(char const* text);

// Seconds between two wall-clock times taken with wall_clock_us(), in the
// loaders' summary lines.
long long wall_clock_us();
float seconds_between(long long start_us, long long end_us);

}  // namespace demucs
