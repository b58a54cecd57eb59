// The process screen's bass tone: analysis of the range, the looping
// preview, and the extraction into a new sample. Not wired yet: the keys do
// nothing, as they do for a range without a tone.

#include "screens/sample/ProcessScreen.h"

namespace orvl {

void ProcessScreenA::extractBassTone(ScreenHost&) {}

void ProcessScreenA::analyseBass() {}

void ProcessScreenA::toggleBassPreview() {}

void ProcessScreenA::restartBassPreview() {}

}  // namespace orvl
