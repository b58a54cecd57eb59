#include "screens/perform/Install.h"

#include "screens/perform/PerformScreens.h"

namespace orvl {

void installPerformScreens(ScreenRegistry& registry, PerformHost& perform) { addPerformScreens(registry, perform); }

}  // namespace orvl
