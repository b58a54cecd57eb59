#include "model/ProgramDiff.h"

#include <memory>

namespace orvl::undo_detail {

namespace {

using Pads = std::array<Pad, Program::kPads>;

// Holds a program's pads aside (the program has default pads meanwhile) and
// puts them back when it goes, also when a copy throws.
class PadsAside {
public:
    explicit PadsAside(Program& program) : program_(program), pads_(std::make_unique<Pads>()) {
        program_.pads.swap(*pads_);
    }
    ~PadsAside() { program_.pads.swap(*pads_); }
    PadsAside(PadsAside const&) = delete;
    PadsAside& operator=(PadsAside const&) = delete;

private:
    Program& program_;
    std::unique_ptr<Pads> pads_;
};

}  // namespace

void diffProgram(Program& before, Program& after, std::vector<UndoPatch::Setter>& elementSetters,
                 std::uint64_t beforeIndex, std::uint64_t afterIndex) {
    ProgramSetter setter;
    setter.beforeIndex = beforeIndex;
    setter.afterIndex = afterIndex;
    for (int i = 0; i < Program::kPads; ++i) {
        auto const k = static_cast<std::size_t>(i);
        if (!(before.pads[k] == after.pads[k]))
            setter.padChanges.push_back({i, {std::move(before.pads[k]), after.pads[k]}});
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
