#pragma once
// The sample family's entries in the screen registry, its two base screens,
// and what it asks of its host beyond ScreenHost.

#include <memory>

namespace orvl {

class Clock;
class FlexBeatHost;
class KeepSampleCalls;
class PreviewRenderCalls;
class ResampleRenderCalls;
class SampleEditCalls;
class SampleRecordCalls;
class SampleRecordScreenA;
class SampleScreenA;
class ScreenHost;
class ScreenRegistry;
class StemCalls;

// The interfaces the host implements for the family; a null one leaves its
// screens without it (they then play, record and remember nothing of the host).
struct SampleFamilyCalls {
    SampleEditCalls* edit = nullptr;
    SampleRecordCalls* record = nullptr;
    KeepSampleCalls* keep = nullptr;
    PreviewRenderCalls* preview = nullptr;
    ResampleRenderCalls* resample = nullptr;
    StemCalls* stems = nullptr;
    FlexBeatHost* flex = nullptr;  // null: no Flex Beat screen
    Clock const* clock = nullptr;  // the sample editor's turns; null: the steady clock
};

// The sample editor (ScreenId::sampleEdit) and the record screen
// (ScreenId::sampleRecord), made by the host among its base screens.
std::unique_ptr<SampleScreenA> makeSampleScreen(ScreenHost& host, SampleFamilyCalls const& calls);
std::unique_ptr<SampleRecordScreenA> makeSampleRecordScreen(ScreenHost& host, SampleFamilyCalls const& calls);

// The sample editor, the load-sample screen, the sample list, the convert and
// process screens, the resample wizard and its render, the record screen as the
// base screen (SAMPLE RECORD) and the Flex Beat screen.
void installSampleScreens(ScreenRegistry& registry, SampleFamilyCalls const& calls);

}  // namespace orvl
