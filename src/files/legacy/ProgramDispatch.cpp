/*
 * Picks the reader or writer for a single program file. Reading sniffs the format from the
 * extension and, for .pgm, the leading bytes, then goes to the .xpm reader or loads the whole
 * classic file into memory for the layouts' reader. Writing goes by the format the caller names,
 * with a check of the card before and after. Failures come back as text in the result record.
 */
#include "files/legacy/ProgramDispatch.h"

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "files/StorageRoots.h"
#include "files/legacy/ClassicFormat.h"
#include "files/legacy/ClassicRead.h"
#include "files/legacy/ClassicSamples.h"
#include "files/legacy/ClassicWrite.h"
#include "files/legacy/XpmRead.h"
#include "files/legacy/XpmWrite.h"
#include "platform/RegularFile.h"

namespace orvl {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kSniffBytes = kMpc3000Bytes;  // enough to tell every classic layout

ProgramFile failed(char const* why) {
    ProgramFile r;
    r.error = why;
    return r;
}

}  // namespace

ProgramFormat sniffProgramFile(std::string const& path) {
    std::string const ext = toLower(fs::path(path).extension().string());
    if (ext == ".xpm")
        return ProgramFormat::Xpm;
    if (ext != ".pgm")
        return ProgramFormat::None;
    std::FILE* f = openRegularStream(path.c_str());
    if (!f)
        return ProgramFormat::None;
    std::vector<std::uint8_t> head(kSniffBytes);
    // Cut to the bytes actually read, so a short file is not judged by the zeros the buffer was
    // filled with.
    head.resize(std::fread(head.data(), 1, head.size(), f));
    std::fclose(f);
    ProgramFormat format = ProgramFormat::None;
    isClassicPgm(head, format);
    return format;
}

// The classic formats share one reader, which is given the bytes and not the format sniffed here.
ProgramFile readProgramFile(std::string const& path, std::atomic<float>* progress) {
    switch (sniffProgramFile(path)) {
    case ProgramFormat::Xpm: return readXpmProgram(path, progress);
    case ProgramFormat::Mpc2000xl:
    case ProgramFormat::Mpc3000:
    case ProgramFormat::Mpc1000: return readClassicPgm(path, progress);
    default: return failed("not a program file this MPC knows");
    }
}

ProgramFile readClassicPgm(std::string const& path, std::atomic<float>* progress) {
    std::FILE* f = openRegularStream(path.c_str());
    if (!f)
        return failed("the file could not be read");
    // A size of -1 stands for a failed seek or tell and is caught with the empty file by the `size
    // < 1` test below.
    off_t size = -1;
    if (fseeko(f, 0, SEEK_END) == 0)
        size = ftello(f);
    if (fseeko(f, 0, SEEK_SET) != 0)
        size = -1;
    // Checked before the buffer is allocated, so an oversized file costs no memory: 1048576 bytes
    // still pass, 1048577 do not.
    if (size > static_cast<off_t>(kClassicMaxFileBytes)) {
        std::fclose(f);
        return failed("the file is too large for a program");
    }
    if (size < 1) {
        std::fclose(f);
        return failed("the file could not be read");
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    bool const whole = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    std::fclose(f);
    if (!whole)
        return failed("the file could not be read");
    fs::path const file(path);
    return readClassicPgmBytes(bytes, file.parent_path().string(), file.stem().string(), progress);
}

ProgramSaveResult writeProgramFile(Project const& project, Program const& program, AudioPool const& pool,
                                   std::string const& path, ProgramFormat format) {
    ProgramSaveResult r;
    if (format == ProgramFormat::None) {
        r.error = "no format";
        return r;
    }
    // With the card away no writer runs; `r` keeps ok = false and gets its reason from the second
    // check.
    if (!storage::cardMissingFor(path))
        r = format == ProgramFormat::Xpm ? writeXpmProgram(project, program, pool, path)
                                         : writeClassicPgm(project, program, pool, path, format);
    // The card may go while the samples are written: its reason outranks the file's.
    if (!r.ok && storage::cardMissingFor(path))
        r.error = storage::kNoCardError;
    return r;
}

}  // namespace orvl
