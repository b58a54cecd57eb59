#pragma once
// The Step Edit options that step recording reads.

#include <cstdint>

namespace orvl {

struct StepRecordSettings {
    enum class NoteLength : std::uint8_t { kTcPercent = 0, kAsPlayed = 1 };

    bool autoStep = false;
    NoteLength noteLength = NoteLength::kTcPercent;
    int lengthPercent = 100;  // 1 to 400
    bool hold = false;        // Step Edit's follow rule
};

}  // namespace orvl
