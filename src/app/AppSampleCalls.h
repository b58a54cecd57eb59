#pragma once
// What the sample family asks of the App, as the interfaces it receives when
// it installs: one small object per interface over the App.

#include <memory>

#include "screens/sample/Install.h"

namespace orvl {

class App;

class AppSampleCalls {
public:
    explicit AppSampleCalls(App& app);
    ~AppSampleCalls();
    AppSampleCalls(AppSampleCalls const&) = delete;
    AppSampleCalls& operator=(AppSampleCalls const&) = delete;

    SampleFamilyCalls const& family() const { return family_; }

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    SampleFamilyCalls family_;
};

}  // namespace orvl
