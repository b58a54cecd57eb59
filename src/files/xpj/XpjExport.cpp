#include "files/xpj/XpjExport.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "files/FileNames.h"
#include "files/ProjectJson.h"
#include "files/SafeWrite.h"
#include "files/StorageRoots.h"
#include "files/Wav.h"
#include "files/legacy/Snd.h"
#include "files/xpj/CutSave.h"
#include "files/xpj/XpjContainer.h"
#include "files/xpj/XpjMainComp.h"
#include "files/xpj/XpjMixer.h"
#include "files/xpj/XpjProgram.h"
#include "files/xpj/XpjProjectFields.h"
#include "files/xpj/XpjTracks.h"
#include "files/xpj/XpjReuse.h"
#include "files/xpj/XpjSamples.h"
#include "files/xpj/XpjTemplates.h"
#include "platform/Log.h"
#include "platform/RegularFile.h"

namespace orvl {

using Json = nlohmann::json;
namespace fs = std::filesystem;

std::string stockXpjSkeletonPath() {
    if (char const* env = std::getenv("ORVL_XPJ_SKELETON"))
        return env;
    return "/usr/share/Akai/AC50/TempProjects/Temp-Project.xpj";
}

std::string xpjDataFolder(std::string const& xpjPath) {
    fs::path const p(xpjPath);
    return (p.parent_path() / (p.stem().string() + "_[ProjectData]")).string();
}

namespace {

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string foldedCanonical(std::string const& path) {
    std::error_code ec;
    fs::path const p = fs::weakly_canonical(path, ec);
    return foldFileName(ec ? path : p.string());
}

bool regularFile(std::string const& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// A sample's source as one look through the save's operations sees it.
enum class Source { file, none, noCard };
Source sourceAt(XpjFileOps& files, std::string const& path) {
    Seen const seen = files.seen(path);
    if (seen == Seen::noCard)
        return Source::noCard;
    return seen == Seen::there && regularFile(path) ? Source::file : Source::none;
}

bool exists(std::string const& path) {
    std::error_code ec;
    auto const st = fs::status(path, ec);
    return st.type() != fs::file_type::not_found && st.type() != fs::file_type::none;
}

using Removal = XpjFileOps::Removal;

// A sample's own file path: relative ones lie in the data folder, never the
// working folder.
std::string ownFilePath(Sample const& s, std::string const& folder) {
    if (s.file.empty())
        return {};
    fs::path const p(s.file);
    return p.is_absolute() ? s.file : (fs::path(folder) / p).string();
}

}  // namespace

bool isLeftoverName(std::string const& n) {
    auto starts = [&](char const* prefix) { return n.rfind(prefix, 0) == 0; };
    if (n.size() >= 12 && (starts(".orvl-stage-") || starts(".orvl-aside-")))
        return true;
    return n.size() >= 10 && (starts(".orvl-old-") || n.compare(n.size() - 9, 9, ".orvl-old") == 0);
}

void removeLeftovers(std::string const& folder, std::set<std::string> const& keep, XpjFileOps& files) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    std::vector<fs::path> doomed;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string const name = it->path().filename().string();
        if (!isLeftoverName(name) || keep.count(foldFileName(name)))
            continue;
        std::error_code tec;
        auto type = it->symlink_status(tec).type();
        if (type == fs::file_type::symlink || type == fs::file_type::none || tec)
            type = it->status(tec).type();
        if (type == fs::file_type::regular)
            doomed.push_back(it->path());
    }
    for (fs::path const& p : doomed)
        files.remove(p.string());
}

std::string XpjCommit::unusedDataName(bool aside) {
    unsigned& n = aside ? asideCount_ : stageCount_;
    for (;; ++n) {
        std::string const name = std::string(aside ? ".orvl-aside-" : ".orvl-stage-") + std::to_string(n) + ".wav";
        if (!keep_.count(foldFileName(name))) {
            ++n;
            return (fs::path(folder_) / name).string();
        }
    }
}

std::string XpjCommit::stageFile(std::string const& target) {
    std::string staged = unusedDataName(false);
    staging_.emplace_back(staged, target);
    return staged;
}

bool XpjCommit::copyAside(std::uint32_t id, std::string const& origin) {
    std::string const aside = unusedDataName(true);
    if (!files_.copy(origin, aside)) {
        if (files_.remove(aside) != Removal::removed)
            asidesUnsure_.push_back(fs::path(aside).filename().string());
        return false;
    }
    asides_.push_back({id, {aside, origin}});
    return true;
}

std::string const* XpjCommit::asideOf(std::uint32_t id) const {
    for (auto const& a : asides_)
        if (a.first == id)
            return &a.second.first;
    return nullptr;
}

void XpjCommit::rollBackCommit() {
    for (auto it = journal_.rbegin(); it != journal_.rend(); ++it) {
        bool const undone = it->second.empty() ? files_.remove(it->first) != Removal::failed
                                               : files_.rename(it->second, it->first);
        undoneAll_ = undoneAll_ && undone;
    }
    journal_.clear();
}

void XpjCommit::removeAsideCopies() {
    for (auto const& a : asides_)
        if (files_.remove(a.second.first) != Removal::removed)
            asidesUnsure_.push_back(fs::path(a.second.first).filename().string());
    asides_.clear();
}

void XpjCommit::record(SaveLeftovers::Save save) {
    if (!record_)
        return;
    save.folder = storage::normalPath(folder_);
    save.madeFolder = madeFolder_;
    save.card = card_;
    record_->add(std::move(save));
}

bool XpjCommit::endLandedAway(std::string* error) {
    // The backups and aside copies it could not remove: the sweep tells by
    // the temporary whether the project file's move reached the card.
    SaveLeftovers::Save save;
    save.projectFile = fs::path(xpjPath_).filename().string();
    save.moves = moves_;
    save.asides = std::move(asidesUnsure_);
    asidesUnsure_.clear();
    record(std::move(save));
    if (error)
        *error = storage::kNoCardError;
    return false;
}

bool XpjCommit::abandonExport(std::string const& message, std::string* error) {
    SaveLeftovers::Save save;
    fs::path const project(xpjPath_);
    bool const xpj = foldFileName(project.extension().string()) == ".xpj";
    if (cutOff_) {
        // The commit stopped at a card it could not see: nothing more is
        // tried. All it began is recorded, for the card to settle once back.
        for (auto const& st : staging_)
            save.staged.push_back(fs::path(st.first).filename().string());
        for (auto const& a : asides_)
            save.asides.push_back(fs::path(a.second.first).filename().string());
        for (std::string& n : asidesUnsure_)
            save.asides.push_back(std::move(n));
        staging_.clear();
        asides_.clear();
        asidesUnsure_.clear();
        tempProject_.clear();
        if (xpj) {
            save.moves = moves_;
            save.projectFile = project.filename().string();
        }
        record(std::move(save));
        if (error)
            *error = saveCardThere(folder_) ? message : std::string(storage::kNoCardError);
        return false;
    }
    // Each staged file with what its writer may have left beside it: a
    // writer's own removal of its temporary may have met the card away.
    std::vector<std::pair<std::string, Removal>> removals;
    for (auto const& s : staging_) {
        Removal r = files_.remove(s.first);
        for (char const* suffix : kWriterTemporaries)
            if (files_.remove(tempPathFor(s.first, suffix)) == Removal::failed)
                r = Removal::failed;
        removals.emplace_back(fs::path(s.first).filename().string(), r);
    }
    staging_.clear();
    std::vector<std::string> asidesLeft = std::move(asidesUnsure_);
    asidesUnsure_.clear();
    if (!asides_.empty()) {
        files_.sync(folder_);
        for (auto const& a : asides_) {
            if (files_.rename(a.second.first, a.second.second))
                continue;
            if (files_.copy(a.second.first, a.second.second) && files_.remove(a.second.first) != Removal::failed)
                continue;
            asidesLeft.push_back(fs::path(a.second.first).filename().string());
        }
        asides_.clear();
    }
    // An undo of the commit that did not hold leaves the temporary: it is
    // what tells that the old project file stands and takes its backups back.
    Removal const temp = tempProject_.empty() ? Removal::removed
                         : undoneAll_         ? files_.remove(tempProject_)
                                              : Removal::failed;
    tempProject_.clear();
    // With the card away (or another in the slot) a file not found may be on
    // it still, out of reach, and a move reported failed may have reached it:
    // it is recorded, to be removed or put back once that card is back.
    bool const away = !saveCardThere(folder_);
    auto const left = [away](Removal r) { return r == Removal::failed || (away && r == Removal::absent); };
    for (auto const& [name, removal] : removals)
        if (left(removal))
            save.staged.push_back(name);
    if (away)
        save.asides = std::move(asidesLeft);
    if (xpj && !moves_.empty() && (away || !undoneAll_))
        save.moves = moves_;
    if (xpj && (left(temp) || !save.moves.empty()))
        save.projectFile = project.filename().string();
    bool const nothingLeft = save.staged.empty() && save.asides.empty() && save.moves.empty() && save.projectFile.empty();
    if (madeFolder_ && !away && nothingLeft)
        files_.removeFolder(folder_);  // only while empty
    if (!nothingLeft || (away && madeFolder_))
        record(std::move(save));
    if (error)
        *error = away ? std::string(storage::kNoCardError) : message;
    return false;
}

bool XpjCommit::commit(std::string const& tempProject, std::string const& xpjPath) {
    bool ok = true;
    for (auto const& [staged, target] : staging_) {
        // A target not seen to be missing is kept as a backup; one that
        // cannot be seen (the card gone) stops the commit before it begins.
        Seen const seen = files_.seen(target);
        if (seen == Seen::unknown || seen == Seen::noCard) {
            cutOff_ = true;
            ok = false;
            break;
        }
        std::string backup;
        if (seen == Seen::there)
            backup = tempPathFor(target, ".orvl-old");
        // Noted before it is tried: a card pulled as it happens may have
        // taken the move while reporting it failed.
        moves_.push_back({fs::path(target).filename().string(), fs::path(backup).filename().string()});
        // A rename reported failed may have reached the card all the same:
        // what the card shows then is undone with the rest, and a card that
        // shows nothing is left to tell it once back.
        auto const moved = [this](std::string const& from, std::string const& to) {
            Seen const a = files_.seen(from);
            Seen const b = files_.seen(to);
            if (a == Seen::unknown || a == Seen::noCard || b == Seen::unknown || b == Seen::noCard)
                cutOff_ = true;
            return a == Seen::absent && b == Seen::there;
        };
        if (!backup.empty() && !files_.rename(target, backup)) {
            if (moved(target, backup))
                journal_.emplace_back(target, backup);
            ok = false;
            break;
        }
        if (!files_.rename(staged, target)) {
            if (!backup.empty() && !files_.rename(backup, target))
                undoneAll_ = false;
            else if (backup.empty() && moved(staged, target))
                journal_.emplace_back(target, "");
            ok = false;
            break;
        }
        journal_.emplace_back(target, backup);
    }
    bool projectUnseen = false;  // whether the project file moved is the card's to tell
    if (ok) {
        files_.sync(folder_);
        ok = files_.rename(tempProject, xpjPath);
        // Reported failed, it may have reached the card all the same: the
        // temporary tells. One that cannot be seen leaves it to the card.
        if (!ok) {
            Seen const temp = files_.seen(tempProject);
            if (temp == Seen::absent && files_.seen(xpjPath) == Seen::there)
                ok = true;
            else if (temp != Seen::there)
                cutOff_ = projectUnseen = true;
        }
    }
    if (!ok) {
        // Undone only while the old project file is known to stand: under a
        // new one the old samples would make a mix. The temporary goes once
        // all is undone; until then it tells the card's own settling which
        // way the commit went.
        if (!projectUnseen) {
            rollBackCommit();
            if (undoneAll_)
                files_.remove(tempProject);
        }
        return false;
    }
    files_.sync(folder_);
    staging_.clear();
    for (auto const& j : journal_)
        if (!j.second.empty())
            files_.remove(j.second);
    journal_.clear();
    removeAsideCopies();
    removeLeftovers(folder_, keep_, files_);
    files_.sync(folder_);
    if (!saveCardThere(folder_)) {
        landedAway_ = true;
        return false;
    }
    asidesUnsure_.clear();
    return true;
}

namespace {

struct Skeleton {
    bool usable = false;
    std::string header;
    Json json;
};

Skeleton readSkeleton() {
    Skeleton s;
    std::string error;
    std::string const text = readXpjText(stockXpjSkeletonPath(), &error);
    s.usable = !text.empty() && parseXpjText(text, &s.header, &s.json);
    return s;
}

// A save cut off in the folder before, which could not be put back.
constexpr char kEarlierSaveStuck[] = "An earlier save cut off here cannot be put back";

bool fail(std::string* error, char const* message) {
    if (error)
        *error = message;
    return false;
}

// A failed write's message, saying so when the card is full (the cause the
// musician can act on).
bool abandonFor(XpjCommit& commit, std::string message, int cause, std::string* error) {
    if (cause == ENOSPC)
        message += ": the card is full";
    return commit.abandonExport(message, error);
}

// The data folder stage: samples written, copied or converted under staged
// names, the project file under its temporary name, then the commit.
bool writeDataFolder(Project const& project, AudioPool const& pool, std::string const& path, Json& base,
                     std::string const& header, XpjPieces const& pieces,
                     std::map<std::uint32_t, std::string> const& stems, std::string* error,
                     std::atomic<float>* progress, XpjSampleSkip const& skip, XpjWritten* written,
                     XpjFileOps& files, SaveLeftovers* record, SaveCard const& saveCard) {
    std::string const folder = xpjDataFolder(path);
    // The card the save began on: all it leaves is recorded against it.
    std::string const& card = saveCard.identity();
    Seen const found = files.seen(folder);
    std::error_code ec;
    // Not there with the folders above it: all of them are made. Not seen
    // for the card: none is made, and the card's going is told below.
    bool const madeFolder = found == Seen::absent || (found == Seen::unknown &&
                                                      fs::symlink_status(folder, ec).type() == fs::file_type::not_found);
    if (found == Seen::unknown && !madeFolder)
        return fail(error, "Cannot create project folder");
    // The card gone once the folder may have been made: it may be on the card.
    auto const cardWent = [&] {
        if (madeFolder && record) {
            SaveLeftovers::Save made;
            made.folder = storage::normalPath(folder);
            made.madeFolder = true;
            made.card = card;
            record->add(std::move(made));
        }
        return fail(error, storage::kNoCardError);
    };
    if (!files.makeFolders(folder, ec)) {
        // A making reported failed may have made it all the same: it goes while empty.
        if (saveCardThere(folder) && (!madeFolder || files.removeFolder(folder) || saveCardThere(folder)))
            return fail(error, ec == std::errc::no_such_device ? storage::kNoCardError : "Cannot create project folder");
        return cardWent();
    }

    std::set<std::string> keep;
    for (Sample const& s : project.samples)
        if (!s.file.empty()) {
            std::string const last = fs::path(s.file).filename().string();
            if (!last.empty())
                keep.insert(foldFileName(last));
        }
    if (!madeFolder) {
        // A commit an earlier save was cut off in is settled first: its
        // backups are what put the old save back.
        CutSaveLook look;
        for (Sample const& s : project.samples)
            look.targets.push_back(fs::path(s.file).filename().string());
        look.mayRemove = [&keep](std::string const& n) { return !keep.count(foldFileName(n)); };
        // One it cannot settle keeps its backups: the clean-up below would
        // remove them, and a failure of this save would leave a mix.
        CutSaveDoubt doubt;
        if (settleCutSave(folder, look, files, &doubt) == CutSaveEnd::unsettled) {
            if (!saveCardThere(folder))
                return cardWent();
            return fail(error, doubt.wholeFolder ? "Cannot read project folder" : kEarlierSaveStuck);
        }
    }
    removeLeftovers(folder, keep, files);
    auto targetOf = [&](Sample const& s) { return (fs::path(folder) / (stems.at(s.id) + ".wav")).string(); };
    std::set<std::string> targets;
    for (Sample const& s : project.samples)
        targets.insert(foldedCanonical(targetOf(s)));

    XpjCommit commit(folder, keep, files);
    commit.recordLeftoversIn(record, path, madeFolder, card);

    // Aside copies: a source that another sample's file will overwrite.
    bool asideFailed = false;
    for (Sample const& s : project.samples) {
        SampleAudio const* audio = pool.get(s.id);
        std::string source;
        if (audio) {
            if (audio->sourcePath.empty() || contentHashOf(audio->data) != audio->contentHash ||
                !sourceStillThere(*audio))
                continue;
            source = audio->sourcePath;
        } else {
            source = ownFilePath(s, folder);
            if (source.empty() || lowerAscii(fs::path(source).extension().string()) != ".wav")
                continue;
            Source const at = sourceAt(files, source);
            if (at == Source::noCard) {
                commit.removeAsideCopies();
                return commit.abandonExport("Cannot copy sample", error);
            }
            if (at != Source::file || !pathAllowed(source, {&folder}))
                continue;
        }
        std::string const canonical = foldedCanonical(source);
        if (canonical == foldedCanonical(targetOf(s)) || !targets.count(canonical))
            continue;
        if (!commit.copyAside(s.id, source) && !audio)
            asideFailed = true;
    }
    if (asideFailed) {
        commit.removeAsideCopies();
        return commit.abandonExport("Cannot copy sample", error);
    }

    std::size_t const n = project.samples.size();
    std::size_t i = 0;
    for (Sample const& s : project.samples) {
        if (progress)
            progress->store(static_cast<float>(i) * 0.95f / static_cast<float>(n == 0 ? 1 : n));
        ++i;
        std::string const target = targetOf(s);
        std::string const& stem = stems.at(s.id);
        SampleAudio const* audio = pool.get(s.id);
        std::string const* aside = commit.asideOf(s.id);
        if (audio && audio->channels > 0 && audio->frames() > 0) {
            bool write = true;
            std::string const* source = nullptr;
            if (aside) {
                source = aside;
            } else if (skip && skip(s, target)) {
                write = false;
            } else if (sampleWavInPlace(s, *audio, target)) {
                write = false;
            } else if (!audio->sourcePath.empty() && !exists(audio->sourcePath) && regularFile(target) &&
                       contentHashOf(audio->data) == audio->contentHash &&
                       wavHoldsAudio(target, audio->data, audio->channels)) {
                if (detail::fileSlicesKept(s, *audio, detail::ownSlices(s, audio->frames())))
                    write = false;
                else
                    source = &target;
            }
            if (!write)
                continue;
            std::string const staged = commit.stageFile(target);
            bool ok;
            errno = 0;
            if (s.slices.empty() && !audio->fileSliceStarts.empty()) {
                // The writer would carry the file's slices over, and they
                // would come back at the next load: encode the audio alone.
                SampleAudio plain;
                plain.rate = audio->rate;
                plain.channels = audio->channels;
                plain.data = audio->data;
                ok = files.writeSample(s, plain, staged, nullptr);
            } else {
                ok = files.writeSample(s, *audio, staged, source);
            }
            if (!ok) {
                int const cause = errno;
                return abandonFor(commit, "Cannot write sample " + stem, cause, error);
            }
            continue;
        }
        std::string const own = ownFilePath(s, folder);
        std::string const file = aside ? *aside : own;
        if (file.empty() || (!aside && !pathAllowed(own, {&folder})))
            continue;
        // A file the card kept from sight is not taken for one not there:
        // the project would name a sample file the save never wrote.
        Source const at = sourceAt(files, file);
        if (at == Source::noCard)
            return commit.abandonExport("Cannot copy sample " + stem, error);
        if (lowerAscii(fs::path(own).extension().string()) == ".wav" && at == Source::file) {
            std::error_code eq;
            if (!fs::equivalent(file, target, eq) || eq) {
                std::string const staged = commit.stageFile(target);
                errno = 0;
                if (!files.copy(file, staged)) {
                    int const cause = errno;
                    return abandonFor(commit, "Cannot copy sample " + stem, cause, error);
                }
            }
            if (written)
                written->emplace_back(s.id, target);
            continue;
        }
        std::FILE* f = openRegularStream(own.c_str());
        snd::Layout layout;
        bool const isSnd = f && snd::layoutOf(f, layout);
        if (f)
            std::fclose(f);
        if (!isSnd)
            continue;
        std::string const staged = commit.stageFile(target);
        errno = 0;
        if (!files.convertSnd(own, staged)) {
            int const cause = errno;
            return abandonFor(commit, "Cannot write sample " + stem, cause, error);
        }
        if (written)
            written->emplace_back(s.id, target);
    }

    std::string const temp = tempPathFor(path, ".tmp");
    commit.writingProjectFile(temp);
    errno = 0;
    bool wrote = false;
    try {
        // Printed straight into the file: neither the whole text nor its
        // events' trees are ever held.
        wrote = files.writeProjectFile(temp, [&](XpjTextOut& out) { writeXpjText(header, base, &pieces, out); });
    } catch (...) {
        commit.abandonExport("Cannot write project file", nullptr);
        throw;
    }
    if (!wrote) {
        int const cause = errno;
        return abandonFor(commit, "Cannot write project file", cause, error);
    }
    base = Json();
    if (!commit.commit(temp, path))
        return commit.landedAsTheCardWent() ? commit.endLandedAway(error)
                                            : commit.abandonExport("Cannot write project file", error);
    if (progress)
        progress->store(1.0f);
    return true;
}

}  // namespace

bool writeXpjProject(Project const& project, AudioPool const& pool, std::string const& path, std::string* error,
                     std::atomic<float>* progress, XpjSampleSkip const& skip, XpjWritten* written,
                     XpjExportSeams const& seams, bool useKept) {
    SaveCard const saveCard(path);
    if (saveCard.gone(path))
        return fail(error, storage::kNoCardError);
    Skeleton skeleton = readSkeleton();
    // The kept document's event lists stay text until the file is written.
    XpjPieces pieces;
    Json base;
    std::string header;
    bool haveBase = false;
    if (useKept && !project.xpjSource.str().empty())
        haveBase = parseXpjText(project.xpjSource.str(), &header, &base, &pieces);
    if (!haveBase) {
        if (!skeleton.usable)
            return fail(error, "Project template not found");
        base = skeleton.json;
        header = skeleton.header;
    }
    Json& projectObject = base["data"];

    XpjTemplates templates;
    collectXpjTemplates(templates, projectObject, &pieces);
    if (!templates.complete() && skeleton.usable)
        collectXpjTemplates(templates, skeleton.json["data"]);
    if (!templates.complete())
        return fail(error, "Project template incomplete");

    // Step 1: the file stems and the kept entries.
    auto const stems = xpjFileStems(project);
    std::map<std::uint32_t, Json> keptEntries;  // copies: the fills may change the list
    if (haveBase && projectObject.is_object()) {
        auto list = projectObject.find("samples");
        if (list != projectObject.end() && list->is_array()) {
            std::vector<bool> given(list->size(), false);
            auto fileNameOf = [](std::string const& p) { return fs::path(p).filename().string(); };
            for (Sample const& s : project.samples) {
                if (s.file.empty())
                    continue;
                fs::path const p(s.file);
                std::string const dir = p.parent_path().filename().string();
                bool const local = p.parent_path().empty() ||
                                   (dir.size() >= 14 && dir.compare(dir.size() - 14, 14, "_[ProjectData]") == 0);
                if (!local)
                    continue;
                std::string const key = foldFileName(p.filename().string());
                for (std::size_t k = 0; k < list->size(); ++k) {
                    Json const& c = (*list)[k];
                    if (given[k] || !c.is_object())
                        continue;
                    if (foldFileName(fileNameOf(jsonString(c, "path", ""))) == key) {
                        given[k] = true;
                        keptEntries[s.id] = c;
                        break;
                    }
                }
            }
            for (Sample const& s : project.samples) {
                if (keptEntries.count(s.id))
                    continue;
                for (std::size_t k = 0; k < list->size(); ++k) {
                    Json const& c = (*list)[k];
                    if (given[k] || !c.is_object())
                        continue;
                    auto name = c.find("name");
                    if (name != c.end() && name->is_string() && *name == stems.at(s.id)) {
                        given[k] = true;
                        keptEntries[s.id] = c;
                        break;
                    }
                }
            }
        }
    }
    XpjExportState state{project, pool, stems, templates, xpjBaseTracks(projectObject), haveBase, &keptEntries};
    state.pieces = &pieces;
    XpjTrackList const trackList = exportXpjTracks(projectObject, state);
    exportXpjSequences(projectObject, state, trackList);
    songsToStock(projectObject, project);
    exportXpjClipTransport(projectObject, trackList);
    if (seams.fill)
        seams.fill(projectObject);

    // Step 6: the samples list.
    Json samples = Json::array();
    for (Sample const& s : project.samples) {
        auto kept = keptEntries.find(s.id);
        samples.push_back(kept != keptEntries.end() ? xpjSampleEntry(kept->second, true, s, stems.at(s.id))
                                                    : xpjSampleEntry(templates.sample, false, s, stems.at(s.id)));
    }
    projectObject["samples"] = std::move(samples);
    projectFieldsToStock(projectObject, project, haveBase);
    mainCompToStock(projectObject, project.mainComp);
    mixerToStock(projectObject, project);
    currentIndexesToStock(projectObject, project, trackList.makers.size());

    // The own document, each sample's file a bare name in the data folder,
    // printed into the file in its place.
    projectObject["orvlProject"] = pieces.later([&project, &stems](XpjTextOut& out) {
        Project copy = project;
        for (Sample& s : copy.samples)
            s.file = stems.at(s.id) + ".wav";
        writeProjectJsonText(copy, out.text(), [&out](std::string&) { out.spill(); });
    });

    return writeDataFolder(project, pool, path, base, header, pieces, stems, error, progress, skip, written,
                           seams.files ? *seams.files : plainFileOps(), seams.leftovers, saveCard);
}

bool exportXpj(Project const& project, AudioPool const& pool, std::string const& path, std::string* error,
               std::atomic<float>* progress, XpjSampleSkip const& skip, XpjWritten* written,
               XpjExportSeams const& given) {
    XpjExportSeams seams = given;
    if (!seams.leftovers)
        seams.leftovers = &saveLeftovers();
    SaveCard const card(path);
    // What earlier saves left on a card now back goes first; then no sweep
    // touches this save's folder while it writes there.
    SaveLeftovers::Claim const claim(*seams.leftovers, storage::normalPath(xpjDataFolder(path)));
    std::string firstError;
    try {
        return writeXpjProject(project, pool, path, error, progress, skip, written, seams, true);
    } catch (std::exception const& e) {
        firstError = e.what();
    }
    // One mistyped member of the kept maker data would fail every save; the
    // own document carries the whole project, so save it on the skeleton.
    if (!project.xpjSource.str().empty()) {
        logLine("export: kept maker data unusable (%s), saving on the skeleton",
                firstError.c_str());
        try {
            return writeXpjProject(project, pool, path, error, progress, skip, written, seams, false);
        } catch (std::exception const& e) {
            firstError = e.what();
        }
    }
    return fail(error, ("Damaged project data: " + firstError).c_str());
}

}  // namespace orvl
