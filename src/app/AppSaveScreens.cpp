// Save As: the project save screen, opened at the project's folder, else the
// projects home, else the projects folder of the side last saved to; the
// project window with the calls it makes of the App; the auditions of the
// sample save. UI thread.

#include <filesystem>
#include <memory>
#include <system_error>

#include "app/App.h"
#include "app/AppPreview.h"
#include "screens/browse/SdAccessScreen.h"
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
    host().open(kOpenProjectSave, r);
}

void App::openProjectWindow() {
    Lock edit(locks_);
    host().open(ScreenId::projectWindow);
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
    w.sdCardAccess = [this] { openSdCardAccess(host(), sdDeviceSwitchFn); };
    w.savedOnCard = [this] { return projectOnCard; };

    SampleAuditionCalls& a = host().kept<SampleAuditionCalls>();
    a.audition = [this](std::uint32_t id, float level) { audition(id, 0, 0, -1, level); };
    a.stop = [this] { stopAudition(); };

    installPreviewCalls(*this);
}

}  // namespace orvl
