/*
 * Reads projects of either format into one result, and writes them as project files or as a
 * template folder. The factory project goes through both directions: it is built in memory,
 * exported to a scratch folder and read back like any other file. Saves put a copied preview or a
 * new template under a temporary name first and rename it into place. The functions that return
 * sample edits let the caller apply a rename to every record it holds.
 */
#include "files/xpj/ProjectFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "files/FileKinds.h"
#include "files/FileNames.h"
#include "files/ProjectPaths.h"
#include "files/SafeWrite.h"
#include "files/StorageRoots.h"
#include "files/legacy/LegacyProject.h"
#include "files/xpj/SaveLeftovers.h"
#include "files/xpj/XpjExport.h"
#include "files/xpj/XpjImport.h"
#include "files/xpj/XpjLoad.h"
#include "platform/Log.h"
#include "plugins/NewProject.h"
#include "settings/Storage.h"

namespace orvl {

namespace fs = std::filesystem;

namespace {

std::size_t noteCount(Project const& p) {
    std::size_t n = 0;
    for (Sequence const& s : p.sequences)
        for (Track const& t : s.tracks)
            n += t.events.size();
    return n;
}

// The loop spans both bars, and the track refers to its program by id.
Project factoryProject() {
    Project p = newProject();
    p.bpm = 120.0;
    Program& prog = p.addProgram("Program 01", ProgramType::Drum);
    Sequence& s = p.addSequence("Sequence 01");
    s.bars = 2;
    s.loop = true;
    s.loopStart = 0;
    s.loopEnd = 2;
    Track& t = s.tracks.emplace_back();
    t.id = p.newId();
    t.name = "Track 01";
    t.program = prog.id;
    return p;
}

// A private scratch folder, removed with the object.
class ScratchFolder {
public:
    // mkdtemp writes the chosen name over the X's, so it needs a writable string. On failure path_
    // stays empty and error_ says why.
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "orvelin-factory-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data()))
            path_ = made;
        else
            error_ = std::strerror(errno);
    }
    ~ScratchFolder() {
        // The error code form keeps remove_all from throwing file system errors out of the
        // destructor.
        std::error_code ec;
        if (!path_.empty())
            fs::remove_all(path_, ec);
    }
    ScratchFolder(ScratchFolder const&) = delete;
    ScratchFolder& operator=(ScratchFolder const&) = delete;
    std::string const& path() const { return path_; }
    std::string const& error() const { return error_; }

private:
    std::string path_;
    std::string error_;
};

}  // namespace

// A nonzero legacy kind picks the older importer, whose result leaves read.file unset. ok is set
// only at the end, after the missing samples are logged; an import that fails returns early with
// its error.
ProjectRead readProjectFile(std::string const& path) {
    ProjectRead read;
    if (legacyProjectKind(path) != 0) {
        LegacyProject r = importLegacyProject(path, nullptr);
        if (!r.ok) {
            read.error = r.error;
            return read;
        }
        // An older project has no file of its own to save into.
        read.project = std::move(r.project);
        read.pool = std::move(r.audio);
        read.skippedForMemory = r.lowMemorySkipped;
        for (std::string& name : r.missing)
            read.missing.push_back({std::move(name)});
        for (std::string& name : r.cutShort)
            read.missing.push_back({std::move(name), false, true});
    } else {
        XpjImport r = importXpj(path);
        if (!r.ok) {
            read.error = r.error;
            return read;
        }
        loadProjectAudio(r.project, r.sampleFolder, read.pool, nullptr, &read.skippedForMemory, 0, &read.missing);
        // The file's name wins over any name the import set: "Beat.xpj" opens as "Beat".
        r.project.name = fs::path(path).stem().string();
        read.project = std::move(r.project);
        read.file = path;
    }
    logMissingFiles(path, read.missing);
    read.ok = true;
    return read;
}

ProjectRead readFactoryProject(ProjectExportFn const& exporter) {
    ProjectRead read;
    ScratchFolder const folder;
    if (folder.path().empty()) {
        read.error = folder.error();
        return read;
    }
    std::string const file = folder.path() + "/Factory.xpj";
    AudioPool const empty;
    // The exporter writes its message straight into read.error, which is returned as it is when
    // the export fails.
    if (exporterOr(exporter)(factoryProject(), empty, file, &read.error, nullptr, XpjSampleSkip{}, nullptr))
        read = readProjectFile(file);
    return read;
}

void logProject(Project const& p, AudioPool const& pool) {
    std::size_t withAudio = 0;
    for (Sample const& s : p.samples)
        if (pool.frames(s.id) > 0)
            ++withAudio;
    logLine("project '%s': %zu samples (%zu with audio), %zu programs, %zu sequences, %zu notes",
            p.name.c_str(), p.samples.size(), withAudio, p.programs.size(), p.sequences.size(), noteCount(p));
    for (Program const& prog : p.programs)
        for (std::size_t pad = 0; pad < prog.pads.size(); ++pad)
            for (std::size_t l = 0; l < prog.pads[pad].layers.size(); ++l) {
                Layer const& layer = prog.pads[pad].layers[l];
                if (layer.semitone == 0 && layer.cents == 0)
                    continue;
                // Sixteen pads to a bank letter: pad index 37 is 37 / 16 = 2, so C, and 37 % 16 +
                // 1 = 6, logged as C06.
                logLine("  '%s' %c%02zu layer %zu: tune %+d fine %+d", prog.name.c_str(),
                        static_cast<char>('A' + pad / 16), pad % 16 + 1, l + 1, layer.semitone, layer.cents);
            }
}

// The list is captured by value, so the returned function can outlive the one passed in. Samples
// are matched by id, and those not listed keep their file.
std::function<void(Sample&)> renamedBySave(XpjWritten const& renames) {
    return [renames](Sample& s) {
        for (auto const& [id, path] : renames)
            if (s.id == id)
                s.file = path;
    };
}

// Follows a renamed file or folder. With from "/a/Kit" and to "/a/Kit2", "/a/Kit/x.wav" becomes
// "/a/Kit2/x.wav", while "/a/Kitten/x.wav" stays because no slash follows the matched part. from
// must therefore come without a trailing slash.
std::function<void(Sample&)> movedSource(std::string const& from, std::string const& to) {
    std::string const card = storage::externalRoot();
    // Names are compared without regard to case only when from begins with the external root;
    // elsewhere they must match exactly.
    bool const fold = !card.empty() && from.compare(0, card.size(), card) == 0;
    return [from, to, fold](Sample& s) {
        auto const same = [fold](std::string const& a, std::string const& b) {
            return fold ? foldFileName(a) == foldFileName(b) : a == b;
        };
        std::string& p = s.file;
        if (same(p, from))
            p = to;
        else if (p.size() > from.size() && p[from.size()] == '/' && same(p.substr(0, from.size()), from))
            p = to + p.substr(from.size());
    };
}

bool saveProjectFile(ProjectExportFn const& exporter, Project const& project, AudioPool const& pool,
                     std::string const& path, std::string const& previous, std::string& error,
                     std::atomic<float>& progress, XpjWritten* renames, XpjExportSeams const& seams) {
    // Every step, the export's among them, is made on the card the save began on.
    SaveCard const card(path);
    // Asked before any folder is made, so a save with its card already gone ends here with nothing
    // written.
    if (card.gone(path)) {
        error = storage::kNoCardError;
        return false;
    }
    XpjFileOps& files = seams.files ? *seams.files : plainFileOps();
    std::error_code ec;
    if (!files.makeFolders(fs::path(path).parent_path().string(), ec)) {
        // A missing card shows either through the card check or as the error of the folder call;
        // both give the same message.
        error = card.gone(path) || ec == std::errc::no_such_device ? storage::kNoCardError
                                                                   : "Cannot create project folder";
        return false;
    }
    bool const ok = exporterOr(exporter)(project, pool, path, &error, &progress, XpjSampleSkip{}, renames);
    // Only a save under a new path has a preview to bring along from the previous file.
    if (!ok || previous.empty() || previous == path)
        return ok;
    std::string const preview = storage::findProjectPreview(previous);
    if (preview.empty())
        return true;
    std::string const target = projectPreviewPath(path);
    // The copy is made under a temporary name and renamed, so a copy cut short never stands under
    // the preview's own name.
    std::string const temp = tempPathFor(target, ".part");
    bool const copied = files.makeFolders(fs::path(target).parent_path().string(), ec) &&
                        files.copy(preview, temp) && files.rename(temp, target);
    // With the card gone the temporary is out of reach; the leftover record below notes it
    // instead.
    if (!copied && !card.gone(target))
        files.remove(temp);
    if (card.gone(target)) {
        // The card went as the preview was copied, or right after: what is
        // on it is not known to be stored, and the preview's temporary may
        // be there, out of reach.
        if (!copied) {
            SaveLeftovers::Save left;
            left.folder = storage::normalPath(xpjDataFolder(path));
            left.projectFile = fs::path(path).filename().string();
            left.preview = true;
            left.card = card.identity();
            (seams.leftovers ? *seams.leftovers : saveLeftovers()).add(std::move(left));
        }
        error = storage::kNoCardError;
        return false;
    }
    // The project is saved; its preview can be rendered again.
    if (!copied)
        logLine("save: the preview of %s was not copied to %s", previous.c_str(), target.c_str());
    return true;
}

// Three folders take part: the template, ".new" where the export is built, and ".old" where the
// current template waits during the swap. A failed export leaves the current template untouched.
bool saveTemplateFolder(ProjectExportFn const& exporter, FolderRename const& renameSeam, Project const& project,
                        AudioPool const& pool, std::string const& folder, std::string& error,
                        std::atomic<float>& progress) {
    FolderRename const rename = renameSeam ? renameSeam
                                           : [](std::string const& from, std::string const& to,
                                                std::error_code& ec) { fs::rename(from, to, ec); };
    std::string const staging = folder + ".new";
    std::string const aside = folder + ".old";
    std::error_code ec;
    // Clears what an earlier call may have left in staging, so its files do not end up in the new
    // template.
    fs::remove_all(staging, ec);
    fs::create_directories(staging, ec);
    if (!exporterOr(exporter)(project, pool, staging + "/Default.xpj", &error, &progress, XpjSampleSkip{},
                              nullptr)) {
        fs::remove_all(staging, ec);
        return false;
    }
    // A template an earlier failed swap could not move back is the only
    // copy: it goes back in place rather than away.
    if (!fs::exists(fs::symlink_status(folder, ec)) && fs::exists(fs::symlink_status(aside, ec)))
        rename(aside, folder, ec);
    // By now a lone old copy has been moved back if that could be done. The name must be free,
    // since a folder cannot be renamed onto one that has files in it.
    fs::remove_all(aside, ec);
    bool movedAside = false;
    // symlink_status looks at the link itself, so even a link that points nowhere is moved aside.
    if (fs::exists(fs::symlink_status(folder, ec))) {
        std::error_code moveError;
        rename(folder, aside, moveError);
        if (moveError) {
            error = moveError.message();
            fs::remove_all(staging, ec);
            return false;
        }
        movedAside = true;
    }
    std::error_code inError;
    rename(staging, folder, inError);
    if (inError) {
        error = inError.message();
        // Puts the former template back. The staging folder stays behind until the next call
        // clears it.
        if (movedAside)
            rename(aside, folder, ec);
        return false;
    }
    // The old copy is removed only after this call, not before.
    syncCard(folder);
    fs::remove_all(aside, ec);
    return true;
}

}  // namespace orvl
