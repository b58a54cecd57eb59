#pragma once
// Name entry: a fixed-width name typed with the encoder through a character
// set, or on the pads as a phone keypad where repeated presses of one pad
// cycle through its letters.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/NameField.h"
#include "screens/Screen.h"

namespace orvl {

enum class T9Set : int { letters = 0, digits = 1, symbols = 2 };

struct T9Key {
    enum Kind : int { none = 0, clear = 1, del = 2, chars = 3, space = 4, caseKey = 5, set = 6, next = 7 };
    Kind kind = none;
    std::string text;
};

T9Key t9Key(int pad, T9Set set);

class T9Typer {
public:
    static constexpr std::uint32_t kTapMs = 1000;

    explicit T9Typer(ProjectSaveNav& name) : name_(&name) {}

    void press(int pad, unsigned int nowMs);
    void shift();
    // Commits a pending letter: the cursor moves on.
    void commit();

    T9Set set = T9Set::letters;
    std::int32_t pending = -1;
    std::int32_t tapIndex = 0;
    std::uint32_t lastTime = 0;
    char saved = ' ';

private:
    void advance();
    bool capsForCase() const;

    ProjectSaveNav* name_;
};

struct NameSnapshot {
    std::string text;
    std::int32_t cursor = 0;
};

class RenameScreenA final : public IScreen {
public:
    static constexpr std::size_t kMaxUndo = 100;

    RenameScreenA(NavHost& nav, PanelHost& panel, std::string title, std::string text,
                  std::function<void(std::string const&)> onDone,
                  std::string const& charset, std::function<std::string(std::string const&)> check, int maxLength);
    RenameScreenA(RenameScreenA const&) = delete;
    RenameScreenA& operator=(RenameScreenA const&) = delete;

    ScreenId id() const override { return ScreenId::nameEntry; }
    std::string undoName() const override { return title; }
    bool ownsPads() const override { return padMode; }
    void encoder(int steps) override;
    void shiftEncoder(int steps) override { encoder(steps); }
    bool step(int steps) override;
    void flipNameCase() override;
    void eraseName(bool all) override;
    bool undoStep(bool redo) override;
    void softKey(int key, bool shift) override;
    void pad(int pad) override;
    bool padLeds(std::array<PadColor, 16>& leds, int bank) const override;
    void tick() override;
    bool animating() const override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    std::string title;

private:
    std::string charset_;  // the screen's own copy: a caller's temporary cannot dangle

public:
    ProjectSaveNav name;
    std::function<void(std::string const&)> onDone;
    std::function<std::string(std::string const&)> check;
    bool padMode = false;
    T9Typer typer;
    std::array<std::uint32_t, 16> pressTime{};
    std::vector<NameSnapshot> undoList, redoList;
    bool allowEmpty = false;

private:
    void keep();
    void moveCursor(int d);
    bool keyUsable(int pad) const;
    bool keyBright(int pad) const;

    NavHost& nav_;
    PanelHost& panel_;
    std::uint32_t now_ = 0;  // the counter at the last pad press or frame
};

}  // namespace orvl
