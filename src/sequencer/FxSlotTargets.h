#pragma once
// The parameters of every effect slot of one project, each slot's list found
// once when the table is made (on the UI thread, as a copy is published) so
// that automation on the audio thread finds a slot's targets by the slot's
// place in memory, without a look-up by name. A slot the table does not hold
// (another project, or a slot made after) is asked of the source.

#include <vector>

#include "model/FxTargets.h"
#include "model/Project.h"

namespace orvl {

class FxSlotTargets final : public FxTargets {
public:
    // Lists every effect slot of the project (effects and instruments of the
    // programs, pads and keygroups, the mixer's and the main ones) with what
    // the source gives for it; the source and its lists must outlive the
    // table. Walks the pads as automation writes them (a shared list of pads
    // is made the project's own first, as a write would), the rest as read.
    void build(Project& project, FxTargets const& source);

    std::span<FxParam const> params(FxSlot const& slot) const override;
    std::string text(FxSlot const& slot, FxParam const& param, double value) const override;

    std::size_t size() const { return slots_.size(); }

private:
    struct Entry {
        FxSlot const* slot = nullptr;
        std::span<FxParam const> params;
    };
    std::vector<Entry> slots_;  // sorted by the slot's address
    FxTargets const* source_ = nullptr;
};

}  // namespace orvl
