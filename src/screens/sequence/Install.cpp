#include "screens/sequence/Install.h"

#include "screens/sequence/SequenceScreens.h"

namespace orvl {

void installSequenceScreens(ScreenRegistry& registry) { addSequenceWindows(registry); }

}  // namespace orvl
