#pragma once
// The settings the App reads at start, with the times their deferred writes
// are due, and the remote screen's touch.

#include <cstdint>

#include "remote/RemoteTouch.h"
#include "settings/PlaySettings.h"
#include "settings/SettingsFiles.h"

namespace orvl {

struct StartSettings {
    MidiConfig midiConfig;
    MetroSettings metroSettings;
    bool metroPending = false;
    std::uint32_t metroSaveDueMs = 0;
    std::uint32_t browserSaveDueMs = 0;
    std::uint32_t flexSaveDueMs = 0;
    TrackMuteType muteType = 0;
    bool pixelFont = false;
    storage::BrowserSettings browser;
    bool mixdownTails = true;
    int audioCores = 3;
    int audioWorkers = 2;
    bool inputThru = false;
    storage::KnobTakeover takeoverModes;
    storage::UsbRemote usbRemote;
    TouchState remoteTouch;  // a touch on the remote screen picture, from down to up
    storage::PadColorSettings padColors;
    storage::AutoSave autoSave;
    std::uint32_t autoSaveDueMs = 0;
    storage::TextInput textInput;
    storage::SampleEdit sampleEdit;
    storage::SampleRecord sampleRecord;
};

}  // namespace orvl
