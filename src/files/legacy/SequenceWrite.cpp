#include "files/legacy/SequenceWrite.h"

namespace orvl {

SeqSaveResult writeSequenceFile(Project const&, Sequence const&, std::string const&, SeqFormat) {
    // No writer for these formats yet: say so rather than leave a file that is not one.
    return {false, "this format cannot be written yet", 0};
}

}  // namespace orvl
