/*
 * Loads half-precision weights from a record file into Eigen fields owned by the caller, checking
 * each record against the field its name points to. A loader fills a weight_names, opens a
 * weights_file, takes the magic with read_magic and then runs read_weight_records, in that order,
 * because the open stream's position is the state they share. Each round of that loop reads a
 * header, finds the name's slot and lets load_weight_field pick the reader for the field's kind.
 * The readers share read_into, which converts the values through a table, and differ in how they
 * place them. A byte count of 0 signals refusal, while a read cut short shows only in the whole
 * flag.
 */
#include "stems/DemucsRecords.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <vector>

#include "platform/RegularFile.h"

namespace demucs {

// The stream pointer only selects between the two C++ streams and is never written to. This keeps
// the text in order with what say() sends to std::cout.
void stream_printf(FILE* target, char const* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (target == stderr)
        std::cerr << text;
    else
        std::cout << text;
}

// Splits the half into 1 sign bit, 5 exponent bits and 10 mantissa bits and rebuilds them at the
// float's positions, with 8 exponent and 23 mantissa bits, so the mantissa moves up by 13.
float half_to_float(std::uint16_t h) {
    std::uint32_t const sign = static_cast<std::uint32_t>(h & 0x8000u) << 16;
    std::uint32_t exponent = (h >> 10) & 0x1Fu;
    std::uint32_t mantissa = h & 0x3FFu;
    std::uint32_t bits;
    if (exponent == 0x1Fu) {
        bits = sign | 0x7F800000u | (mantissa << 13);  // infinity, or NaN with its payload
    } else if (exponent != 0) {
        // 112 is the difference of the two exponent biases, 127 - 15. For 0x3C00 the exponent 15
        // becomes 127 and the bits 0x3F800000, which is 1.0.
        bits = sign | ((exponent + 112u) << 23) | (mantissa << 13);
    } else if (mantissa == 0) {
        // A zero keeps its sign, so 0x8000 gives -0.0.
        bits = sign;
    } else {
        // Subnormal: normalise the mantissa; every half subnormal is a normal float.
        exponent = 113;
        // Ends because the mantissa is not zero here: it shifts until its top bit reaches the
        // implicit-one position, which the mask below then drops. For h = 0x0001 it shifts 10
        // times, the exponent falls from 113 to 103, and the result is 2^(103 - 127) = 2^-24.
        while ((mantissa & 0x400u) == 0) {
            mantissa <<= 1;
            --exponent;
        }
        bits = sign | (exponent << 23) | ((mantissa & 0x3FFu) << 13);
    }
    float f;
    // Copying the bytes reinterprets the bits without breaking the aliasing rules, as a pointer
    // cast would.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

namespace {

// All 65536 conversions, built once.
std::array<float, 65536> const& half_table() {
    // Built on the first call; the language makes this initialisation run once even when several
    // threads arrive together. The table takes 256 KiB for the rest of the program.
    static std::array<float, 65536> const table = [] {
        std::array<float, 65536> t{};
        // The counter is wider than 16 bits because a 16-bit one would wrap to 0 before reaching
        // 65536 and the loop would not end.
        for (std::uint32_t h = 0; h < 65536; ++h)
            t[h] = half_to_float(static_cast<std::uint16_t>(h));
        return t;
    }();
    return table;
}

// Little-endian 32-bit value of the next 4 bytes; bytes past the end read as 0.
std::int32_t read_i32(FILE* file) {
    unsigned char b[4] = {0, 0, 0, 0};
    if (std::fread(b, 1, 4, file) != 4) {
        // the end of the file: the caller tests it
    }
    // The bytes are widened to unsigned before shifting, so a top byte of 0x80 or more does not
    // shift into the sign of an int.
    std::uint32_t const u = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                            static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    std::int32_t v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

// Reads up to count half values; returns how many arrived.
std::size_t read_values(FILE* file, std::vector<std::uint16_t>& scratch, std::size_t count) {
    scratch.assign(count, 0);
    // A count of 0 skips the read, since the data pointer of an empty vector may be null.
    std::size_t const got = count ? std::fread(scratch.data(), 2, count, file) : 0;
    // The file is little-endian; so is every machine this program runs on.
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
    return got;
}

// Compares in 64 bits, so a negative count from the file can never match a field's size. On a
// mismatch it writes the first of the two error lines and the calling reader adds the shapes; the
// vector flag changes only the wording.
bool wrong_count(char const* reader, bool vector, std::string const& name, long long field_size, std::int32_t count) {
    if (static_cast<long long>(count) == field_size)
        return false;
    stream_printf(stderr,
                  vector ? "%s: vector '%s' has wrong size in model file\n"
                         : "%s: tensor '%s' has wrong size in model file\n",
                  reader, name.c_str());
    return true;
}

// The record's values as floats in file order (row-major), the missing ones
// of a read cut short left out; calls place(values, arrived) and returns the
// reader's byte count.
template <typename Place>
std::size_t read_into(FILE* file, long long size, bool* whole, Place place) {
    std::vector<std::uint16_t> scratch;
    // The amount read comes from the field's size, which the callers have already found equal to
    // the record's count, so the file's numbers do not set the size of this allocation.
    std::size_t const got = read_values(file, scratch, static_cast<std::size_t>(size));
    std::vector<float> values(got);
    auto const& table = half_table();
    for (std::size_t v = 0; v < got; ++v)
        values[v] = table[scratch[v]];
    place(values.data(), static_cast<long>(got));
    if (whole)
        *whole = got == static_cast<std::size_t>(size);
    // The full size is returned even when fewer values arrived, so a short read does not look like
    // the 0 of a refusal; the whole flag is what tells the two apart.
    return 2 * static_cast<std::size_t>(size);
}

}  // namespace

// Reads in file order: both lengths, the dimensions, then the name. Each length is checked before
// it is used for indexing or allocation, so the checks cannot move below the steps they guard.
record_status read_record_header(FILE* file, long long file_size, char const* function, weight_record& record) {
    // Resets a reused record, so dimensions beyond n are 1 again in the readers' shape messages.
    record = weight_record();
    std::int32_t const n = read_i32(file);
    std::int32_t const m = read_i32(file);
    // The end-of-file flag is set only by a read that runs past the end. A file that stops exactly
    // after its last value therefore gets here once more and ends normally.
    if (std::feof(file))
        return record_status::end;
    // This must come before the loop below, because dims has four slots. An n of 0 or less runs no
    // loop and leaves the product at 1.
    if (n > 4) {
        // The dimensions come before the name, so the name cannot be found.
        char what[64];
        std::snprintf(what, sizeof what, "(a record of %d dimensions)", n);
        stream_printf(stderr, "%s: failed to load %s\n", function, what);
        return record_status::refused;
    }
    __int128 count = 1;  // four factors of 32 bits fit
    for (std::int32_t i = 0; i < n; ++i) {
        record.dims[i] = read_i32(file);
        count *= record.dims[i];
    }
    // Tested before the casts to size_t below, where a negative length would turn into a huge one.
    if (m < 0)
        throw std::length_error("cannot create std::vector larger than max_size()");
    if (std::feof(file))
        return record_status::end;
    long long const position = std::ftell(file);
    // The name has to fit in what is left of the file: with 100 bytes and the position at 24, a
    // length of 80 is refused because only 76 remain. When file_size is -1 the remainder is
    // negative and even an empty name is refused.
    if (position < 0 || m > file_size - position) {
        char what[64];
        std::snprintf(what, sizeof what, "(a name of %d bytes)", m);
        stream_printf(stderr, "%s: failed to load %s\n", function, what);
        return record_status::refused;
    }
    record.name.assign(static_cast<std::size_t>(m), '\0');
    if (m > 0 && std::fread(record.name.data(), 1, static_cast<std::size_t>(m), file) != static_cast<std::size_t>(m))
        return record_status::end;
    if (std::feof(file))
        return record_status::end;
    // Held back until the name is read so that the message can show it. Dimensions of 65536 x
    // 65536 give 2^32, past the 32-bit limit, and are refused here instead of wrapping to 0 in the
    // cast below.
    if (count > std::numeric_limits<std::int32_t>::max() || count < std::numeric_limits<std::int32_t>::min()) {
        stream_printf(stderr, "%s: failed to load %s\n", function, record.name.c_str());
        return record_status::refused;
    }
    record.count = static_cast<std::int32_t>(count);
    return record_status::ready;
}

// With one dimension, file order and memory order are the same, so the values are copied straight.
// As in the other readers, only the total count is compared; dims serves the error message alone.
std::size_t load_single_tensor1d(FILE* file, std::string const& name, Eigen::Tensor<float, 1>& field,
                                 std::int32_t const (&dims)[4], std::int32_t count, bool* whole) {
    char const* reader = "load_single_tensor1d";
    if (wrong_count(reader, false, name, field.size(), count)) {
        stream_printf(stderr, "%s: model file shape: [%d], expected shape: [%d]\n", reader, dims[0],
                      static_cast<int>(field.size()));
        return 0;
    }
    float* data = field.data();
    return read_into(file, field.size(), whole,
                     [data](float const* values, long got) { std::copy(values, values + got, data); });
}

std::size_t load_single_vector(FILE* file, std::string const& name, Eigen::VectorXf& field,
                               std::int32_t const (&dims)[4], std::int32_t count, bool* whole) {
    char const* reader = "load_single_vector";
    if (wrong_count(reader, true, name, field.size(), count)) {
        stream_printf(stderr, "%s: model file shape: [%d], expected shape: [%d]\n", reader, dims[0],
                      static_cast<int>(field.size()));
        return 0;
    }
    float* data = field.data();
    return read_into(file, field.size(), whole,
                     [data](float const* values, long got) { std::copy(values, values + got, data); });
}

// Turns the file's row-major order into Eigen's column-major storage. Since only counts are
// compared, a [2, 12, 1] record also loads into a (2, 3, 4) field.
std::size_t load_single_tensor3d(FILE* file, std::string const& name, Eigen::Tensor<float, 3>& field,
                                 std::int32_t const (&dims)[4], std::int32_t count, bool* whole) {
    char const* reader = "load_single_tensor3d";
    long const d0 = field.dimension(0), d1 = field.dimension(1), d2 = field.dimension(2);
    if (wrong_count(reader, false, name, field.size(), count)) {
        stream_printf(stderr, "%s: model file shape: [%d, %d, %d], expected shape: [%d, %d, %d]\n", reader,
                      dims[0], dims[1], dims[2], static_cast<int>(d0), static_cast<int>(d1), static_cast<int>(d2));
        return 0;
    }
    // The counts agree: the values go to the field's places in the field's row-major order.
    float* data = field.data();
    // The counter v follows the file while the index follows memory. In a (2, 3, 4) field, value 5
    // belongs to element (0, 1, 1) and lands at 0 + 2 * (1 + 3 * 1) = 8. Elements whose value did
    // not arrive are skipped and keep their old content.
    return read_into(file, field.size(), whole, [=](float const* values, long got) {
        long v = 0;
        for (long i = 0; i < d0; ++i)
            for (long j = 0; j < d1; ++j)
                for (long k = 0; k < d2; ++k, ++v)
                    if (v < got)
                        data[i + d0 * (j + d1 * k)] = values[v];
    });
}

std::size_t load_single_tensor4d(FILE* file, std::string const& name, Eigen::Tensor<float, 4>& field,
                                 std::int32_t const (&dims)[4], std::int32_t count, bool* whole) {
    char const* reader = "load_single_tensor4d";
    long const d0 = field.dimension(0), d1 = field.dimension(1), d2 = field.dimension(2), d3 = field.dimension(3);
    if (wrong_count(reader, false, name, field.size(), count)) {
        stream_printf(stderr,
                      "%s: model file shape: [%d, %d, %d, %d], expected shape: [%d, %d, %d, %d]\n", reader,
                      dims[0], dims[1], dims[2], dims[3], static_cast<int>(d0), static_cast<int>(d1),
                      static_cast<int>(d2), static_cast<int>(d3));
        return 0;
    }
    float* data = field.data();
    // The same reordering with one more level: in a (2, 2, 2, 3) field, value 5 belongs to element
    // (0, 0, 1, 2) and lands at 2 * (2 * (1 + 2 * 2)) = 20.
    return read_into(file, field.size(), whole, [=](float const* values, long got) {
        long v = 0;
        for (long i = 0; i < d0; ++i)
            for (long j = 0; j < d1; ++j)
                for (long k = 0; k < d2; ++k)
                    for (long l = 0; l < d3; ++l, ++v)
                        if (v < got)
                            data[i + d0 * (j + d1 * (k + d2 * l))] = values[v];
    });
}

std::size_t load_single_matrix(FILE* file, std::string const& name, Eigen::MatrixXf& field,
                               std::int32_t const (&dims)[4], std::int32_t count, bool* whole) {
    char const* reader = "load_single_matrix";
    long const rows = field.rows(), cols = field.cols();
    if (wrong_count(reader, false, name, field.size(), count)) {
        stream_printf(stderr, "%s: model file shape: [%d, %d], expected shape: [%d, %d]\n", reader, dims[0],
                      dims[1], static_cast<int>(rows), static_cast<int>(cols));
        return 0;
    }
    float* data = field.data();
    // Rows are walked in file order and stored by column: in a 2 x 3 matrix, value 2 is element
    // (0, 2) and lands at 0 + 2 * 2 = 4.
    return read_into(file, field.size(), whole, [=](float const* values, long got) {
        long v = 0;
        for (long r = 0; r < rows; ++r)
            for (long c = 0; c < cols; ++c, ++v)
                if (v < got)
                    data[r + rows * c] = values[v];
    });
}

// The casts from void* hold because each weight_field constructor sets the kind and the pointer
// together; changing one without the other would write through the wrong type.
std::size_t load_weight_field(FILE* file, weight_record const& record, weight_field const& target, bool* whole) {
    switch (target.type) {
        case weight_field::kind::tensor1d:
            return load_single_tensor1d(file, record.name, *static_cast<Eigen::Tensor<float, 1>*>(target.field),
                                        record.dims, record.count, whole);
        case weight_field::kind::tensor3d:
            return load_single_tensor3d(file, record.name, *static_cast<Eigen::Tensor<float, 3>*>(target.field),
                                        record.dims, record.count, whole);
        case weight_field::kind::tensor4d:
            return load_single_tensor4d(file, record.name, *static_cast<Eigen::Tensor<float, 4>*>(target.field),
                                        record.dims, record.count, whole);
        case weight_field::kind::vector:
            return load_single_vector(file, record.name, *static_cast<Eigen::VectorXf*>(target.field), record.dims,
                                      record.count, whole);
        case weight_field::kind::matrix:
            return load_single_matrix(file, record.name, *static_cast<Eigen::MatrixXf*>(target.field), record.dims,
                                      record.count, whole);
    }
    return 0;
}

long long wall_clock_us() {
    auto const ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return static_cast<long long>(ns / 1000);
}

float seconds_between(long long start_us, long long end_us) {
    // Subtracts as integers first: times since the epoch in microseconds are far beyond a float's
    // 24 significant bits, while the difference is small. 2500000 microseconds give 2.5.
    return static_cast<float>(end_us - start_us) / 1000000.0f;
}

}  // namespace demucs

namespace demucs {

// The slot is the vector's size before the push, which is the new field's index. If a name is
// added twice, emplace keeps the first slot, so find never returns the second. Only the pointer is
// stored, so the field must outlive this object.
void weight_names::add(std::string name, weight_field field) {
    int const slot = static_cast<int>(fields_.size());
    fields_.push_back(field);
    slots_.emplace(std::move(name), slot);
}

int weight_names::find(std::string const& name) const {
    auto const it = slots_.find(name);
    return it == slots_.end() ? -1 : it->second;
}

// When opening fails, file stays null and size stays -1, so the caller has to test file before
// reading. If the length cannot be found, size remains negative and read_record_header refuses the
// first complete header.
weights_file::weights_file(std::string const& path) : file(orvl::openRegularStream(path.c_str())) {
    if (!file)
        return;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    // Back to the start for read_magic; this also clears the stream's error and end-of-file flags.
    std::rewind(file);
}

weights_file::~weights_file() {
    if (file)
        std::fclose(file);
}

// Needs an open file, and moves it to the first record, where read_weight_records expects it. On a
// short read magic is still set, with the missing bytes as 0.
bool weights_file::read_magic(std::uint32_t& magic) {
    unsigned char b[4] = {0, 0, 0, 0};
    std::size_t const got = std::fread(b, 1, 4, file);
    magic = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
            static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    return got == 4;
}

// Loads straight into the fields as it goes, so a refusal part way leaves the earlier records'
// values in place. A last record cut short by the end of the file still leads to true, because the
// next header read meets the end; filled is what reveals it.
bool read_weight_records(weights_file& file, char const* function, weight_names const& names, long long start_us,
                         std::vector<char>* filled) {
    std::uint32_t count = 0;
    std::uint64_t total = 0;
    for (;;) {
        weight_record record;
        record_status const status = read_record_header(file.file, file.size, function, record);
        if (status == record_status::refused)
            return false;
        if (status == record_status::end) {
            long long const end = wall_clock_us();
            // The total counts the bytes of values, not headers or names: 2097152 bytes print as
            // 2.00 MB.
            stream_printf(stdout, "Loaded model (%u tensors, %6.2f MB) in %f s\n", count,
                          static_cast<double>(total) / 1024.0 / 1024.0,
                          static_cast<double>(seconds_between(start_us, end)));
            return true;
        }
        int const slot = names.find(record.name);
        bool whole = false;
        // An unknown name never reaches a reader and gives 0 as well, so both failures share the
        // branch below.
        std::size_t const bytes = slot < 0 ? 0 : load_weight_field(file.file, record, names.field(slot), &whole);
        if (bytes == 0) {
            stream_printf(stderr, "%s: failed to load %s\n", function, record.name.c_str());
            return false;
        }
        // Written for each record, so a repeated name leaves the state of its last one. Slots no
        // record named keep the value the caller gave them.
        if (filled)
            (*filled)[static_cast<std::size_t>(slot)] = whole ? 1 : 0;
        count += 1;
        total += bytes;
    }
}

void say(char const* text) { std::cout << text << std::endl; }

}  // namespace demucs
