#include "files/xpj/AutoSave.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <sys/stat.h>

#include "files/ProjectPaths.h"
#include "platform/ThreadPolicy.h"
#include "platform/WorkerGuard.h"
#include "settings/Storage.h"

namespace orvl {

namespace fs = std::filesystem;

namespace {

using AudioMap = std::map<std::uint32_t, std::shared_ptr<SampleAudio const>>;

// True when the known record says the file at `wav` holds this very audio
// object with these slices.
bool fileIsCurrent(AutoSaver::SavedMap const& known, AudioMap const& audio, Sample const& s, std::string const& wav) {
    auto const k = known.find(s.id);
    auto const a = audio.find(s.id);
    if (k == known.end() || a == audio.end() || !a->second)
        return false;
    AutoSaver::SavedSample const& r = k->second;
    if (r.path != wav)
        return false;
    std::shared_ptr<SampleAudio const> const alive = r.audio.lock();
    if (!alive || alive != a->second)
        return false;
    if (r.slices.size() != s.slices.size() || !std::equal(r.slices.begin(), r.slices.end(), s.slices.begin()))
        return false;
    std::error_code ec;
    return fs::exists(wav, ec) && !ec;
}

}  // namespace

ProjectExportFn exporterOr(ProjectExportFn const& seam) {
    if (seam)
        return seam;
    return [](Project const& project, AudioPool const& pool, std::string const& path, std::string* error,
              std::atomic<float>* progress, XpjSampleSkip const& skip, XpjWritten* written) {
        return exportXpj(project, pool, path, error, progress, skip, written);
    };
}

bool keepAutoSaveAside(std::string const& projectFile, std::string& keptFolder, std::string& error,
                       XpjFileOps& files) {
    keptFolder.clear();
    // Every look and the move are made on the card this began on.
    SaveCard const card(projectFile);
    auto const noCard = [&error] {
        error = storage::kNoCardError;
        return false;
    };
    if (card.gone(projectFile))
        return noCard();
    std::string const folder = autoSaveFolder(projectFile);
    // Gone only where the project's own folder says so: a card that went at
    // the look says nothing of what it holds. A project folder that is not
    // there (renamed by a computer) took its auto-save with it.
    Seen const found = files.seen(folder);
    if (found == Seen::noCard)
        return noCard();
    if (found == Seen::absent)
        return true;
    std::error_code ec;
    if (found == Seen::unknown) {
        std::string const parent = fs::path(projectFile).parent_path().string();
        Seen const above = files.seen(parent);
        if (above == Seen::noCard)
            return noCard();
        if (above == Seen::absent ||
            (above == Seen::unknown && fs::symlink_status(parent, ec).type() == fs::file_type::not_found))
            return true;
        fs::file_type const kind = fs::status(parent, ec).type();
        error = ec && kind != fs::file_type::directory ? ec.message() : "the project's folder is not a folder";
        return false;
    }
    fs::file_status const there = fs::status(folder, ec);
    if (ec) {
        if (!saveCardThere(folder))
            return noCard();
        error = ec.message();
        return false;
    }
    if (there.type() != fs::file_type::directory) {
        error = folder + " is not a folder";
        return false;
    }
    struct stat st {};
    if (::stat(autoSaveFile(projectFile).c_str(), &st) != 0 && ::stat(folder.c_str(), &st) != 0) {
        error = std::strerror(errno);
        return saveCardThere(folder) ? false : noCard();
    }
    std::tm local{};
    std::time_t const written = st.st_mtime;
    char stamp[32] = "";
    if (::localtime_r(&written, &local) == nullptr ||
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H.%M", &local) == 0)
        std::snprintf(stamp, sizeof stamp, "%lld", static_cast<long long>(written));
    for (int n = 1; n < 1000; ++n) {
        std::string const target = keptAutoSaveFolder(projectFile, stamp, n);
        // A rename would replace an empty folder of that name: only a free name is taken.
        Seen const taken = files.seen(target);
        if (taken == Seen::there)
            continue;
        if (taken == Seen::noCard)
            return noCard();
        if (taken == Seen::unknown) {
            error = "the project's folder cannot be read";
            return false;
        }
        errno = 0;
        if (!files.rename(folder, target)) {
            int const cause = errno;
            if (!saveCardThere(folder))
                return noCard();
            error = cause != 0 ? std::string(std::strerror(cause)) : "it could not be moved";
            return false;
        }
        keptFolder = target;
        return true;
    }
    error = "no free name beside the project";
    return false;
}

bool AutoSaver::exportProject(Project const& project, AudioPool const& pool, std::string const& path,
                              std::string* error, std::atomic<float>* progress, XpjSampleSkip const& skip,
                              XpjWritten* written) const {
    return exporterOr(exporter)(project, pool, path, error, progress, skip, written);
}

void AutoSaver::start(Project const& project, AudioPool const& pool, std::string const& projectFile,
                      std::uint64_t editCount, std::uint64_t generation) {
    join();
    auto const copy = std::make_shared<Project const>(project);
    auto const poolCopy = std::make_shared<AudioPool const>(pool);
    AudioMap audio;
    for (Sample const& s : project.samples)
        audio[s.id] = pool.share(s.id);
    runCount_ = editCount;
    runPath_ = projectFile;
    runGeneration_ = generation;
    worker_.clear();
    done_.store(false);
    ok_ = false;
    ProjectExportFn const exportFn = exporterOr(exporter);
    std::string const target = autoSaveFile(projectFile);
    SavedMap known = saved;
    error_.clear();
    XpjFileOps* const ops = files ? files : &plainFileOps();

    thread_ = std::thread([this, copy, poolCopy, audio = std::move(audio), target, known = std::move(known),
                           exportFn, ops] {
        prio::background();
        std::string error;
        // The run's steps are made on the card it began on.
        SaveCard const card(target);
        // The project's folder is made again as a save would (a computer may
        // have renamed it), but never under a missing card's bare mount point.
        fs::path const folder = fs::path(target).parent_path();
        std::error_code ec;
        if (!ops->makeFolders(folder.string(), ec))
            error = ec == std::errc::no_such_device || !saveCardThere(folder.string())
                        ? std::string(storage::kNoCardError)
                        : "cannot make the folder " + folder.filename().string() + (ec ? ": " + ec.message() : "");
        auto filter = [&](Sample const& s, std::string const& wav) {
            auto const a = audio.find(s.id);
            SavedSample& r = worker_[s.id];
            r.audio = a != audio.end() ? a->second : nullptr;
            r.slices.assign(s.slices.begin(), s.slices.end());
            r.path = wav;
            return fileIsCurrent(known, audio, s, wav);
        };
        bool ok = false;
        bool const returned = error.empty() && workerGuard("auto save", [&] {
            ok = exportFn(*copy, *poolCopy, target, &error, nullptr, filter, nullptr);
        });
        ok_ = returned && ok;
        if (!ok_ && error.empty())
            error = returned ? "the copy could not be written" : "stopped by an error";
        error_ = std::move(error);
        done_.store(true);  // the thread's last touch of this object
    });
}

AutoSaver::End AutoSaver::poll(std::uint64_t savedEditCount, std::string const& projectFile,
                               std::uint64_t generation) {
    if (!thread_.joinable())
        return End::none;
    if (!done_.load())
        return End::running;
    thread_.join();
    if (projectFile != runPath_ || generation != runGeneration_) {
        // Another project's save says nothing of this one: what the run
        // wrote may be the only copy of the work dropped.
        saved.clear();
        return End::stale;
    }
    if (savedEditCount >= runCount_) {
        // Whatever the worker left (a failed one too, after the save's
        // completion removed the folder) would be offered over that save.
        discard(runPath_);
        return End::superseded;
    }
    if (!ok_)
        return End::failed;
    saved = std::move(worker_);
    worker_.clear();
    return End::saved;
}

void AutoSaver::discard(std::string const& projectFile) {
    XpjFileOps& ops = files ? *files : plainFileOps();
    SaveCard const card(projectFile);
    if (ops.remove(autoSaveFile(projectFile)) != XpjFileOps::Removal::failed)
        ops.removeAll(autoSaveFolder(projectFile));
    saved.clear();
}

void AutoSaver::join() {
    if (thread_.joinable())
        thread_.join();
}

}  // namespace orvl
