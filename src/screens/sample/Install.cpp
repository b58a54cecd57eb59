/*
 * Fills the screen registry with the open actions and base-screen factories of the sample screens,
 * handing each the interfaces it needs out of SampleFamilyCalls. The base-screen factories copy
 * the whole struct and the open actions copy single pointers, so the objects behind those pointers
 * must live as long as the registry can still call the entries. A null record or flex pointer
 * leaves that screen without its open action here; the other entries are made regardless.
 */
#include "screens/sample/Install.h"

#include "screens/ScreenHost.h"
#include "screens/sample/ConvertScreen.h"
#include "screens/sample/FlexBeatScreen.h"
#include "screens/sample/LoadSampleScreen.h"
#include "screens/ScreenRegistry.h"
#include "screens/sample/ProcessScreen.h"
#include "screens/sample/ResampleOpen.h"
#include "screens/sample/SampleEditOpen.h"
#include "screens/sample/SampleListScreen.h"
#include "screens/sample/SampleRecordScreen.h"
#include "screens/sample/SampleScreen.h"

namespace orvl {

std::unique_ptr<SampleScreenA> makeSampleScreen(ScreenHost& host, SampleFamilyCalls const& calls) {
    return std::make_unique<SampleScreenA>(host, calls.edit);
}

std::unique_ptr<SampleRecordScreenA> makeSampleRecordScreen(ScreenHost& host, SampleFamilyCalls const& calls) {
    return std::make_unique<SampleRecordScreenA>(host, calls.record, calls.edit, calls.keep);
}

void installSampleScreens(ScreenRegistry& registry, SampleFamilyCalls const& calls) {
    addLoadSample(registry);
    addSampleList(registry);
    addConvert(registry);
    addProcess(registry, calls.stems);
    addResampleScreens(registry, calls.resample);
    // The sample editor on the sample it has, in trim (value 0) or chop (1) mode when `flag` sets the mode.
    registry.set(ScreenId::sampleEdit, [](ScreenHost& host, OpenArgs const& args) {
        openSampleEdit(host, 0, args.value, args.flag);
    });
    registry.setUndoName(ScreenId::convert, "Edit Sample");
    registry.setUndoName(ScreenId::process, "Process Sample");
    // The record screen (the keep screen is pushed over it), and the sample editor, made last.
    registry.setBase(ScreenId::sampleRecord, [calls](ScreenHost& host) { return makeSampleRecordScreen(host, calls); });
    registry.setBase(
        ScreenId::sampleEdit,
        [calls](ScreenHost& host) {
            std::unique_ptr<SampleScreenA> screen = makeSampleScreen(host, calls);
            // With no clock given, the screen's nav keeps the one it was built with.
            if (calls.clock)
                screen->nav.clock = calls.clock;
            return screen;
        },
        {.group = ModeGroup::sample, .undoName = "Edit Sample", .late = true});
    if (SampleRecordCalls* const record = calls.record)
        registry.set(ScreenId::sampleRecord,
                     [record](ScreenHost& host, OpenArgs const&) { openSampleRecord(host, host, *record); });
    if (FlexBeatHost* const flex = calls.flex)
        registry.set(ScreenId::flexBeat, [flex](ScreenHost& host, OpenArgs const&) {
            ScreenHost::UiHold hold(host);
            // The bank is loaded on each open, even with the Flex Beat screen already on top. In
            // that case only the push is skipped, so opening it twice does not stack a second
            // copy.
            flex->loadBank();
            IScreen* const top = host.topScreen();
            if (!top || top->id() != ScreenId::flexBeat)
                host.pushScreen(std::make_unique<FlexBeatScreenA>(host, *flex));
        });
}

}  // namespace orvl
