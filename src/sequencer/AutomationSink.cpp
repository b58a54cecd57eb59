/*
 * Hands each track event to applyAutomation with the sink's own hooks and tells changedHook only
 * when the project really changed; sequence events pass on when they name one of three Flex
 * targets.
 */
#include "sequencer/AutomationSink.h"

namespace orvl {

void AutomationSink::automation(Track& track, AutoEvent const& event) {
    if (!project)
        return;
    bool const insert = !changedHook;
    if (applyAutomation(*project, track, event, insert, targets, &programHook, &fxHook, &midiHook, &qlinkHook) &&
        changedHook)
        changedHook(track, event);
}

void AutomationSink::seqAutomation(AutoEvent const& event, bool chase) {
    if (!sequenceHook)
        return;
    if (event.p == autotarget::kFlexPattern || event.p == autotarget::kFlexMix || event.p == autotarget::kFlexMode)
        sequenceHook(event, chase);
}

}  // namespace orvl
