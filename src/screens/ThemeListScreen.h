#pragma once
// The settings page that lists every theme (the user's own first, then the
// built-ins) and chooses, copies, deletes, renames, exports and imports them.

#include <string>
#include <utility>
#include <vector>

#include "screens/Screen.h"
#include "ui/ThemeFiles.h"

namespace orvl {

class ThemeListScreenA final : public IScreen {
public:
    explicit ThemeListScreenA(ScreenHost& owner) : host(owner) {}

    // (old name, new name) of the last rename, until the list's next tick.
    static std::pair<std::string, std::string>& renamed();

    ScreenId id() const override { return ScreenId::settings; }
    void encoder(int delta) override;
    void shiftEncoder(int delta) override { encoder(delta); }
    void push() override;
    void softKey(int key, bool shift) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;
    void tick() override;

    void refresh();
    void openActions();
    // The cursor on the last entry named so, byte for byte.
    void moveTo(std::string const& name);

    ScreenHost& host;
    std::vector<themes::Entry> items;
    std::string inUseName;
    int cursor = 0;
    int seenGeneration = -1;

private:
    void clampCursor();
    void copySelected();
    void askDelete();
};

}  // namespace orvl
