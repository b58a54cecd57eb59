#include "screens/sample/Install.h"

#include "screens/sample/ConvertScreen.h"
#include "screens/sample/LoadSampleScreen.h"
#include "screens/ScreenRegistry.h"
#include "screens/sample/ProcessScreen.h"
#include "screens/sample/ResampleOpen.h"
#include "screens/sample/SampleEditOpen.h"
#include "screens/sample/SampleListScreen.h"

namespace orvl {

void installSampleScreens(ScreenRegistry& registry) {
    addLoadSample(registry);
    addSampleList(registry);
    addConvert(registry);
    addProcess(registry);
    addResampleScreens(registry);
    // The sample editor on the sample it has, in trim (value 0) or chop (1) mode when `flag` sets the mode.
    registry.set(ScreenId::sampleEdit, [](ScreenHost& host, OpenArgs const& args) {
        openSampleEdit(host, 0, args.value, args.flag);
    });
}

}  // namespace orvl
