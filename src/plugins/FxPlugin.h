#pragma once
// One plug-in the host can run, as the catalogue lists it.

#include <cstdint>
#include <string>
#include <vector>

namespace orvl {

struct FxParam {
    std::uint32_t id = 0;
    std::string name;
    std::string module;
    double min = 0.0;
    double max = 1.0;  // always above min
    double def = 0.0;  // the value a fresh instance reported when listed
    bool stepped = false;
    bool logScale = false;
    double step = 0.0;  // encoder step, 0 = none
};

struct FxPage {
    std::string name;
    std::vector<std::uint32_t> params;  // at most 8 parameter ids
};

struct FxPlugin {
    std::string id;
    std::string name;
    std::string vendor;
    std::string version;
    std::string path;
    std::string description;
    std::string category;
    bool builtin = false;
    bool instrument = false;
    bool process = false;
    std::vector<FxParam> params;
    std::vector<FxPage> pages;

    FxParam const* param(std::uint32_t paramId) const {
        for (FxParam const& p : params)
            if (p.id == paramId)
                return &p;
        return nullptr;
    }
};

}  // namespace orvl
