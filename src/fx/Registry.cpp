/*
 * Holds the two fixed tables of built-ins and turns them into lists of descriptions. A row pairs
 * an entry's name with a function returning its description; the first call of builtinEffects or
 * builtinProcesses runs those functions in table order and keeps the pointers for later calls.
 * Effect rows go through a small adapter, while process rows hold the bare function address, which
 * is null where the processes are not linked. The names also serve idForEntry, which derives a
 * description's id from the text alone and does not consult the tables.
 */
#include "fx/Registry.h"

#include <type_traits>

#include "fx/Entries.h"

// The sample processes live in src/processes, above this library (they call
// the engine), so these references are weak: a program that links the
// processes library has every entry, any other program none of them.
[[gnu::weak]] orvl::fx::ProcessDef const* orvl_process_click_remove();
// An undefined weak function has a null address instead of stopping the link, and builtinProcesses
// tests for that. A declaration here does nothing by itself: the process also needs its row in
// kProcesses. The return type and the global scope must match the definition.
[[gnu::weak]] orvl::fx::ProcessDef const* orvl_process_copy();
[[gnu::weak]] orvl::fx::ProcessDef const* orvl_process_delete();
[[gnu::weak]] orvl::fx::ProcessDef const* orvl_process_discard();
[[gnu::weak]] orvl::fx::ProcessDef const* orvl_process_extract();
[[gnu::weak]] orvl::fx::ProcessDef const* orvl_process_fade_in();
[[gnu::weak]] orvl::fx::ProcessDef const* orvl_process_fade_out();
[[gnu::weak]] orvl::fx::ProcessDef const* orvl_process_filter();
[[gnu::weak]] orvl::fx::ProcessDef const* orvl_process_gain();
[[gnu::weak]] orvl::fx::ProcessDef const* orvl_process_normalize();
[[gnu::weak]] orvl::fx::ProcessDef const* orvl_process_pitch_shift();
[[gnu::weak]] orvl::fx::ProcessDef const* orvl_process_resample();
[[gnu::weak]] orvl::fx::ProcessDef const* orvl_process_reverse();
[[gnu::weak]] orvl::fx::ProcessDef const* orvl_process_silence();
[[gnu::weak]] orvl::fx::ProcessDef const* orvl_process_stereo_to_mono();
[[gnu::weak]] orvl::fx::ProcessDef const* orvl_process_time_stretch();
[[gnu::weak]] orvl::fx::ProcessDef const* orvl_process_trim_silence();

namespace orvl::fx {

namespace {

// Calls an entry whether it hands back a reference or a pointer.
template <auto F>
auto entry() {
    // The branch is chosen at compile time because only one of the two can be used for a given F:
    // the address of a returned pointer cannot be taken, and returning a reference's target by
    // value would copy the description and give a type that does not fit EffectEntry::get. An
    // entry such as orvl_effect_reverb returns a reference to its own static object, so the
    // address taken here stays good until exit.
    if constexpr (std::is_pointer_v<decltype(F())>)
        return F();
    else
        return &F();
}

// Positions are fixed: own effects 1-18, stock copies 19-102, own effects
// 103-106, instruments 107-114. Adding a built-in means writing its entry and
// putting it in its row here.
constexpr EffectEntry kEffects[] = {
    {"orvl_effect_band_pass", &entry<orvl_effect_band_pass>},  // 1
    {"orvl_effect_bit_crusher", &entry<orvl_effect_bit_crusher>},  // 2
    {"orvl_effect_chorus", &entry<orvl_effect_chorus>},  // 3
    {"orvl_effect_compressor", &entry<orvl_effect_compressor>},  // 4
    {"orvl_effect_decimator", &entry<orvl_effect_decimator>},  // 5
    {"orvl_effect_delay", &entry<orvl_effect_delay>},  // 6
    {"orvl_effect_distortion", &entry<orvl_effect_distortion>},  // 7
    {"orvl_effect_flanger", &entry<orvl_effect_flanger>},  // 8
    {"orvl_effect_high_pass", &entry<orvl_effect_high_pass>},  // 9
    {"orvl_effect_limiter", &entry<orvl_effect_limiter>},  // 10
    {"orvl_effect_low_pass", &entry<orvl_effect_low_pass>},  // 11
    {"orvl_effect_para_eq", &entry<orvl_effect_para_eq>},  // 12
    {"orvl_effect_phaser", &entry<orvl_effect_phaser>},  // 13
    {"orvl_effect_reverb", &entry<orvl_effect_reverb>},  // 14
    {"orvl_effect_shelf_eq", &entry<orvl_effect_shelf_eq>},  // 15
    {"orvl_effect_orvelin_ducker", &entry<orvl_effect_orvelin_ducker>},  // 16
    {"orvl_effect_orvelin_side_chain", &entry<orvl_effect_orvelin_side_chain>},  // 17
    {"orvl_effect_stereo_to_mono", &entry<orvl_effect_stereo_to_mono>},  // 18
    {"orvl_effect_stock_amp_sim", &entry<orvl_effect_stock_amp_sim>},  // 19
    {"orvl_effect_stock_auto_wah", &entry<orvl_effect_stock_auto_wah>},  // 20
    {"orvl_effect_stock_autopan", &entry<orvl_effect_stock_autopan>},  // 21
    {"orvl_effect_stock_autopan_sync", &entry<orvl_effect_stock_autopan_sync>},  // 22
    {"orvl_effect_stock_bus_comp", &entry<orvl_effect_stock_bus_comp>},  // 23
    {"orvl_effect_stock_channel_strip", &entry<orvl_effect_stock_channel_strip>},  // 24
    {"orvl_effect_stock_chorus2", &entry<orvl_effect_stock_chorus2>},  // 25
    {"orvl_effect_stock_chorus4", &entry<orvl_effect_stock_chorus4>},  // 26
    {"orvl_effect_stock_comp_opto", &entry<orvl_effect_stock_comp_opto>},  // 27
    {"orvl_effect_stock_comp_vca", &entry<orvl_effect_stock_comp_vca>},  // 28
    {"orvl_effect_stock_comp_vintage", &entry<orvl_effect_stock_comp_vintage>},  // 29
    {"orvl_effect_stock_compressor", &entry<orvl_effect_stock_compressor>},  // 30
    {"orvl_effect_stock_decimator_classic", &entry<orvl_effect_stock_decimator_classic>},  // 31
    {"orvl_effect_stock_delay", &entry<orvl_effect_stock_delay>},  // 32
    {"orvl_effect_stock_delay_analog", &entry<orvl_effect_stock_delay_analog>},  // 33
    {"orvl_effect_stock_delay_analog_sync", &entry<orvl_effect_stock_delay_analog_sync>},  // 34
    {"orvl_effect_stock_delay_hp", &entry<orvl_effect_stock_delay_hp>},  // 35
    {"orvl_effect_stock_delay_lp", &entry<orvl_effect_stock_delay_lp>},  // 36
    {"orvl_effect_stock_delay_mono", &entry<orvl_effect_stock_delay_mono>},  // 37
    {"orvl_effect_stock_delay_mono_sync", &entry<orvl_effect_stock_delay_mono_sync>},  // 38
    {"orvl_effect_stock_delay_multitap", &entry<orvl_effect_stock_delay_multitap>},  // 39
    {"orvl_effect_stock_delay_pingpong", &entry<orvl_effect_stock_delay_pingpong>},  // 40
    {"orvl_effect_stock_delay_stereo", &entry<orvl_effect_stock_delay_stereo>},  // 41
    {"orvl_effect_stock_delay_sync", &entry<orvl_effect_stock_delay_sync>},  // 42
    {"orvl_effect_stock_delay_tape_sync", &entry<orvl_effect_stock_delay_tape_sync>},  // 43
    {"orvl_effect_stock_diff_delay", &entry<orvl_effect_stock_diff_delay>},  // 44
    {"orvl_effect_stock_diode_clip", &entry<orvl_effect_stock_diode_clip>},  // 45
    {"orvl_effect_stock_dist_amp", &entry<orvl_effect_stock_dist_amp>},  // 46
    {"orvl_effect_stock_dist_custom", &entry<orvl_effect_stock_dist_custom>},  // 47
    {"orvl_effect_stock_dist_fuzz", &entry<orvl_effect_stock_dist_fuzz>},  // 48
    {"orvl_effect_stock_dist_grimey", &entry<orvl_effect_stock_dist_grimey>},  // 49
    {"orvl_effect_stock_dist_overdrive", &entry<orvl_effect_stock_dist_overdrive>},  // 50
    {"orvl_effect_stock_distortion", &entry<orvl_effect_stock_distortion>},  // 51
    {"orvl_effect_stock_ensemble", &entry<orvl_effect_stock_ensemble>},  // 52
    {"orvl_effect_stock_filter", &entry<orvl_effect_stock_filter>},  // 53
    {"orvl_effect_stock_filter_gate", &entry<orvl_effect_stock_filter_gate>},  // 54
    {"orvl_effect_stock_flanger", &entry<orvl_effect_stock_flanger>},  // 55
    {"orvl_effect_stock_flanger2", &entry<orvl_effect_stock_flanger2>},  // 56
    {"orvl_effect_stock_flanger_classic", &entry<orvl_effect_stock_flanger_classic>},  // 57
    {"orvl_effect_stock_flanger_sync", &entry<orvl_effect_stock_flanger_sync>},  // 58
    {"orvl_effect_stock_freq_shift", &entry<orvl_effect_stock_freq_shift>},  // 59
    {"orvl_effect_stock_freq_shifter_classic", &entry<orvl_effect_stock_freq_shifter_classic>},  // 60
    {"orvl_effect_stock_fuzz_wah", &entry<orvl_effect_stock_fuzz_wah>},  // 61
    {"orvl_effect_stock_half_speed", &entry<orvl_effect_stock_half_speed>},  // 62
    {"orvl_effect_stock_hp_shelf", &entry<orvl_effect_stock_hp_shelf>},  // 63
    {"orvl_effect_stock_hp_sweep", &entry<orvl_effect_stock_hp_sweep>},  // 64
    {"orvl_effect_stock_hp_sync", &entry<orvl_effect_stock_hp_sync>},  // 65
    {"orvl_effect_stock_hpf", &entry<orvl_effect_stock_hpf>},  // 66
    {"orvl_effect_stock_limiter", &entry<orvl_effect_stock_limiter>},  // 67
    {"orvl_effect_stock_lofi", &entry<orvl_effect_stock_lofi>},  // 68
    {"orvl_effect_stock_lp_shelf", &entry<orvl_effect_stock_lp_shelf>},  // 69
    {"orvl_effect_stock_lp_sweep", &entry<orvl_effect_stock_lp_sweep>},  // 70
    {"orvl_effect_stock_lp_sync", &entry<orvl_effect_stock_lp_sync>},  // 71
    {"orvl_effect_stock_lpf", &entry<orvl_effect_stock_lpf>},  // 72
    {"orvl_effect_stock_maximizer", &entry<orvl_effect_stock_maximizer>},  // 73
    {"orvl_effect_stock_multi_chorus", &entry<orvl_effect_stock_multi_chorus>},  // 74
    {"orvl_effect_stock_noise_gate", &entry<orvl_effect_stock_noise_gate>},  // 75
    {"orvl_effect_stock_nonlin_reverb", &entry<orvl_effect_stock_nonlin_reverb>},  // 76
    {"orvl_effect_stock_peq2_shelf", &entry<orvl_effect_stock_peq2_shelf>},  // 77
    {"orvl_effect_stock_peq4", &entry<orvl_effect_stock_peq4>},  // 78
    {"orvl_effect_stock_phaser", &entry<orvl_effect_stock_phaser>},  // 79
    {"orvl_effect_stock_phaser1", &entry<orvl_effect_stock_phaser1>},  // 80
    {"orvl_effect_stock_phaser2", &entry<orvl_effect_stock_phaser2>},  // 81
    {"orvl_effect_stock_phaser_sync", &entry<orvl_effect_stock_phaser_sync>},  // 82
    {"orvl_effect_stock_pitch_shifter", &entry<orvl_effect_stock_pitch_shifter>},  // 83
    {"orvl_effect_stock_pumper", &entry<orvl_effect_stock_pumper>},  // 84
    {"orvl_effect_stock_resampler", &entry<orvl_effect_stock_resampler>},  // 85
    {"orvl_effect_stock_reverb", &entry<orvl_effect_stock_reverb>},  // 86
    {"orvl_effect_stock_reverb_in_gate", &entry<orvl_effect_stock_reverb_in_gate>},  // 87
    {"orvl_effect_stock_reverb_large", &entry<orvl_effect_stock_reverb_large>},  // 88
    {"orvl_effect_stock_reverb_large2", &entry<orvl_effect_stock_reverb_large2>},  // 89
    {"orvl_effect_stock_reverb_medium", &entry<orvl_effect_stock_reverb_medium>},  // 90
    {"orvl_effect_stock_reverb_out_gate", &entry<orvl_effect_stock_reverb_out_gate>},  // 91
    {"orvl_effect_stock_reverb_small", &entry<orvl_effect_stock_reverb_small>},  // 92
    {"orvl_effect_stock_reverb_spacy", &entry<orvl_effect_stock_reverb_spacy>},  // 93
    {"orvl_effect_stock_soft_clipper", &entry<orvl_effect_stock_soft_clipper>},  // 94
    {"orvl_effect_stock_spring", &entry<orvl_effect_stock_spring>},  // 95
    {"orvl_effect_stock_stereo_width", &entry<orvl_effect_stock_stereo_width>},  // 96
    {"orvl_effect_stock_talk_box", &entry<orvl_effect_stock_talk_box>},  // 97
    {"orvl_effect_stock_transient", &entry<orvl_effect_stock_transient>},  // 98
    {"orvl_effect_stock_transient_shaper", &entry<orvl_effect_stock_transient_shaper>},  // 99
    {"orvl_effect_stock_tremolo", &entry<orvl_effect_stock_tremolo>},  // 100
    {"orvl_effect_stock_tremolo_sync", &entry<orvl_effect_stock_tremolo_sync>},  // 101
    {"orvl_effect_stock_tube_drive", &entry<orvl_effect_stock_tube_drive>},  // 102
    {"orvl_effect_tape", &entry<orvl_effect_tape>},  // 103
    {"orvl_effect_utility", &entry<orvl_effect_utility>},  // 104
    {"orvl_effect_vintage", &entry<orvl_effect_vintage>},  // 105
    {"orvl_effect_vinyl", &entry<orvl_effect_vinyl>},  // 106
    {"orvl_effect_acid", &entry<orvl_effect_acid>},  // 107
    {"orvl_effect_drums", &entry<orvl_effect_drums>},  // 108
    {"orvl_effect_fm", &entry<orvl_effect_fm>},  // 109
    {"orvl_effect_organ", &entry<orvl_effect_organ>},  // 110
    {"orvl_effect_orvelind", &entry<orvl_effect_orvelind>},  // 111
    {"orvl_effect_orvelinpoly", &entry<orvl_effect_orvelinpoly>},  // 112
    {"orvl_effect_strings", &entry<orvl_effect_strings>},  // 113
    {"orvl_effect_tines", &entry<orvl_effect_tines>},  // 114
};

// These rows take the functions' own addresses and must not be wrapped in entry<> like the
// effects. The address of a wrapper is never null, so builtinProcesses would take a process that
// is not linked for a present one and call through a null address. The functions return pointers
// already and need no adapter. The number after a row is its index plus one.
constexpr ProcessEntry kProcesses[] = {
    {"orvl_process_click_remove", &orvl_process_click_remove},  // 1
    {"orvl_process_copy", &orvl_process_copy},  // 2
    {"orvl_process_delete", &orvl_process_delete},  // 3
    {"orvl_process_discard", &orvl_process_discard},  // 4
    {"orvl_process_extract", &orvl_process_extract},  // 5
    {"orvl_process_fade_in", &orvl_process_fade_in},  // 6
    {"orvl_process_fade_out", &orvl_process_fade_out},  // 7
    {"orvl_process_filter", &orvl_process_filter},  // 8
    {"orvl_process_gain", &orvl_process_gain},  // 9
    {"orvl_process_normalize", &orvl_process_normalize},  // 10
    {"orvl_process_pitch_shift", &orvl_process_pitch_shift},  // 11
    {"orvl_process_resample", &orvl_process_resample},  // 12
    {"orvl_process_reverse", &orvl_process_reverse},  // 13
    {"orvl_process_silence", &orvl_process_silence},  // 14
    {"orvl_process_stereo_to_mono", &orvl_process_stereo_to_mono},  // 15
    {"orvl_process_time_stretch", &orvl_process_time_stretch},  // 16
    {"orvl_process_trim_silence", &orvl_process_trim_silence},  // 17
};

// Works on its own copy, so the caller's string stays as it was.
std::string replaced(std::string s, char from, char to) {
    for (char& c : s)
        if (c == from)
            c = to;
    return s;
}

// An s shorter than the prefix simply compares unequal: "orvl" does not start with "orvl_effect_".
// Position 0 is valid even for an empty s, so compare cannot throw for its position.
bool startsWith(std::string const& s, std::string const& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

// A view of the static table, valid until exit and in position order.
std::span<EffectEntry const> effectEntries() { return kEffects; }
// Gives all 17 rows whether or not the processes are linked, so a caller must test get before
// calling it. The name can be read either way.
std::span<ProcessEntry const> processEntries() { return kProcesses; }

// The first call runs every effect's entry function, so it costs far more than later ones, which
// only return the reference. No entry function may call this while it is building its description:
// entering the initialization of a static again from the same thread is undefined behaviour.
std::vector<EffectDef const*> const& builtinEffects() {
    // A local static is initialized once even if several threads arrive together; the others wait
    // for it. The lambda, called on the spot, lets the finished list be const.
    static std::vector<EffectDef const*> const list = [] {
        std::vector<EffectDef const*> out;
        // The rows hold addresses of entry<> instances, so none is left out and an effect's index
        // in the list is its position less one: band pass is at 0, tines at 113.
        for (EffectEntry const& e : kEffects)
            if (e.get)
                out.push_back(e.get());
        return out;
    }();
    return list;
}

// Works like builtinEffects, but rows without a function are skipped, so an index into this list
// need not be an index into processEntries(). With all the processes linked the two agree; with
// none the list is empty, and the process factory, which goes over this list, has nothing to
// offer.
std::vector<ProcessDef const*> const& builtinProcesses() {
    static std::vector<ProcessDef const*> const list = [] {
        std::vector<ProcessDef const*> out;
        // Only the function's address is tested, not what it returns: the result is stored as it
        // comes, so a linked entry has to return a real description.
        for (ProcessEntry const& e : kProcesses)
            if (e.get)
                out.push_back(e.get());
        return out;
    }();
    return list;
}

// Works on the text alone, so a name that has no row in either table still gets an id if its
// prefix fits. The descriptions shown with their entries write their ids out by hand; a changed
// rule here would no longer agree with them.
std::string idForEntry(std::string const& entryName) {
    std::string const effect = "orvl_effect_";
    std::string const process = "orvl_process_";
    // Process names keep their underscores, unlike effect names: "orvl_process_fade_in" gives
    // "orvelin.process.fade_in".
    if (startsWith(entryName, process))
        return "orvelin.process." + entryName.substr(process.size());
    // A name with neither prefix gives an empty string, which a caller can take as "not an entry".
    if (!startsWith(entryName, effect))
        return {};
    std::string const name = entryName.substr(effect.size());
    // This has to come before the general case, which would turn "stock_bus_comp" into
    // "orvelin.stock-bus-comp". The 6 is the length of "stock_": what is left, "bus_comp", becomes
    // "orvelin.stock.bus-comp".
    if (startsWith(name, "stock_"))
        return "orvelin.stock." + replaced(name.substr(6), '_', '-');
    // Own effects and instruments end up here: "orvl_effect_orvelin_side_chain" gives
    // "orvelin.orvelin-side-chain", the id its description carries.
    return "orvelin." + replaced(name, '_', '-');
}

}  // namespace orvl::fx
