// Save As: the project save screen, opened at the project's folder, else the
// projects home, else the projects folder of the side last saved to; the
// project window with the calls it makes of the App, SD Card Access among
// them; the auditions of the sample save. UI thread.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

#include "app/App.h"
#include "app/AppPreview.h"
#include "app/SdAccessScreen.h"
#include "platform/SysRoot.h"
#include "screens/browse/ProjectWindow.h"
#include "screens/browse/SaveSamplePick.h"
#include "screens/browse/SaveScreen.h"
#include "settings/Storage.h"

namespace orvl {

namespace fs = std::filesystem;

void App::openSaveProjectAs() {
    ReadLock hold(locks_);
    std::string start;
    if (!projectFile.empty())
        start = fs::path(projectFile).parent_path().string();
    if (start.empty())
        start = storage::homePath(storage::loadHome(storage::HomeKind::Projects));
    if (start.empty())
        start = storage::projectsDir(projectOnCard);
    std::error_code ec;
    fs::create_directories(start, ec);

    SaveRequest r;
    r.extensions = {".xpj"};
    r.formats = {{"MPC (.xpj)", ".xpj", 241}};
    r.name = project_.name.empty() ? std::string("project") : project_.name;
    r.nameTitle = "Project Name";
    r.startFolder = start;
    r.save = [this](ScreenHost&, std::string const& path, unsigned long) { saveProjectAs(path); };
    host().open(ScreenId::projectSave, {.request = std::move(r)});
}

void App::openProjectWindow() {
    Lock edit(locks_);
    host().open(ScreenId::projectWindow);
}

void App::openSdCardAccess() {
    Lock edit(locks_);
    if (autoSaveRunning()) {
        showMessage("SD CARD ACCESS", "An auto save is being written. Try again in a moment.");
        return;
    }
    auto screen = std::make_unique<SdAccessScreenA>(*this, storage::externalRoot());
    if (sdDeviceSwitchFn)
        sdDeviceSwitchFn(true);  // the screen gives false when it goes
    stopFile();                  // the voices of no pad and a streaming preview
    std::string const marker = sys::path(usb_msc::kBusyMarker);
    std::error_code ec;
    fs::create_directories(fs::path(marker).parent_path(), ec);
    if (std::FILE* f = std::fopen(marker.c_str(), "w"))
        std::fclose(f);
    // The stock system's watchers see the marker before the card goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    screen->access.start();
    pushScreen(std::move(screen));
    editing = false;
}

void App::installSaveCalls() {
    ProjectWindowCalls& w = host().kept<ProjectWindowCalls>();
    w.saveProject = [this](std::string const& path) {
        saveProjectAsync(path, [](App& app) {
            if (IScreen* top = app.topScreen(); top && top->id() == ScreenId::projectWindow)
                app.popScreen();
            app.notify("Project saved", app.project().name, 1500);
        });
    };
    w.saveProjectAs = [this] { openSaveProjectAs(); };
    w.savePreview = [this] { openSavePreview(); };
    w.newProject = [this] { newProject(); };
    w.saveDefaultTemplate = [this] { saveDefaultTemplate(); };
    w.clearDefaultTemplate = [this] { clearDefaultTemplate(); };
    w.sdCardAccess = [this] { openSdCardAccess(); };
    w.savedOnCard = [this] { return projectOnCard; };

    SampleAuditionCalls& a = host().kept<SampleAuditionCalls>();
    a.audition = [this](std::uint32_t id, float level) { audition(id, 0, 0, -1, level); };
    a.stop = [this] { stopAudition(); };

    installPreviewCalls(*this);
}

}  // namespace orvl
