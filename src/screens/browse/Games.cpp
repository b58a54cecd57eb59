/*
 * Puts up the game menu and registers the openers for it and for the two games. A soft key in the
 * menu either pops the menu or asks the host to open a game by its id, which leads back through
 * the registry to the matching opener, and that pushes a new screen.
 */
#include "screens/browse/Games.h"

#include <memory>

#include "screens/ScreenHost.h"
#include "ui/Bands.h"
#include "ui/Fonts.h"
#include "ui/Page.h"
#include "ui/Theme.h"

namespace orvl {

void GameMenuScreenA::softKey(int key, bool shift) {
    if (shift)
        return;
    if (key == 0) {
        host.popScreen();
    } else if (key == 1) {
        host.open(ScreenId::breakout);
    } else if (key == 2) {
        host.open(ScreenId::simon);
    }
}

void GameMenuScreenA::draw(juce::Graphics& g, int w, int, bool, bool) {
    Theme const& t = theme();
    g.fillAll(t.base);
    drawSoftKeyBand(g, w, {SoftKey{"EXIT"}, SoftKey{"BREAKOUT"}, SoftKey{"SIMON"}});
    for (int j = 0; j < 16; ++j) {
        // Sixteen hues in a 4 x 4 block, 76 wide (four squares of 16, three gaps of 4) and
        // centred. Square 0 is bottom left at y 128, square 15 top right at y 68.
        g.setColour(juce::Colour::fromHSV(static_cast<float>(j) / 16.0f, 1.0f, 0.8f, 1.0f));
        g.fillRect((w - 76) / 2 + 20 * (j % 4), 68 + 20 * (3 - j / 4), 16, 16);
    }
    g.setColour(t.text);
    g.setFont(kitFont(kFontValue));
    g.drawText("Choose your game.", 0, 162, w, 30, juce::Justification::centred, false);
}

void addGameScreens(ScreenRegistry& registry, GameCalls* calls) {
    registry.set(ScreenId::gameMenu, [](ScreenHost& host, OpenArgs const&) {
        host.pushScreen(std::make_unique<GameMenuScreenA>(host));
        host.setEditing(false);
    });
    // The pointer is captured, so a non-null `calls` must outlive the registered openers.
    registry.set(ScreenId::breakout, [calls](ScreenHost& host, OpenArgs const&) {
        host.pushScreen(std::make_unique<BreakoutScreenA>(host, calls));
        host.setEditing(false);
    });
    registry.set(ScreenId::simon, [calls](ScreenHost& host, OpenArgs const&) {
        host.pushScreen(std::make_unique<SimonScreenA>(host, calls));
        host.setEditing(false);
    });
}

}  // namespace orvl
