#pragma once
// Loading a whole project or one program: a modal progress screen whose own
// thread reads the file and whose tick, on the UI thread, puts the result in
// place; and the sequence load, a plain disk job. A load cannot be cancelled.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "files/legacy/LegacyProject.h"
#include "files/legacy/ProgramFile.h"
#include "files/legacy/SequenceFile.h"
#include "files/xpj/XpjImport.h"
#include "files/xpj/XpjLoad.h"
#include "model/AudioPool.h"
#include "model/Project.h"
#include "screens/Screen.h"
#include "screens/ScreenJob.h"

namespace orvl {

class FilesHost;
class NavHost;
class ProjectHost;

namespace mem {
// After the count of samples a project load left out.
inline constexpr char const* kSkippedMsg = " sample(s) were not loaded due to insufficient memory.";
inline constexpr char const* kProgramMsg = "Not enough memory to load program.";
}  // namespace mem

// The bytes of sample audio a pool holds (4 per float): what replacing the
// project frees for the new one.
std::uint64_t poolAudioBytes(AudioPool const& pool);

// The text of the box a load ends with when files were not found or were cut
// short, each counted apart: "2 files not found, 1 cut short.", "1 file cut
// short."; empty when neither.
std::string missingFilesText(std::size_t notFound, std::size_t cutShort);

// The box a whole project's load ends with: "LOW MEMORY" when samples were
// left out for memory, else "PROJECT LOADED" when files were not found or
// were cut short (each counted apart); no title when neither.
struct LoadedMessage {
    std::string title;
    std::string text;
};
LoadedMessage projectLoadedMessage(std::uint64_t skippedForMemory, std::vector<MissingFile> const& missing);

class ProjectLoadScreenA final : public IScreen {
public:
    static constexpr ScreenId kId = ScreenId::projectLoad;

    // The readers the worker calls; tests put fakes here.
    struct Readers {
        std::function<int(std::string const&)> kind;  // legacyProjectKind
        std::function<XpjImport(std::string const&)> xpj;
        std::function<std::uint64_t(Project&, std::string const& folder, AudioPool&, std::atomic<float>*,
                                    std::uint64_t* skipped, std::uint64_t reclaimable,
                                    std::vector<MissingFile>* missing)>
            audio;
        std::function<LegacyProject(std::string const&, std::atomic<float>*)> legacy;
    };
    static Readers defaultReaders();

    // Starts the worker at once. `reclaimableBytes`: the sample audio of the
    // current project, which the load may count as free.
    ProjectLoadScreenA(NavHost& nav, ProjectHost& project, FilesHost& files, IScreen& back, std::string path,
                       unsigned long reclaimableBytes, Readers readers = defaultReaders());
    ~ProjectLoadScreenA() override;

    ScreenId id() const override { return kId; }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
    bool modal() const override { return true; }
    bool animating() const override { return true; }
    // Once the worker has finished: the project in place, or the failure shown.
    void tick() override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    bool finished() const { return job_.finished(); }
    std::string const& path() const { return path_; }

private:
    void run(ScreenJob& job, ScreenJob::Outcome& outcome);

    NavHost& nav_;
    ProjectHost& projectHost_;
    FilesHost& files_;
    IScreen& back_;
    std::string path_;
    unsigned long reclaimable_;
    Readers readers_;
    // Written by the worker, read after the join.
    std::string sampleFolder_;
    Project project_;
    AudioPool audio_;
    std::uint64_t skippedForMemory_ = 0;
    bool olderProject_ = false;
    std::vector<MissingFile> missing_;
    ScreenJob job_;  // last: its thread reads the members above
};

class ProgramLoadScreenA final : public IScreen {
public:
    static constexpr ScreenId kId = ScreenId::programLoad;
    using Reader = std::function<ProgramFile(std::string const&, std::atomic<float>*)>;
    static Reader defaultReader();

    ProgramLoadScreenA(NavHost& nav, FilesHost& files, IScreen& back, std::string path,
                       Reader reader = defaultReader());
    ~ProgramLoadScreenA() override;

    ScreenId id() const override { return kId; }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
    bool modal() const override { return true; }
    bool animating() const override { return true; }
    // Once the worker has finished: the program joins the project, or the failure shown.
    void tick() override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    bool finished() const { return job_.finished(); }

private:
    NavHost& nav_;
    FilesHost& files_;
    IScreen& back_;
    std::string path_;
    Reader reader_;
    ProgramFile result_;  // the worker's until the join
    ScreenJob job_;       // last: its thread reads the members above
};

// The sequence browser's load: a disk job "Loading sequence" that reads the
// file and adds the sequence to the project, or says why it could not.
using SequenceReader = std::function<SequenceFile(std::string const&)>;
void startSequenceLoad(NavHost& nav, FilesHost& files, std::string const& path, SequenceReader reader = {});

}  // namespace orvl
