#pragma once
// The kernels' machine codes in tests: a body run under each code this
// processor runs, the portable one first, so that each variant can be set
// beside the portable one's result; the widest is chosen again afterwards.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stems/kernels/MachineCode.h"

namespace demucs::test {

template <class Body>
void for_each_machine_code(Body const& body) {
    std::vector<std::string> const codes = detail::machine_codes();
    struct Widest {
        std::string name;
        ~Widest() { detail::use_machine_code(name); }
    } const widest{codes.front()};
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
        SCOPED_TRACE("machine code " + *code);
        ASSERT_TRUE(detail::use_machine_code(*code));
        body(*code);
    }
}

}  // namespace demucs::test
