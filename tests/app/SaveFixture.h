#pragma once
// An App whose saves run for real on their threads: the project exporter is
// a seam, the program's skeleton is the base, and `finishJobs` ticks the
// disk job's screen until its completion has run, however long a loaded
// machine takes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "AppFixture.h"
#include "WaitUntil.h"
#include "screens/DiskJob.h"

namespace orvl::test {

class SaveTest : public AppTest {
protected:
    void SetUp() override {
        if (char const* old = std::getenv("ORVL_XPJ_SKELETON"))
            oldSkeleton_ = old;
        setenv("ORVL_XPJ_SKELETON", ORVL_SKELETON_FILE, 1);  // the program's own, as the unit ships it
        AppTest::SetUp();
    }
    void TearDown() override {
        app.reset();
        if (oldSkeleton_)
            setenv("ORVL_XPJ_SKELETON", oldSkeleton_->c_str(), 1);
        else
            unsetenv("ORVL_XPJ_SKELETON");
    }

    // Ticks the top screen until no disk job is stacked (a completion may stack the next).
    bool finishJobs() {
        auto job = [this] {
            IScreen* top = app->stack.top();
            return top && top->id() == DiskJobScreenA::kId ? top : nullptr;
        };
        return waitUntil([&] { return job() == nullptr; },
                         [&] {
                             if (IScreen* top = job())
                                 top->tick();
                         });
    }

    static std::string slurp(std::filesystem::path const& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void put(std::filesystem::path const& p, std::string const& text) {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }

    std::string overlayTitle() const { return app->stack.overlay ? app->stack.overlay->model.title : ""; }
    std::string overlayText() const {
        return app->stack.overlay && !app->stack.overlay->model.fields.empty() ? app->stack.overlay->model.fields[0].text : "";
    }

    TempDir dir;

private:
    std::optional<std::string> oldSkeleton_;
};

}  // namespace orvl::test
