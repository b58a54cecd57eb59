#pragma once
// The mixer's navigation model: which page and strip are selected, which
// control row is focused and which three effect parameters the Q-Link knobs
// reach, with the lookups from a strip to the project's mixer settings. It
// keeps no strip data: every answer is read from the project when asked, so
// undo, loads and edits elsewhere show at once. UI thread, inside the UI lock.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/FxSlot.h"
#include "plugins/FxPlugin.h"

namespace orvl {

struct Pad;
struct Program;
struct Project;
struct Sequence;

struct MixerNav {
    static constexpr int kPages = 5;
    // The outputs in stepping order: Out 1/2, Out 1, Out 2, the eight USB pairs, the sixteen USB channels.
    static constexpr int kOutputs = 27;

    struct Strip {
        enum Kind : std::int32_t { Pad = 0, Track = 1, Return = 2, Bus = 3, Main = 4, OutPair = 5, Program = 6 };
        std::int32_t kind = Pad;
        std::int32_t index = 0;
        bool operator==(Strip const&) const = default;
    };
    struct Row {
        enum Kind : std::int32_t { Pan = 0, Comp = 1, Fx = 2, Send = 3, Out = 4, Name = 5 };
        std::int32_t kind = Pan;
        std::int32_t index = 0;
        bool operator==(Row const&) const = default;
    };

    Project* project = nullptr;
    Program* program = nullptr;    // the armed program, or null
    Sequence* sequence = nullptr;  // the current sequence, or null
    std::uint8_t page = 2;         // 0 pads, 1 programs, 2 tracks, 3 returns and buses, 4 outputs
    std::array<std::int32_t, kPages> column{};  // clamped when read
    std::array<std::int32_t, kPages> first{};
    Row row;
    std::int32_t knobPage = 0;
    bool shift = false;

    static char const* pageTitle(int page);
    // "PAN", "COMP", "FX 2", "SEND 1", "OUT", "NAME".
    static std::string rowLabel(Row r);

    int count() const;
    Strip stripAt(int page, int column) const;
    int selColumn() const;
    Strip selStrip() const;
    int firstShown(int visible);
    std::vector<Row> rowsOf(Strip s) const;
    void fitRow();
    // The row `fitRow` would focus, without storing it.
    Row fittedRow() const;

    FxSlot* fx(Strip s, int slot) const;
    bool* flag(Strip s, bool solo) const;
    // Whether MUTE and SOLO apply to the strip: not the outputs, and pads only of a drum program.
    bool canMute(Strip s) const;
    float* levelOf(Strip s) const;
    float* panOf(Strip s) const;
    // A strip's send `n` (0 to 3); null for strips without sends.
    float* sendOf(Strip s, int n) const;
    bool routeOf(Strip s, std::uint8_t& dest, std::uint8_t& sub, std::uint8_t& bits) const;
    Pad* padAt(Program* prog, int index) const;
    std::string stripName(Strip s) const;

    // Position 0 to 26 of an output in stepping order, and back.
    static int outPos(std::uint8_t sub, std::uint8_t bits);
    static void outAt(int pos, std::uint8_t& sub, std::uint8_t& bits);
    // Destinations a strip kind steps through: 36 for pads, 35 for tracks and returns, 27 for buses, else 0.
    static int routeSteps(std::int32_t kind);
    // The strip's route as a position in its destination list, -1 when it has none.
    int routeIndex(Strip s) const;
    // Moves the strip's route by the sign of `dir` along its list, clamped at the ends, and stores it.
    void stepRoute(Strip s, int dir);

    // The focused slot while an FX row is focused on a page with strips, else null.
    FxSlot* focusedSlot() const;
    void toggleBypass();
    double fxValue(FxParam const& param) const;
    // How many groups of three parameters the focused effect has (0 without one).
    int knobPages() const;
    FxParam const* knobParam(int knob) const;
    bool knobRange(int knob, int& lo, int& hi) const;
    std::string nameRefusal(Strip s, std::string const& name) const;

private:
    FxPlugin const* focusedPlugin() const;
    std::vector<FxParam const*> knobParams() const;
};

}  // namespace orvl
