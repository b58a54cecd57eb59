// The remote web page in a real browser against a headless run of the
// program: Chromium driven through chromedriver, every tab used the way a
// person would, a screenshot of each at 1280 x 800 in the test's output
// folder, and no error in the browser's console.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ChildRun.h"
#include "DemoProject.h"
#include "TempRoots.h"
#include "WaitUntil.h"
#include "WebDriver.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// A checksum of the displayed screen picture's pixels in rows [top, bottom), or -1 before it is drawn.
constexpr char const* kPictureSum = R"js(
  const img = document.getElementById(arguments[0]);
  if (!img || !img.complete || img.naturalWidth === 0) return -1;
  const c = document.createElement('canvas');
  c.width = img.naturalWidth; c.height = img.naturalHeight;
  const g = c.getContext('2d');
  g.drawImage(img, 0, 0);
  const top = arguments[1], bottom = Math.min(arguments[2], c.height);
  const d = g.getImageData(0, top, c.width, bottom - top).data;
  let h = 0;
  for (let i = 0; i < d.length; i++) h = (h * 31 + d[i]) >>> 0;
  return h;
)js";

// The same checksum of a fresh /screen picture fetched now.
constexpr char const* kFreshSum = R"js(
  const done = arguments[arguments.length - 1];
  const img = new Image();
  img.onload = () => {
    const c = document.createElement('canvas');
    c.width = img.naturalWidth; c.height = img.naturalHeight;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    let h = 0;
    for (let i = 0; i < d.length; i++) h = (h * 31 + d[i]) >>> 0;
    done(h);
  };
  img.onerror = () => done(-2);
  img.src = 'screen?fresh=' + Date.now();
)js";

class RemotePage : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(ORVL_CHROMEDRIVER) || !fs::exists(ORVL_CHROMIUM))
            GTEST_SKIP() << "chromium and chromium-driver are not installed (scripts/install-deps.sh)";
        shots_ = ORVL_SHOT_DIR;
        fs::create_directories(shots_);
    }

    // Waits until the script's value equals want (compared as JSON).
    bool until(std::string const& script, json const& want, json args = json::array()) {
        json got;
        bool const ok = waitUntil([&] {
            got = driver->run(script, args);
            return got == want;
        });
        if (!ok)
            ADD_FAILURE() << script << " gave " << got.dump() << ", not " << want.dump();
        return ok;
    }
    bool untilTrue(std::string const& script, json args = json::array()) { return until(script, true, std::move(args)); }

    void shoot(std::string const& name) {
        std::string const png = driver->screenshotPng();
        EXPECT_GT(png.size(), 1000u) << name;
        std::ofstream(shots_ + "/" + name + ".png", std::ios::binary) << png;
    }
    void tab(std::string const& name) {
        ASSERT_TRUE(driver->click("#tab-" + name)) << name;
        untilTrue("return !document.getElementById(arguments[0]).hidden;", json::array({name}));
    }
    // Every console entry so far that is an error.
    void noConsoleErrors(std::string const& where) {
        json const entries = driver->consoleLog();
        ASSERT_TRUE(entries.is_array()) << entries.dump();
        for (json const& e : entries)
            EXPECT_NE(e.value("level", ""), "SEVERE") << where << ": " << e.dump();
    }

    // Where a run that hangs stopped, in the test's output.
    static void phase(char const* what) { std::fprintf(stderr, "[page] %s\n", what); }

    std::string shots_;
    std::unique_ptr<WebDriver> driver;
};

TEST_F(RemotePage, EveryTabWorksInChromium) {
    TempDir dir;
    std::string const folder = dir.path().string();
    std::string const card = folder + "/card";
    fs::create_directories(card);
    fs::create_directories(folder + "/internal");
    // A file name that would run script if it were taken as markup.
    std::string const hostile = "<img src=x onerror=window.pwned=1>.wav";
    std::ofstream(card + "/" + hostile) << "RIFF";
    std::string const upload = folder + "/hello upload.txt";
    std::string const uploadBytes = "bytes from the computer\n\x01\x02\xff";
    std::ofstream(upload, std::ios::binary) << uploadBytes;

    std::string error;
    ASSERT_TRUE(writeDemoProject(folder, error)) << error;
    auto env = headlessEnv(folder);
    env["ORVL_REMOTE"] = "1";
    // The log where the unit keeps it, so the system tab shows it.
    fs::create_directories(folder + "/root/tmp");
    ChildRun run(folder, env, {folder + "/" + kDemoFile}, folder + "/root/tmp/orvelin.log");
    int const port = run.remotePort();
    ASSERT_NE(port, 0) << run.log();
    std::string const page = "http://127.0.0.1:" + std::to_string(port) + "/";
    ASSERT_TRUE(run.waitForLine("[orvelin] entering event loop\n")) << run.log();
    int const lights = ::open((folder + "/panel-lights").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(lights, 0);

    driver = std::make_unique<WebDriver>(ORVL_CHROMEDRIVER, ORVL_CHROMIUM, folder + "/browser");
    ASSERT_TRUE(driver->ok()) << driver->error();
    // The page's own area is exactly 1280 x 800, whatever the window around it takes.
    driver->command("POST", "/goog/cdp/execute",
                    {{"cmd", "Emulation.setDeviceMetricsOverride"},
                     {"params", {{"width", 1280}, {"height", 800}, {"deviceScaleFactor", 1}, {"mobile", false}}}});
    ASSERT_EQ(driver->lastStatus(), 200);
    driver->go(page + "#screen");

    phase("screen");
    // Screen: the picture is the frame /screen gives now (the Main screen stands still before PLAY).
    ASSERT_TRUE(untilTrue("return document.getElementById('screen-picture').naturalWidth === 320;"));
    EXPECT_TRUE(waitUntil([&] {
        json const shown = driver->run(kPictureSum, json::array({"screen-picture", 0, 240}));
        json const fresh = driver->runAsync(kFreshSum);
        return shown.is_number() && shown.get<long long>() >= 0 && shown == fresh;
    })) << "the page never showed the current frame";
    untilTrue("return document.getElementById('leds').textContent.indexOf('pad 1: ') >= 0;");

    phase("drag");
    // A drag from the middle knob's part of the band up to the top and down again sweeps that knob
    // through its whole range, so it takes over whatever the takeover mode: the band's picture changes.
    json const bandBefore = driver->run(kPictureSum, json::array({"screen-picture", 188, 240}));
    json const picture = driver->find("#screen-picture");
    ASSERT_FALSE(picture.is_null());
    json const& origin = picture;  // offsets count from the element's centre
    // The picture is drawn at 640 x 480 inside its frame: screen point (x, y) lies at 2x - 320, 2y - 240.
    auto at = [&](int x, int y) {
        return json{{"type", "pointerMove"}, {"origin", origin}, {"x", 2 * x - 320}, {"y", 2 * y - 240}, {"duration", 100}};
    };
    json const drag = {{"actions",
                        {{{"type", "pointer"},
                          {"id", "mouse"},
                          {"parameters", {{"pointerType", "mouse"}}},
                          {"actions",
                           {at(160, 190), {{"type", "pointerDown"}, {"button", 0}}, at(160, 100), at(160, 2),
                            at(160, 100), at(160, 200), at(160, 239), {{"type", "pointerUp"}, {"button", 0}}}}}}}};
    json const dragged = driver->command("POST", "/actions", drag);
    ASSERT_EQ(driver->lastStatus(), 200) << dragged.dump() << drag.dump();
    EXPECT_TRUE(waitUntil([&] {
        json const now = driver->run(kPictureSum, json::array({"screen-picture", 188, 240}));
        return now.is_number() && now.get<long long>() >= 0 && now != bandBefore;
    })) << "the drag did not move the knob on screen";

    phase("play");
    // PLAY: the panel's PLAY light comes on and the screen moves on.
    json const stillPicture = driver->run(kPictureSum, json::array({"screen-picture", 0, 188}));
    ASSERT_TRUE(driver->click("#key-play"));
    std::string seen;
    std::string const playLit("\xB0\x52\x03", 3);
    EXPECT_TRUE(waitUntil([&] {
        char bytes[4096];
        for (ssize_t n; (n = ::read(lights, bytes, sizeof bytes)) > 0;)
            seen.append(bytes, static_cast<std::size_t>(n));
        return seen.find(playLit) != std::string::npos;
    })) << "PLAY never lit";
    ::close(lights);
    EXPECT_TRUE(waitUntil([&] {
        json const now = driver->run(kPictureSum, json::array({"screen-picture", 0, 188}));
        return now.is_number() && now.get<long long>() >= 0 && now != stillPicture;
    })) << "the screen did not change while playing";
    EXPECT_TRUE(run.waitForLine("[orvelin] remote: key play\n"));
    shoot("screen");
    ASSERT_TRUE(driver->click("#key-stop"));
    EXPECT_TRUE(run.waitForLine("[orvelin] remote: key stop\n"));

    phase("stream");
    // Stream: the image has frames at the chosen scale.
    tab("stream");
    untilTrue("return document.getElementById('stream-picture').naturalWidth === 640;");
    driver->run("const s = document.getElementById('stream-scale'); s.value = '3';"
                "s.dispatchEvent(new Event('change'));");
    untilTrue("return document.getElementById('stream-picture').naturalWidth === 960;");
    shoot("stream");

    phase("system");
    // System: the version, the stats, and a reload that asks first and is declined.
    tab("system");
    untilTrue("return document.getElementById('info').textContent.startsWith('Orvelin remote 1 (');");
    untilTrue("return document.getElementById('stats').textContent.indexOf('Dropouts') >= 0;");
    untilTrue("return document.getElementById('log').textContent.indexOf('[orvelin] entering event loop') >= 0;");
    shoot("system");
    for (char const* button : {"#reload", "#reboot", "#usbtest"}) {
        ASSERT_TRUE(driver->click(button));
        std::string question;
        EXPECT_TRUE(waitUntil([&] { return !(question = driver->alertText()).empty(); })) << button;
        EXPECT_NE(question.find("Unsaved changes of the project are lost."), std::string::npos) << question;
        driver->answerAlert(false);
    }
    EXPECT_FALSE(run.exited()) << "a declined reload ended the program";

    phase("plugins");
    // Plug-ins: the report as a table.
    tab("plugins");
    untilTrue("return document.getElementById('plugin-rows').children.length > 0;");
    // A plug-in that needs a library this unit lacks is installed with the note that it can't run yet.
    std::string const needs = std::string(ORVL_FIXTURE_PLUGIN_DIR) + "/orvl_subject_needs.clap";
    ASSERT_TRUE(fs::exists(needs));
    ASSERT_TRUE(driver->type("#plugin-file", needs));
    untilTrue("const b = document.querySelector('#plugin-answer strong.bad');"
              "return !!b && b.textContent.startsWith(\"it can't run yet: \");");
    until("return document.querySelector('#plugin-answer span').textContent;",
          "installed Orvelin/Plugins/orvl_subject_needs.clap (" + std::to_string(fs::file_size(needs)) + " bytes)");
    EXPECT_EQ(readAll(card + "/Orvelin/Plugins/orvl_subject_needs.clap"), readAll(needs));
    untilTrue("return document.getElementById('plugin-rows').textContent.indexOf('orvl_subject_needs.clap') >= 0;");
    shoot("plugins");
    json const remove = driver->run("return document.querySelector('#plugin-rows button.danger');");
    ASSERT_TRUE(remove.is_object());
    driver->command("POST", "/element/" + WebDriver::id(remove) + "/click");
    EXPECT_TRUE(waitUntil([&] { return !driver->alertText().empty(); }));
    driver->answerAlert(true);
    untilTrue("return document.getElementById('plugin-rows').textContent.indexOf('No plug-in files') >= 0;");
    EXPECT_FALSE(fs::exists(card + "/Orvelin/Plugins/orvl_subject_needs.clap"));

    phase("files");
    // Files: the hostile name is text, an upload lands on the card and comes back the same.
    tab("files");
    untilTrue("return Array.from(document.querySelectorAll('#file-rows tr')).some(r => r.dataset.name === arguments[0]);",
              json::array({hostile}));
    until("const r = Array.from(document.querySelectorAll('#file-rows tr')).find(r => r.dataset.name === arguments[0]);"
          "return r.querySelector('td.name a').textContent;",
          hostile, json::array({hostile}));
    EXPECT_EQ(driver->run("return document.querySelectorAll('#file-rows img').length;"), 0);
    EXPECT_TRUE(driver->run("return window.pwned === undefined;").get<bool>());
    untilTrue("return document.getElementById('free-card').textContent.indexOf('free of') >= 0;");

    phase("upload");
    ASSERT_TRUE(driver->type("#upload-files", upload));
    untilTrue("return Array.from(document.querySelectorAll('#file-rows tr')).some(r => r.dataset.name === 'hello upload.txt');");
    EXPECT_EQ(readAll(card + "/hello upload.txt"), uploadBytes);
    json const back = driver->runAsync(
        "const done = arguments[0];"
        "const r = Array.from(document.querySelectorAll('#file-rows tr')).find(r => r.dataset.name === 'hello upload.txt');"
        "fetch(r.querySelector('td.name a').href).then(x => x.arrayBuffer())"
        ".then(b => done(Array.from(new Uint8Array(b)))).catch(e => done(String(e)));");
    std::string got;
    if (back.is_array())
        for (json const& b : back)
            got += static_cast<char>(b.get<int>());
    EXPECT_EQ(got, uploadBytes) << back.dump();

    phase("new folder");
    ASSERT_TRUE(driver->click("#folder-new"));
    EXPECT_TRUE(waitUntil([&] { return !driver->alertText().empty(); }));
    driver->answerAlert(true, "new folder");
    untilTrue("return Array.from(document.querySelectorAll('#file-rows tr')).some(r => r.dataset.name === 'new folder');");
    EXPECT_TRUE(fs::is_directory(card + "/new folder"));
    shoot("files");
    // A row's button, pressed through WebDriver (a click from a script would block on its question).
    auto rowButton = [&](std::string const& name, std::string const& label) {
        json const button = driver->run(
            "const r = Array.from(document.querySelectorAll('#file-rows tr')).find(r => r.dataset.name === arguments[0]);"
            "return r ? Array.from(r.querySelectorAll('button')).find(b => b.textContent === arguments[1]) || null : null;",
            json::array({name, label}));
        if (!button.is_object())
            return false;
        driver->command("POST", "/element/" + WebDriver::id(button) + "/click");
        return driver->lastStatus() == 200;
    };
    ASSERT_TRUE(rowButton("new folder", "Rename"));
    EXPECT_TRUE(waitUntil([&] { return !driver->alertText().empty(); }));
    driver->answerAlert(true, "renamed folder");
    untilTrue("return Array.from(document.querySelectorAll('#file-rows tr')).some(r => r.dataset.name === 'renamed folder');");
    EXPECT_TRUE(fs::is_directory(card + "/renamed folder"));
    EXPECT_FALSE(fs::exists(card + "/new folder"));
    ASSERT_TRUE(rowButton("renamed folder", "Delete"));
    EXPECT_TRUE(waitUntil([&] { return !driver->alertText().empty(); }));
    driver->answerAlert(true);
    untilTrue("return !Array.from(document.querySelectorAll('#file-rows tr')).some(r => r.dataset.name === 'renamed folder');");
    EXPECT_FALSE(fs::exists(card + "/renamed folder"));

    phase("manual");
    // Manual: a chapter opens, and the search finds a word.
    tab("manual");
    json const frame = driver->find("#manual-frame");
    ASSERT_FALSE(frame.is_null());
    driver->command("POST", "/frame", {{"id", frame}});
    EXPECT_TRUE(waitUntil([&] { return !driver->find("a[href='ch10-chop.html']").is_null(); }));
    shoot("manual");
    ASSERT_TRUE(driver->click("a[href='ch10-chop.html']"));
    until("return document.querySelector('h1') ? document.querySelector('h1').textContent : '';",
          "10. Chopping a sample");
    untilTrue("const i = document.querySelector('figure img'); return !!i && i.complete && i.naturalWidth === 320;");
    shoot("manual-chapter");
    ASSERT_TRUE(driver->type("nav.top input[type=search]", "encoder\n"));
    untilTrue("return !!document.querySelector('#results li a');");
    EXPECT_TRUE(driver->run("return Array.from(document.querySelectorAll('#results li a'))"
                            ".some(a => a.getAttribute('href').startsWith('ch02-panel.html'));")
                    .get<bool>());
    shoot("manual-search");
    driver->command("POST", "/frame/parent");

    noConsoleErrors("the whole run");
    EXPECT_TRUE(driver->run("return window.pwned === undefined;").get<bool>());
    driver.reset();
    EXPECT_FALSE(run.exited()) << run.log();
}

}  // namespace
}  // namespace orvl::test
