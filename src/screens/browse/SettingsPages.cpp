// The setting pages under the SETTINGS menu and the About page.

#include <algorithm>
#include <cstdio>
#include <memory>

#include "screens/ScreenHost.h"
#include "screens/ThemeListScreen.h"
#include "screens/browse/SettingsMenu.h"
#include "sequencer/TimeBase.h"
#include "settings/SettingsFiles.h"
#include "settings/Storage.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/NameField.h"
#include "ui/Page.h"
#include "ui/SettingsList.h"
#include "ui/Theme.h"
#include "ui/ThemeFiles.h"

namespace orvl {

namespace {

char const* onOff(bool on) { return on ? "On" : "Off"; }

// Modes run 0 Pickup, 1 Scaled, 2 Instant; any other value reads as Pickup.
char const* takeoverText(int mode) { return mode == 1 ? "Scaled" : mode == 2 ? "Instant" : "Pickup"; }

// Gives a reference, so the encoder changes the App's own value in place. The row order must match
// the Q-LINKS rows built in rows().
int& takeoverMode(storage::KnobTakeover& modes, int row) {
    return row == 0 ? modes.parameter : row == 1 ? modes.knobfx : modes.fader;
}

// Meant for rows 0 and 1 of the file browser page; any row but 0 counts as Samples, so callers
// check the row first.
storage::HomeKind homeKindOf(int row) { return row == 0 ? storage::HomeKind::Projects : storage::HomeKind::Samples; }

}  // namespace

// Stops at both ends instead of wrapping: 10 turned right stays 10 and 1 turned left stays 1. A
// value outside the steps, say 7, is treated like 1, so it becomes 2 or 1.
int nextAutoSaveMinutes(int minutes, bool right) {
    switch (minutes) {
        case 2: return right ? 5 : 1;
        case 5: return right ? 10 : 2;
        case 10: return right ? 10 : 5;
        default: return right ? 2 : 1;
    }
}

// Must equal the number of rows() without the heading, because shiftEncoder clamps the cursor with
// it. The default covers the four pages of three rows, and also About, which draws no rows.
int SettingsGroupScreenA::rowCount() const {
    switch (group) {
        case kTextEntry: return 1;
        case kUsb: return 2;
        case kFileBrowser: return 4;
        default: return 3;
    }
}

// Builds the list anew for each draw, so a value changed elsewhere shows without any notice to
// this screen. Without calls, each App value falls back to a default, while the swing, home,
// browser, pixel, theme and text input rows still show real settings. About gives an empty list.
std::vector<SettingRow> SettingsGroupScreenA::rows() const {
    SettingsCalls* const c = calls;
    std::vector<SettingRow> r;
    switch (group) {
        case kPlayback:
            r.push_back({"PLAYBACK", ""});
            r.push_back({"Track Mute", (c ? c->muteType() : TrackMuteType{0}) == kMuteEvents ? "Events" : "Audio"});
            r.push_back({"Input Thru", onOff(c && c->inputThru())});
            r.push_back({"Swing Algorithm", swingAlgorithmSetting().load() == 1 ? "MPC2000" : "MPC3000"});
            break;
        case kQLinks: {
            storage::KnobTakeover const m = c ? c->takeover() : storage::KnobTakeover{};
            r.push_back({"Q-LINKS", ""});
            r.push_back({"Parameter Takeover", takeoverText(m.parameter)});
            r.push_back({"Knob FX Takeover", takeoverText(m.knobfx)});
            r.push_back({"Fader Takeover", takeoverText(m.fader)});
            break;
        }
        case kFileBrowser: {
            storage::BrowserSettings const& b = host.browserSettings();
            r.push_back({"FILE BROWSER", ""});
            r.push_back({"Project Home", homeText(storage::loadHome(storage::HomeKind::Projects))});
            r.push_back({"Sample Home", homeText(storage::loadHome(storage::HomeKind::Samples))});
            r.push_back({"Auto Preview", onOff(b.autoPreview)});
            r.push_back({"Preview Volume", std::to_string(b.previewVolume) + "%"});
            break;
        }
        case kProject: {
            storage::AutoSave const a = c ? c->autoSave() : storage::AutoSave{};
            r.push_back({"PROJECT", ""});
            r.push_back({"Auto Save", onOff(a.on)});
            r.push_back({"Auto Save Every", std::to_string(a.minutes) + (a.minutes == 1 ? " minute" : " minutes")});
            r.push_back({"Mixdown Tails", onOff(c ? c->mixdownTails() : true)});
            break;
        }
        case kCustomization: {
            int const source = c ? c->padColors().source : storage::PadColorSettings{}.source;
            r.push_back({"CUSTOMIZATION", ""});
            r.push_back({"Pad Colors", source == 0 ? "Theme" : source == 1 ? "Default" : "Program"});
            r.push_back({"Pixel Mode", onOff(activePixelFont() == 1)});
            r.push_back({"Theme", themes::inUse()});
            break;
        }
        case kUsb: {
            storage::UsbRemote const u = c ? c->usbRemote() : storage::UsbRemote{};
            r.push_back({"USB", ""});
            r.push_back({"Remote Control", onOff(u.remote)});
            r.push_back({"Screen Stream", onOff(u.stream)});
            break;
        }
        case kTextEntry:
            r.push_back({"TEXT ENTRY", ""});
            r.push_back({"Text Input", textInputMode() == 1 ? "T9" : "JJ Overlay"});
            break;
        default:
            break;
    }
    return r;
}

// Moves the cursor between rows, stopping at the first and last. encoder also comes here for rows
// that have no value to turn.
void SettingsGroupScreenA::shiftEncoder(int delta) { row = std::clamp(row + delta, 0, rowCount() - 1); }

// Changes the value of the current row. Two-way settings follow the direction, right for the
// second choice or On and left for the other, so turning further the same way changes nothing.
// Lists of three move one position per call however large delta is; the preview volume alone takes
// the whole delta.
void SettingsGroupScreenA::encoder(int delta) {
    if (delta == 0)
        return;
    bool const right = delta > 0;
    int const step = right ? 1 : -1;
    SettingsCalls* const c = calls;
    switch (group) {
        case kPlayback:
            if (row == 0) {
                if (c)
                    c->setMuteType(right ? kMuteEvents : TrackMuteType{0});
            } else if (row == 1) {
                if (c)
                    c->setInputThru(right);
            } else {
                int const algorithm = right ? 1 : 0;
                // The running value is set first, then the file, so the change is effective
                // whether or not the write succeeds.
                swingAlgorithmSetting().store(algorithm);
                storage::writeSettings(storage::swingAlgorithmPath(), storage::swingAlgorithmText(algorithm));
            }
            return;
        case kQLinks:
            if (c) {
                {
                    // The hold covers just the change of the shared modes; its scope closes before
                    // the file is written, so the lock is not kept during the write.
                    ScreenHost::UiHold edit(host);
                    int& mode = takeoverMode(c->takeover(), row);
                    mode = std::clamp(mode + step, 0, 2);
                }
                storage::writeSettings(storage::takeoverPath(), storage::knobTakeoverText(c->takeover()));
            }
            return;
        case kFileBrowser: {
            storage::BrowserSettings& b = host.browserSettings();
            if (row == 2) {
                b.autoPreview = right;
                host.saveBrowserSettings(true);
            } else if (row == 3) {
                b.previewVolume = std::clamp(b.previewVolume + delta, 0, 100);
                // The gain is the square of the level, which makes low settings finer: 50% gives
                // 0.25 and 10% gives 0.01.
                float const level = static_cast<float>(b.previewVolume) / 100.0f;
                host.setPreviewGain(level * level);
                host.saveBrowserSettings(false);  // written 600 ms after the last turn
            } else {
                // The two home rows open a folder picker on push and have nothing to turn, so a
                // plain turn moves the cursor.
                shiftEncoder(delta);
            }
            return;
        }
        case kProject: {
            if (!c)
                return;
            // setAutoSave takes the switch and the minutes together, so the one not being changed
            // is passed back from this copy.
            storage::AutoSave const a = c->autoSave();
            if (row == 0)
                c->setAutoSave(right, a.minutes);
            else if (row == 1)
                c->setAutoSave(a.on, nextAutoSaveMinutes(a.minutes, right));
            else
                c->setMixdownTails(right);
            return;
        }
        case kCustomization:
            if (row == 0) {
                if (c) {
                    c->padColors().source = std::clamp(c->padColors().source + step, 0, 2);
                    c->savePadColors();
                }
            } else if (row == 1) {
                // The sizes always; the typeface cache only when the mode changes.
                fonts::applyPixelMode(right);
                storage::writeSettings(storage::pixelFontPath(), storage::pixelFontText(right));
            } else {
                // The Theme row opens a list on push, so turning moves the cursor here too.
                shiftEncoder(delta);
            }
            return;
        case kUsb:
            // The conditional below picks one of two fields by reference and assigns to it; the
            // file then gets both switches, not just the changed one.
            if (c) {
                (row == 0 ? c->usbRemote().remote : c->usbRemote().stream) = right;
                storage::writeSettings(storage::usbRemotePath(), storage::usbRemoteText(c->usbRemote()));
            }
            return;
        case kTextEntry:
            // The mode in use changes even without calls; the App's stored copy follows and is
            // saved only when there is one.
            textInputMode() = right ? 1 : 0;
            if (c) {
                c->textInput().mode = textInputMode();
                c->saveTextInput();
            }
            return;
        default:
            shiftEncoder(delta);
            return;
    }
}

// Opens a further screen for the rows that have one: the folder picker for the two homes and the
// theme list. Editing is switched off first, since the push that opens a screen would otherwise
// leave the row in editing.
void SettingsGroupScreenA::push() {
    if (group == kAbout) {
        host.setEditing(false);
        return;
    }
    if (group == kFileBrowser && (row == 0 || row == 1)) {
        host.setEditing(false);
        ScreenHost::UiHold edit(host);
        // The picker learns which home it is choosing from the value, the HomeKind as a number.
        host.open(ScreenId::folderPick, {.value = static_cast<int>(homeKindOf(row))});
        return;
    }
    if (group == kCustomization && row == 2) {
        host.setEditing(false);
        auto list = std::make_unique<ThemeListScreenA>(host);
        list->refresh();
        std::string const inUse = themes::inUse();
        // Puts the cursor on the theme in use; when no item has that name it stays on the first.
        list->cursor = 0;
        for (std::size_t i = 0; i < list->items.size(); ++i)
            if (list->items[i].name == inUse) {
                list->cursor = static_cast<int>(i);
                break;
            }
        host.pushScreen(std::move(list));
        host.setEditing(false);
    }
    // Any other row: the push only toggled between moving and editing.
}

// Each soft key ends editing, even one without a function on this page.
void SettingsGroupScreenA::softKey(int key, bool) {
    host.setEditing(false);
    if (key == 0) {
        host.popScreen();
        return;
    }
    if (key == 1 && group == kFileBrowser && (row == 0 || row == 1)) {
        storage::HomeKind const kind = homeKindOf(row);
        // Clearing means saving a default Home; the row shows the result at the next draw, as
        // rows() loads the homes again.
        storage::saveHome(kind, storage::Home{});
        host.notify(kind == storage::HomeKind::Projects ? "Project home cleared" : "Sample home cleared", "");
        return;
    }
    if (key == 2 && group == kAbout) {
        std::uint32_t const now = host.millis();
        // Two presses at most 400 ms apart open the games. A later press counts as the first of a
        // new pair. The unsigned difference stays right when the millisecond counter wraps: from
        // 0xFFFFFF9C to 100 is 200 ms.
        if (thirdKeyMs != 0 && now - thirdKeyMs <= 400) {
            thirdKeyMs = 0;
            host.open(ScreenId::gameMenu);
            host.setEditing(false);
        } else {
            thirdKeyMs = now;
        }
    }
}

void SettingsGroupScreenA::draw(juce::Graphics& g, int w, int h, bool, bool editing) {
    if (group == kAbout) {
        drawAbout(g, w, h, {SoftKey{"BACK"}, SoftKey{}, SoftKey{}});
        return;
    }
    // Rows that open a screen are never drawn as being edited, matching encoder, which moves the
    // cursor on them.
    bool const opensScreen = (group == kFileBrowser && row <= 1) || (group == kCustomization && row == 2);
    std::array<SoftKey, 3> const keys{SoftKey{"BACK"}, SoftKey{group == kFileBrowser && row <= 1 ? "CLEAR" : ""},
                                      SoftKey{}};
    settings_detail::drawList(g, w, h, keys, rows(), row + 1, editing && !opensScreen);
}

void SettingsGroupScreenA::drawAbout(juce::Graphics& g, int w, int h, std::array<SoftKey, 3> const& keys) {
    (void)h;
    Theme const& t = theme();
    g.fillAll(t.base);
    drawSoftKeyBand(g, w, keys);
    float const logoWidth = static_cast<float>(w - 48);
    drawLogo(g, 24.0f, 58.0f, logoWidth);
    // The text hangs below the logo and moves with its width: at w = 320 the logo is 272 wide, 272
    // * 120 / 1067 is about 30.6, and y0 is about 88.6.
    float const y0 = 58.0f + logoWidth * 120.0f / 1067.0f;
    g.setColour(t.text);
    g.setFont(kitFont(kFontValue));
    g.drawText(juce::String("Version ") + kVersionText, juce::Rectangle<float>(0.0f, y0 + 10.0f, static_cast<float>(w), 26.0f),
               juce::Justification::centred, false);
    g.setColour(t.textDim);
    g.setFont(kitFont(kFontLabel));
    // Without calls the stamp is empty and the line reads just "Build".
    g.drawText(juce::String("Build ") + juce::String(calls ? calls->buildStamp() : std::string()),
               juce::Rectangle<float>(0.0f, y0 + 36.0f, static_cast<float>(w), 20.0f), juce::Justification::centred,
               false);
}

}  // namespace orvl
