#include "model/ProgramDiff.h"

#include <utility>

namespace orvl::undo_detail {

namespace {

// Holds a program's pads aside (the program has default pads meanwhile) and
// puts them back when it goes, also when a copy throws.
class PadsAside {
public:
    explicit PadsAside(Program& program) : program_(program) { program_.pads.swap(pads_); }
    ~PadsAside() { program_.pads.swap(pads_); }
    PadsAside(PadsAside const&) = delete;
    PadsAside& operator=(PadsAside const&) = delete;

private:
    Program& program_;
    decltype(Program::pads) pads_;
};

}  // namespace

void diffProgram(Program& before, Program& after, std::vector<UndoPatch::Setter>& elementSetters,
                 std::uint64_t beforeIndex, std::uint64_t afterIndex) {
    ProgramSetter setter;
    setter.beforeIndex = beforeIndex;
    setter.afterIndex = afterIndex;
    // Pads on one buffer are unchanged; read through const access so that
    // nothing copies a shared buffer, and take changed pads apart only from
    // a buffer the snapshot alone holds.
    auto const& beforePads = std::as_const(before.pads);
    auto const& afterPads = std::as_const(after.pads);
    bool const moveOut = !before.pads.isShared();
    for (int i = 0; i < Program::kPads && !beforePads.sharesBufferWith(afterPads); ++i) {
        auto const k = static_cast<std::size_t>(i);
        if (!(beforePads[k] == afterPads[k]))
            setter.padChanges.push_back({i, {moveOut ? std::move(before.pads[k]) : beforePads[k], afterPads[k]}});
    }
    {
        PadsAside const beforeAside(before);
        PadsAside const afterAside(after);
        setter.restEqual = before == after;
        if (!setter.restEqual) {
            setter.restBefore.emplace(std::move(before));
            setter.restAfter.emplace(after);
        }
    }
    elementSetters.emplace_back(std::move(setter));
}

void ProgramSetter::operator()(Project& project, bool undo) const {
    std::uint64_t const index = undo ? afterIndex : beforeIndex;
    if (index >= project.programs.size())
        return;
    Program& program = project.programs[index];
    for (auto const& [pad, change] : padChanges)
        program.pads[static_cast<std::size_t>(pad)] = undo ? change.first : change.second;
    if (!restEqual) {
        PadsAside const aside(program);
        program = undo ? *restBefore : *restAfter;
    }
}

}  // namespace orvl::undo_detail
