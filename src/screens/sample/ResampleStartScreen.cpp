/*
 * Asks whether the mixdown should come with stems and routes the answer. MIXDOWN builds the plan
 * here and opens the placement step with it, while STEMS passes on just the song and its name,
 * because the stem map makes its own plan once the grouping is known.
 */
#include "screens/sample/ResampleStartScreen.h"

#include <utility>

#include "screens/ScreenHost.h"
#include "screens/ScreenRegistry.h"
#include "ui/Page.h"

namespace orvl {

std::string resampleStartText(Project const& project, std::uint32_t currentSequenceId, int song,
                              std::string const& name) {
    std::string subject = "the sequence";
    // Song 0 is a real song, so the test is for zero or above; a sequence id that finds nothing
    // leaves the general wording.
    if (song >= 0)
        subject = name;
    else if (Sequence const* seq = project.findSequence(currentSequenceId))
        subject = seq->name;
    return "This will create a mixdown of " + subject + ". Do you also want to create stems?";
}

ResampleStartScreenA::ResampleStartScreenA(ScreenHost& host, int song, std::string name, ResamplePlanMaker makePlan)
    : host_(host), song_(song), name_(std::move(name)), makePlan_(std::move(makePlan)) {}

void ResampleStartScreenA::softKey(int key, bool) {
    switch (key) {
        case 0:
            host_.popScreen();
            break;
        case 1: {
            ResamplePlaceAsk ask;
            // Without a plan maker the placement step still opens, with a default plan.
            if (makePlan_)
                ask.plan = makePlan_(song_, name_);
            host_.open(kOpenResamplePlace, ask);
            break;
        }
        case 2:
            host_.open(kOpenResampleStems, ResampleStemsAsk{song_, name_});
            break;
        default:
            break;
    }
}

void ResampleStartScreenA::draw(juce::Graphics& g, int w, int h, bool, bool) {
    std::array<SoftKey, 3> const keys{SoftKey{"CANCEL"}, SoftKey{"MIXDOWN"}, SoftKey{"STEMS"}};
    std::string const text = resampleStartText(host_.project(), host_.currentSequenceId(), song_, name_);
    drawWizardPage(g, w, h, keys, text, {}, -1, false);
}

}  // namespace orvl
