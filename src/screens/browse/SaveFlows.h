#pragma once
// The save screens' openers by screen id: a project or a sample request as
// its opener built it (13, 10), the program of the armed track (40) and the
// current sequence's request from the Main screen (49); and the program save
// with its job and outcome. Main thread, under the UI lock.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "files/legacy/ProgramDispatch.h"
#include "screens/ScreenRegistry.h"

namespace orvl {

class ProjectWindowCalls;
class SampleAuditionCalls;
class ScreenHost;

using ProgramWriter = std::function<ProgramSaveResult(Project const&, Program const&, AudioPool const&,
                                                      std::string const&, ProgramFormat)>;

// The program saves' writer (in the host's kept state); the folder they
// start in is the browsers' remembered program folder, which a save sets too.
struct ProgramFiles {
    ProgramWriter write = writeProgramFile;  // tests put a fake here
};
// The format codes a program of this type can be saved in, in offered order.
std::vector<ProgramFormat> programSaveCodes(Program const& program);
// "3 pads, 1 layer left out (MPC2000XL)."
std::string programLeftOutText(int pads, int layers, ProgramFormat format);

// The program save screen for the armed track's program, or the reason there is none.
void openProgramSave(ScreenHost& host);
void saveProgram(ScreenHost& host, std::uint32_t programId, std::vector<ProgramFormat> const& codes,
                 std::string const& path, unsigned long index);

// Fills the registry's save entries: 13 and 10 take a SaveRequest (13
// without one: the project's Save As), 40 the program of the armed track, 49
// a SequenceSaveRequest; 11 the project window, 8 the sample pick (unless a
// modal screen is up). Null calls: windows that ask nothing of the App.
void addSaveScreens(ScreenRegistry& registry, ProjectWindowCalls* window = nullptr,
                    SampleAuditionCalls* audition = nullptr);

}  // namespace orvl
