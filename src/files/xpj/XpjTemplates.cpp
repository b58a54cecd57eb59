/*
 * Picks example objects out of a parsed project for later copying. One walk over the tracks yields
 * the track and layer examples, another over the sequences yields those for sequence, clip and
 * note event. A slot is filled while it is null, so the first match in document order wins and a
 * further call on another project fills just the gaps. Members that are absent or of another shape
 * are passed over, so slots can still be null afterwards, which complete() reports.
 */
#include "files/xpj/XpjTemplates.h"

#include <cmath>

#include "files/xpj/XpjContainer.h"
#include "files/xpj/XpjPieces.h"

namespace orvl {

using Json = nlohmann::json;

bool XpjTemplates::complete() const {
    for (Json const* t : {&track, &sampledLayer, &emptyLayer, &clip, &noteEvent, &sample, &sequence})
        if (t->is_null())
            return false;
    return true;
}

int trackProgramType(Json const& track) {
    if (!track.is_object())
        return 0;
    auto program = track.find("program");
    return program == track.end() ? 0 : jsonInt(*program, "type", 0);
}

namespace {

Json const* memberOf(Json const& value, char const* key) {
    if (!value.is_object())
        return nullptr;
    auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

// Map entries come wrapped as {"key": ..., "value": ...}; an element without "value" is returned
// as it stands. The result refers into `v` and must not outlive it.
Json const& unwrapValue(Json const& v) {
    Json const* inner = memberOf(v, "value");
    return inner ? *inner : v;
}

void takeIfNull(Json& slot, Json const& from) {
    if (slot.is_null())
        slot = from;
}

// A layer whose "sampleName" is missing, not a string or empty counts as an empty layer.
bool namesASample(Json const& layer) {
    Json const* name = memberOf(layer, "sampleName");
    return name && name->is_string() && !name->get_ref<std::string const&>().empty();
}

}  // namespace

void collectXpjTemplates(XpjTemplates& t, Json const& project, XpjPieces const* pieces) {
    if (Json const* tracks = memberOf(project, "tracks"); tracks && tracks->is_structured()) {
        for (Json const& track : *tracks) {
            Json const* program = memberOf(track, "program");
            Json const* drum = program ? memberOf(*program, "drum") : nullptr;
            int const type = trackProgramType(track);
            // A track without a drum program, or of type 7 to 9, gives neither a track nor a layer
            // example.
            if (!drum || (type >= 7 && type <= 9))
                continue;
            takeIfNull(t.track, track);
            Json const* instruments = memberOf(*drum, "instruments");
            if (!instruments || !instruments->is_structured())
                continue;
            for (Json const& instrument : *instruments) {
                Json const* layers = memberOf(instrument, "layersv");
                if (!layers || !layers->is_structured())
                    continue;
                for (Json const& layer : *layers) {
                    if (namesASample(layer))
                        takeIfNull(t.sampledLayer, layer);
                    else
                        takeIfNull(t.emptyLayer, layer);
                }
            }
        }
    }
    if (Json const* samples = memberOf(project, "samples"); samples && samples->is_array() && !samples->empty())
        takeIfNull(t.sample, (*samples)[0]);
    if (Json const* sequences = memberOf(project, "sequences"); sequences && sequences->is_structured()) {
        for (Json const& element : *sequences) {
            Json const& sequence = unwrapValue(element);
            takeIfNull(t.sequence, sequence);
            Json const* maps = memberOf(sequence, "trackClipMaps");
            // The clips sit in the first element of "trackClipMaps"; further elements are not
            // read.
            if (!maps || !maps->is_array() || maps->empty() || !(*maps)[0].is_structured())
                continue;
            for (Json const& e : (*maps)[0]) {
                Json const& entry = unwrapValue(e);
                takeIfNull(t.clip, entry);
                if (!t.noteEvent.is_null())
                    continue;
                Json const* list = memberOf(entry, "eventList");
                Json const* events = list ? memberOf(*list, "events") : nullptr;
                if (!events || !(events->is_structured() || (pieces && pieces->eventsOf(*events))))
                    continue;
                forEachXpjEvent(*events, pieces, [&](Json const& event) {
                    Json const* type = memberOf(event, "type");
                    // Type 3 is a note. Comparing as double accepts both 3 and 3.0.
                    if (type && type->is_number() && type->get<double>() == 3.0) {
                        t.noteEvent = event;
                        return false;
                    }
                    return true;
                });
            }
        }
    }
}

}  // namespace orvl
