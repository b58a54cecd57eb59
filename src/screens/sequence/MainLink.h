#pragma once
// What the App reads and drives of the Main screen: the selected sequence for
// the program-change and load paths, the play position each frame, the pad
// bank, and the time-correct choice and NOW for step recording.

#include <cstdint>
#include <optional>

namespace orvl {

// The Main screen's time-correct choice (0 off, 1 to 8: 1/8 ... 1/64T) and its NOW position.
struct StepPosition {
    int timeCorrect = 0;
    std::uint32_t now = 0;
};

class MainLink {
public:
    virtual ~MainLink() = default;

    virtual int sequenceIndex() const = 0;                  // the selected sequence's index
    virtual void selectSequence(int index, int track) = 0;  // with its selection hook
    virtual void setPosition(double tick, double step) = 0;
    virtual int noteIndex() const = 0;  // the time-correct note, 1..8
    virtual void setPadBank(int bank) = 0;
    virtual std::optional<StepPosition> stepPosition() const = 0;
    virtual void stepNow(int n) = 0;  // Auto Step
};

}  // namespace orvl
