// The card's start-up files as FIFOs: the uploads that read them answer as for
// a file that is missing or can't be read, without waiting on a writer, and the
// server goes on answering.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "FifoWatch.h"
#include "FileRig.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

TEST(RemoteFifo, AStartUpFileThatIsAFifoReadsAsMissing) {
    std::string const list = R"({"scripts":[{"path":"start.sh"}]})";
    struct Case {
        char const* fifo;  // in the program folder
        char const* target;
        std::string body;
        int status;
        std::string answer;
    } const cases[] = {
        // The list names the upload's protected files: none but itself.
        {"autorun.json", "/card-file?path=Orvelin/notes.txt", "hi", 200, "installed Orvelin/notes.txt (2 bytes)\n"},
        // A listed script the list's test cannot read.
        {"start.sh", "/card-file?path=Orvelin/autorun.json", list, 400,
         "not installed: start.sh can't be read as a start-up script (a file of at most 1 MiB)\n"},
        // A confirmation that cannot be read confirms nothing: the backup stays.
        {"orvelin.ok", "/binary", arm64(), 200,
         "installed 1024 bytes (orvelin.bak kept (the replaced one never ran to the end of its start)); POST /reload "
         "to run it\n"},
    };
    for (Case const& c : cases) {
        FileRig f;
        fs::path const dir = f.card() / "Orvelin";
        FileRig::write(dir / "orvelin", std::string(1024, 'o'));
        FileRig::write(dir / "orvelin.bak", std::string(1024, 'b'));
        std::string const fifo = (dir / c.fifo).string();
        ASSERT_TRUE(makeFifo(fifo)) << c.fifo;
        std::string reply;
        int const readers = readersWhile(fifo, [&] {
            reply = f.rig.request(std::string("PUT ") + c.target + " HTTP/1.0\r\nContent-Length: " +
                                  std::to_string(c.body.size()) + "\r\n\r\n" + c.body);
        });
        EXPECT_EQ(readers, 0) << c.fifo;
        EXPECT_EQ(statusOf(reply), c.status) << c.fifo << "\n" << reply;
        EXPECT_EQ(bodyOf(reply), c.answer) << c.fifo;
        struct stat st {};
        EXPECT_TRUE(::lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << c.fifo << " was replaced";
        EXPECT_EQ(FileRig::read(dir / "orvelin.bak"), std::string(1024, 'b')) << c.fifo;
        EXPECT_EQ(statusOf(f.rig.get("/ls?root=card&path=Orvelin")), 200) << c.fifo;
    }
}

}  // namespace
}  // namespace orvl::test
