// The check of the card's start-up scripts: the digest, the script list, the
// test of uploaded start-up files and the reboot that refuses while a check fails.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FileRig.h"
#include "remote/Autorun.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

TEST(RemoteAutorun, Sha256KnownVectors) {
    struct Case {
        std::string bytes, digest;
    };
    for (Case const& c : {
             Case{"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
             Case{"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
             Case{"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                  "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
             Case{"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopq"
                  "rstnopqrstu",
                  "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
             Case{std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
         }) {
        EXPECT_EQ(autorun::sha256Hex(c.bytes), c.digest) << c.bytes.size();
    }
}

TEST(RemoteAutorun, ScriptPathsInsideTheScriptsArray) {
    struct Case {
        std::string json;
        std::vector<std::string> paths;
    };
    for (Case const& c : {
             Case{R"({"scripts":[{"path":"a.sh"},{"path" : "b.sh"}]})", {"a.sh", "b.sh"}},
             Case{R"({"path":"out.sh","scripts":[{"path":"in.sh"}],"x":{"path":"after.sh"}})", {"in.sh"}},
             Case{R"({"scripts":[[{"path":"n1.sh"}],[[{"path":"n2.sh"}]]],"p":[{"path":"no.sh"}]})", {"n1.sh", "n2.sh"}},
             Case{R"({"scripts":[{"path":"a.sh"},{"path":"a.sh"}]})", {"a.sh", "a.sh"}},
             Case{R"({"scripts":[{"path":"open.sh"})", {"open.sh"}},
             Case{R"({"scripts":{"path":"x.sh"}})", {}},
             Case{R"({"scripts":"none"})", {}},
             Case{R"({"script":[{"path":"a.sh"}]})", {}},
             Case{R"({"scripts":[{"path":"a\"b.sh"}]})", {"a\\"}},
             Case{R"({"scripts":[{"path":""}]})", {""}},
         }) {
        EXPECT_EQ(autorun::scriptPaths(c.json), c.paths) << c.json;
    }
    // Against the regular expression itself, on array contents without brackets.
    std::regex const re("\"path\"\\s*:\\s*\"([^\"]*)\"");
    for (std::string const inner : {
             R"({"path":"a"},{"path":"b"})",
             "\"path\"\t\n:\r\n \"sp ace\"",
             R"("path":x "path":"y")",
             R"("path""path":"z")",
             R"("path":"unclosed)",
             R"("path":"one""path":"two")",
             R"("PATH":"no","path":"yes")",
             R"("path" : "" "path":"e")",
         }) {
        std::vector<std::string> expected;
        for (std::sregex_iterator it(inner.begin(), inner.end(), re), end; it != end; ++it)
            expected.push_back((*it)[1].str());
        EXPECT_EQ(autorun::scriptPaths("{\"scripts\":[" + inner + "]}"), expected) << inner;
    }
    // A very long capture neither overflows the stack nor loses the path.
    std::string const longPath(2 << 20, 'x');
    EXPECT_EQ(autorun::scriptPaths("{\"scripts\":[{\"path\":\"" + longPath + "\"}]}"), std::vector<std::string>{longPath});
}

TEST(RemoteAutorun, TheDigestCoversTheListItsScriptsInOrderAndTheSalt) {
    TempDir d;
    std::string const folder = d.path().string();
    std::string const json = R"({"scripts":[{"path":"a.sh"},{"path":"sub/b.sh"}]})";
    FileRig::write(d / "autorun.json", json);
    FileRig::write(d / "a.sh", "echo a\n");
    FileRig::write(d / "sub/b.sh", "echo b\n");
    std::string const check = autorun::expectedCheck(folder, {}, nullptr);
    EXPECT_EQ(check, autorun::sha256Hex(json + "echo a\n" + "echo b\n" + autorun::kSalt));
    std::string reason;
    EXPECT_FALSE(autorun::checkOk(folder, &reason));
    EXPECT_EQ(reason, "autorun.check doesn't match autorun.json + its scripts");
    FileRig::write(d / "autorun.check", check);
    EXPECT_TRUE(autorun::checkOk(folder, nullptr));
    FileRig::write(d / "autorun.check", check + "\n");
    EXPECT_FALSE(autorun::checkOk(folder, nullptr));
    FileRig::write(d / "autorun.check", check);

    // A proposed content stands in for what lies on the card.
    std::string const newB = "echo B\n";
    std::string const proposed = autorun::expectedCheck(folder, "sub/b.sh", &newB);
    EXPECT_NE(proposed, check);
    FileRig::write(d / "sub/b.sh", newB);
    EXPECT_EQ(autorun::expectedCheck(folder, {}, nullptr), proposed);
    FileRig::write(d / "sub/b.sh", "echo b\n");

    struct Change {
        std::string what, file, bytes;
        bool empty;  // the check can't be worked out
    };
    for (Change const& c : {
             Change{"a script byte", "a.sh", "echo A\n", false},
             Change{"a blank in the list", "autorun.json", R"({"scripts":[{"path":"a.sh"}, {"path":"sub/b.sh"}]})", false},
             Change{"a script listed twice", "autorun.json", R"({"scripts":[{"path":"a.sh"},{"path":"a.sh"}]})", false},
             Change{"nested arrays", "autorun.json", R"({"scripts":[[{"path":"a.sh"}],{"path":"sub/b.sh"}]})", false},
             Change{"an empty script", "a.sh", "", true},
             Change{"a missing script", "autorun.json", R"({"scripts":[{"path":"c.sh"}]})", true},
             Change{"no scripts", "autorun.json", R"({"scripts":[]})", true},
             Change{"an empty path", "autorun.json", R"({"scripts":[{"path":""}]})", true},
             Change{"a path above", "autorun.json", R"({"scripts":[{"path":"../a.sh"}]})", true},
             Change{"an absolute path", "autorun.json", R"({"scripts":[{"path":"/bin/a.sh"}]})", true},
             Change{"a backslash", "autorun.json", R"({"scripts":[{"path":"sub\\b.sh"}]})", true},
         }) {
        std::string const old = FileRig::read(d / c.file);
        FileRig::write(d / c.file, c.bytes);
        std::string const got = autorun::expectedCheck(folder, {}, nullptr);
        EXPECT_EQ(got.empty(), c.empty) << c.what;
        EXPECT_NE(got, check) << c.what;
        EXPECT_FALSE(autorun::checkOk(folder, &reason)) << c.what;
        if (c.empty) {
            EXPECT_EQ(reason, "autorun.json or a script it lists is missing or empty") << c.what;
        }
        FileRig::write(d / c.file, old);
    }
    EXPECT_EQ(autorun::expectedCheck(folder, "a.sh", nullptr), check);
    EXPECT_EQ(autorun::sha256Hex(R"({"scripts":[{"path":"a.sh"},{"path":"a.sh"}]})" + std::string("echo a\necho a\n") +
                                 autorun::kSalt),
              [&] {
                  std::string const twice = R"({"scripts":[{"path":"a.sh"},{"path":"a.sh"}]})";
                  return autorun::expectedCheck(folder, "autorun.json", &twice);
              }());
    // Start-up files over 1 MiB are not read back.
    FileRig::write(d / "a.sh", std::string(autorun::kMostBytes + 1, '#'));
    EXPECT_EQ(autorun::expectedCheck(folder, {}, nullptr), "");
}

TEST(RemoteAutorun, UploadedStartupFiles) {
    TempDir d;
    struct Case {
        std::string name, bytes;
        bool ok;
        std::string reason;
    };
    for (Case const& c : {
             Case{"autorun.json", R"({"scripts":[{"path":"s.sh"}]})", true, ""},
             Case{"autorun.json", R"({"scripts":[]})", false, "autorun.json lists no scripts"},
             Case{"autorun.json", "", false, "autorun.json would be empty"},
             Case{"autorun.json", R"({"scripts":[{"path":"s.sh"},{"path":"../evil.sh"}]})", false,
                  "autorun.json lists a script outside its folder: \"../evil.sh\""},
             Case{"autorun.json", R"({"scripts":[{"path":"/bin/evil.sh"}]})", false,
                  "autorun.json lists a script outside its folder: \"/bin/evil.sh\""},
             Case{"autorun.json", R"({"scripts":[{"path":""}]})", false,
                  "autorun.json lists a script outside its folder: \"\""},
             // The card does not tell letter case apart: each spelling is the list itself.
             Case{"autorun.json", R"({"scripts":[{"path":"s.sh"},{"path":"autorun.json"}]})", false,
                  "autorun.json lists itself as a script: \"autorun.json\""},
             Case{"autorun.json", R"({"scripts":[{"path":"AUTORUN.JSON"}]})", false,
                  "autorun.json lists itself as a script: \"AUTORUN.JSON\""},
             Case{"autorun.json", R"({"scripts":[{"path":"Autorun.json"}]})", false,
                  "autorun.json lists itself as a script: \"Autorun.json\""},
             Case{"autorun.json", R"({"scripts":[{"path":"autorun.json.sh"}]})", true, ""},
             Case{"start.sh", "#!/bin/sh\necho hello > /dev/null\n", true, ""},
             Case{"start.sh", "if then fi (\n", false, "start.sh has a shell syntax error (sh -n)"},
             Case{"start.sh", "", false, "start.sh would be empty"},
         }) {
        std::string const file = (d / "upload").string();
        FileRig::write(file, c.bytes);
        std::string reason;
        EXPECT_EQ(RemoteServer::startupFileOk(c.name, file, c.bytes, reason), c.ok) << c.name << " " << c.bytes;
        EXPECT_EQ(reason, c.reason) << c.name << " " << c.bytes;
    }
    // A script that sh -n can't even open is refused.
    std::string reason;
    EXPECT_FALSE(RemoteServer::startupFileOk("x.sh", (d / "missing").string(), "echo\n", reason));
}

// What sh -n says of a script reaches the log as the program's own lines,
// never raw on its terminal; a sound script says nothing.
TEST(RemoteAutorun, WhatShSaysGoesToTheLog) {
    TempDir d;
    struct Case {
        std::string bytes;
        bool ok;
    };
    for (Case const& c : {Case{"#!/bin/sh\necho fine > /dev/null\n", true}, Case{"if then fi (\n", false}}) {
        SCOPED_TRACE(c.bytes);
        std::string const file = (d / "start.sh").string();
        FileRig::write(file, c.bytes);
        std::string reason;
        testing::internal::CaptureStderr();
        bool const ok = RemoteServer::startupFileOk("start.sh", file, c.bytes, reason);
        std::string const log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ok, c.ok);
        std::istringstream lines(log);
        int said = 0;
        for (std::string line; std::getline(lines, line);) {
            EXPECT_EQ(line.rfind("[orvelin] ", 0), 0u) << "not a log line: " << line;
            std::string const head = "[orvelin] remote: sh -n start.sh: ";
            if (line.rfind(head, 0) == 0 && line.size() > head.size())
                ++said;
        }
        EXPECT_EQ(said > 0, !c.ok) << log;
    }
}

// A start-up folder whose check holds.
void signAutorun(fs::path const& dir) {
    FileRig::write(dir / "autorun.json", R"({"scripts":[{"path":"start.sh"}]})");
    FileRig::write(dir / "start.sh", "echo start\n");
    FileRig::write(dir / "autorun.check", autorun::expectedCheck(dir.string(), {}, nullptr));
}

TEST(RemoteAutorun, TheRebootWaitsForEveryCheck) {
    FileRig f;
    std::atomic<int> reboots{0};
    f.rig.change([&](RemoteServer::Settings& s) {
        s.reboot = [&] {
            reboots.fetch_add(1);
            return true;  // a restart on its way
        };
    });
    std::string const program = (f.card() / "Orvelin").string();
    std::string reply = f.rig.post("/reboot", "");
    EXPECT_EQ(statusOf(reply), 409);
    EXPECT_EQ(bodyOf(reply), "not rebooting: " + program + ": autorun.json is missing - the unit would start stock\n");
    signAutorun(f.card() / "Orvelin");
    reply = f.rig.post("/reboot", "");
    EXPECT_EQ(statusOf(reply), 200);
    EXPECT_EQ(bodyOf(reply), "rebooting\n");
    EXPECT_TRUE(waitUntil([&] { return reboots.load() == 1; }));
    // The root's own autorun folder is tested too.
    signAutorun(f.card() / "autorun");
    FileRig::write(f.card() / "autorun/start.sh", "echo changed\n");
    reply = f.rig.post("/reboot", "");
    EXPECT_EQ(statusOf(reply), 409);
    EXPECT_EQ(bodyOf(reply), "not rebooting: " + (f.card() / "autorun").string() +
                                 ": autorun.json or a script it lists changed since autorun.check was written - the "
                                 "unit would start stock\n");
    EXPECT_EQ(reboots.load(), 1);
}

// A refused reboot names the start-up file at fault and what is wrong with it;
// a change the check does not vouch for is named by what the files held when
// the check last held in this run (at the server's start, after an upload, at
// a reboot that went).
TEST(RemoteAutorun, ARefusedRebootNamesTheFileAtFault) {
    enum class Checked { never, atStart, byUpload, byReboot };
    struct Case {
        char const* what;
        Checked checked;
        char const* file;
        char const* bytes;  // null: the file removed
        std::string reason;
    };
    std::string const two = R"({"scripts":[{"path":"start.sh"},{"path":"more.sh"}]})";
    Case const cases[] = {
        {"the list gone", Checked::byReboot, "autorun.json", nullptr, "autorun.json is missing"},
        {"the list emptied", Checked::byReboot, "autorun.json", "", "autorun.json is empty"},
        {"no script listed", Checked::byReboot, "autorun.json", R"({"scripts":[]})", "autorun.json lists no scripts"},
        {"a script above the folder", Checked::byReboot, "autorun.json", R"({"scripts":[{"path":"../x.sh"}]})",
         "autorun.json lists a script outside its folder: \"../x.sh\""},
        {"the list listing itself", Checked::byReboot, "autorun.json",
         R"({"scripts":[{"path":"start.sh"},{"path":"Autorun.JSON"}]})",
         "autorun.json lists itself as a script: \"Autorun.JSON\""},
        {"a script not on the card", Checked::byReboot, "autorun.json", R"({"scripts":[{"path":"gone.sh"}]})",
         "autorun.json lists gone.sh, which isn't on the card"},
        {"a script emptied", Checked::byReboot, "more.sh", "", "more.sh is empty"},
        {"a script sh -n refuses", Checked::byReboot, "more.sh", "if then fi (\n",
         "more.sh has a shell syntax error (sh -n)"},
        {"the check gone", Checked::byReboot, "autorun.check", nullptr, "autorun.check is missing"},
        {"the second script changed", Checked::byReboot, "more.sh", "echo other\n",
         "more.sh changed since it was checked"},
        {"the first script changed", Checked::atStart, "start.sh", "echo other\n",
         "start.sh changed since it was checked"},
        {"a script changed after an upload", Checked::byUpload, "start.sh", "echo other\n",
         "start.sh changed since it was checked"},
        {"the list changed", Checked::byReboot, "autorun.json",
         R"({"scripts":[{"path":"start.sh"}, {"path":"more.sh"}]})", "autorun.json changed since it was checked"},
        {"the check changed", Checked::byReboot, "autorun.check", "0000", "autorun.check changed since it was written"},
        {"a change no check saw", Checked::never, "start.sh", "echo other\n",
         "autorun.json or a script it lists changed since autorun.check was written"},
    };
    auto reboot = [](int port) {
        Client c(port);
        if (!c.ok() || !c.send("POST /reboot HTTP/1.0\r\nContent-Length: 0\r\n\r\n"))
            return std::string("(no connection)");
        return c.readAll();
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        FileRig f;
        fs::path const dir = f.card() / "Orvelin";
        FileRig::write(dir / "autorun.json", two);
        FileRig::write(dir / "start.sh", "echo start\n");
        FileRig::write(dir / "more.sh", "echo more\n");
        FileRig::write(dir / "autorun.check", autorun::expectedCheck(dir.string(), {}, nullptr));
        int port = f.rig.port;
        std::shared_ptr<RemoteServer> later;
        if (c.checked == Checked::atStart) {
            RemoteServer::Settings settings;
            settings.log = [](std::string const&) {};
            settings.reboot = [] { return false; };
            later = RemoteServer::create(std::move(settings));
            ASSERT_TRUE(later->start("127.0.0.1", 0, dir.string(), "", f.card().string()));
            port = later->port();
        } else if (c.checked == Checked::byUpload) {
            ASSERT_EQ(statusOf(f.put("/card-file?path=Orvelin/more.sh", "echo more\n")), 200);
        } else if (c.checked == Checked::byReboot) {
            ASSERT_EQ(bodyOf(f.rig.post("/reboot", "")), "rebooting\n");
        }
        if (c.bytes) {
            FileRig::write(dir / c.file, c.bytes);
        } else {
            ASSERT_TRUE(fs::remove(dir / c.file));
        }
        std::string const reply = reboot(port);
        EXPECT_EQ(statusOf(reply), 409);
        EXPECT_EQ(bodyOf(reply),
                  "not rebooting: " + dir.string() + ": " + c.reason + " - the unit would start stock\n");
        if (later)
            later->stop();
    }
}

// The main loop names the save a reboot would cut short: refused while it
// runs, the reboot goes ahead once it has ended.
TEST(RemoteAutorun, TheRebootWaitsForARunningSave) {
    FileRig f;
    std::atomic<int> reboots{0};
    std::atomic<bool> saving{true};
    f.rig.change([&](RemoteServer::Settings& s) {
        s.reboot = [&] {
            reboots.fetch_add(1);
            return true;  // a restart on its way
        };
    });
    f.rig.answer = [&](RemoteServer::Job const& job) {
        return job.kind == RemoteServer::Job::Kind::Reboot && saving.load() ? "a save is running" : "";
    };
    signAutorun(f.card() / "Orvelin");
    std::string reply = f.rig.post("/reboot", "");
    EXPECT_EQ(statusOf(reply), 409);
    EXPECT_EQ(bodyOf(reply), "not rebooting: a save is running - try again when it has ended\n");
    saving = false;
    reply = f.rig.post("/reboot", "");
    EXPECT_EQ(statusOf(reply), 200);
    EXPECT_EQ(bodyOf(reply), "rebooting\n");
    EXPECT_TRUE(waitUntil([&] { return reboots.load() > 0; }));
    EXPECT_EQ(reboots.load(), 1) << "rebooted while the save ran";
}

// The reboot runs only on the main loop's answer that no save runs. Whenever
// that answer may have come and the reboot then does not go (its command
// failed, or the request stopped waiting first), a call-off of the same
// reboot follows, so the main loop starts saves again.
TEST(RemoteAutorun, TheRebootGoesOnlyOnAnAnswerAndCallsOffWhatDidNotGo) {
    using Kind = RemoteServer::Job::Kind;
    struct Case {
        char const* name;
        bool answered;       // the main loop answers within the wait
        char const* answer;  // its answer
        bool goes;           // the reboot command starts a restart
        bool throws;         // the reboot command throws instead
        int status;
        std::string body;
        bool rebooted;
        bool calledOff;
    } const cases[] = {
        {"no save runs, the reboot goes", true, "", true, false, 200, "rebooting\n", true, false},
        {"no save runs, the reboot command fails", true, "", false, false, 200, "rebooting\n", true, true},
        {"no save runs, the reboot command throws", true, "", true, true, 200, "rebooting\n", true, true},
        {"a save runs", true, "a save is running", true, false, 409,
         "not rebooting: a save is running - try again when it has ended\n", false, false},
        {"no answer within the wait", false, "", true, false, 503, "reboot: timeout\n", false, true},
    };
    FileRig f;
    signAutorun(f.card() / "Orvelin");
    f.rig.paused = true;  // this test answers as the main loop
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> reboots{0};
        f.rig.change([&](RemoteServer::Settings& s) {
            s.reboot = [&] {
                reboots.fetch_add(1);
                if (c.throws)
                    throw std::runtime_error("no reboot");
                return c.goes;
            };
            s.rebootWaitMs = c.answered ? 300000 : 0;
        });
        std::vector<std::pair<Kind, std::string>> jobs;
        auto take = [&] {
            for (auto const& job : f.rig.server->takeJobs()) {
                jobs.emplace_back(job->kind, job->arg);
                if (c.answered)
                    job->answer.set_value(c.answer);
            }
        };
        std::atomic<bool> done{false};
        std::string reply;
        std::thread asker([&] {
            reply = f.rig.post("/reboot", "");
            done.store(true);
        });
        EXPECT_TRUE(waitUntil([&] { return done.load(); }, take));
        asker.join();
        ASSERT_TRUE(waitUntil([&] { return f.rig.server->connections() == 0; }));
        take();
        EXPECT_EQ(statusOf(reply), c.status);
        EXPECT_EQ(bodyOf(reply), c.body);
        EXPECT_EQ(reboots.load(), c.rebooted ? 1 : 0);
        ASSERT_FALSE(jobs.empty());
        EXPECT_EQ(jobs[0].first, Kind::Reboot);
        EXPECT_FALSE(jobs[0].second.empty()) << "the reboot is named for its call-off";
        if (c.calledOff) {
            ASSERT_EQ(jobs.size(), 2u);
            EXPECT_EQ(jobs[1], std::make_pair(Kind::RebootOff, jobs[0].second));
        } else {
            EXPECT_EQ(jobs.size(), 1u) << "called off a reboot that goes, or one never held";
        }
    }
}

}  // namespace
}  // namespace orvl::test
