/*
 * Fills the registry by running the family installers in a fixed order. The program and perform
 * families are skipped when their host pointer is null.
 */
#include "screens/all/InstallAll.h"

#include "screens/browse/Install.h"
#include "screens/mixer/Install.h"
#include "screens/perform/Install.h"
#include "screens/program/Install.h"
#include "screens/program/SamplePick.h"
#include "screens/sample/Install.h"
#include "screens/sequence/Install.h"

namespace orvl {

void installAllScreens(ScreenRegistry& registry, ScreenFamilies const& families) {
    installSequenceScreens(registry);
    installBrowseScreens(registry, families.browse);
    // The conditional yields a temporary, a copy or a default-built set, that lasts only until
    // this call ends.
    installSampleScreens(registry, families.sample ? *families.sample : SampleFamilyCalls{});
    installMixerScreens(registry);
    if (families.program != nullptr)
        installProgramScreens(registry, *families.program);
    addSamplePick(registry, families.samplePick);
    if (families.perform != nullptr)
        installPerformScreens(registry, *families.perform);
}

}  // namespace orvl
