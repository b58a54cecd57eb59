/*
 * Stands in for the settings pages' backend, with plain members instead of stored settings. Values
 * returned by copy change through their setters, while the takeover, pad colour, USB and
 * text-input settings go out by reference and are edited in place, so their save calls have
 * nothing left to store and just log. Log lines pass through one private helper.
 */
#pragma once
// The settings pages' calls as a test gives them: the values live here, and
// each writer stores what it was given and says so in the host's log.

#include <string>

#include "../FakeScreenHost.h"
#include "screens/browse/SettingsMenu.h"

namespace orvl::test {

struct FakeSettingsCalls final : SettingsCalls {
    TrackMuteType mute = 0;
    bool thru = false;
    storage::KnobTakeover modes;
    storage::AutoSave save;
    bool tails = true;
    storage::PadColorSettings colours;
    storage::UsbRemote usb;
    storage::TextInput text;
    std::string stamp;
    // Not owned: the host must outlive the last writer call.
    FakeScreenHost* log = nullptr;  // null: the writers say nothing

    TrackMuteType muteType() override { return mute; }
    bool inputThru() override { return thru; }
    storage::KnobTakeover& takeover() override { return modes; }
    storage::AutoSave autoSave() override { return save; }
    bool mixdownTails() override { return tails; }
    storage::PadColorSettings& padColors() override { return colours; }
    storage::UsbRemote& usbRemote() override { return usb; }
    storage::TextInput& textInput() override { return text; }
    void setMuteType(TrackMuteType type) override {
        mute = type;
        say("mute " + std::to_string(type));
    }
    void setInputThru(bool on) override {
        thru = on;
        say(std::string("thru ") + (on ? "1" : "0"));
    }
    void setAutoSave(bool on, int minutes) override {
        save = {on, minutes};
        // A bool prints as 1 or 0, so setAutoSave(true, 5) logs "auto save 1 5".
        say("auto save " + std::to_string(on) + " " + std::to_string(minutes));
    }
    void setMixdownTails(bool on) override {
        tails = on;
        say("tails " + std::to_string(on));
    }
    // Logs the source alone; a test after the other colours reads them from the member.
    void savePadColors() override { say("pad colours " + std::to_string(colours.source)); }
    void saveTextInput() override { say("text input " + std::to_string(text.mode)); }
    void backToPreviousMode() override { say("back"); }
    std::string buildStamp() override { return stamp; }

private:
    void say(std::string line) {
        if (log)
            log->add(std::move(line));
    }
};

}  // namespace orvl::test
