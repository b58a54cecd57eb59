// What the front panel and the frame call in parts that are built elsewhere
// (sampling). Each does the least that is true until its part lands and
// replaces it.

#include "app/App.h"

namespace orvl {

// The sample recorder comes with sampling: nothing records.
bool App::sampleRecording() const { return false; }
void App::endSampleCapture() {}

}  // namespace orvl
