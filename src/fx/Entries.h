/*
 * Gives each built-in one global function without arguments that yields its constant description,
 * so that registries can reach it without seeing its processor class. Effects and instruments
 * share EffectDef, while sample processes use ProcessDef, so the compiler keeps the two families
 * apart. C++ does not allow overloads that differ only in return type, which is why a definition
 * that sees this header must match the reference or pointer form given here. To add a built-in,
 * declare it here with the exact form of its definition.
 */
#pragma once
// Entry functions of every built-in effect, instrument and sample process.
// Each builds its description on the first call and returns it from then on.
// Only the registries call them; the registry takes either a reference or a
// pointer from an entry, so a declaration here can follow its own effect.
// Every entry's source file includes this header, so a definition that
// disagrees with its declaration does not compile.

#include "fx/EffectDef.h"
#include "fx/ProcessDef.h"

// The program's own effects.
orvl::fx::EffectDef const& orvl_effect_band_pass();
// The place of a line in this header changes nothing in the program; an effect's place among the
// built-ins comes from EffectDef::order.
orvl::fx::EffectDef const& orvl_effect_bit_crusher();
orvl::fx::EffectDef const& orvl_effect_chorus();
// Defined in Dynamics.cpp with order 80. The object is a local static there, so callers may keep
// its address but must not delete it.
orvl::fx::EffectDef const& orvl_effect_compressor();
orvl::fx::EffectDef const& orvl_effect_decimator();
orvl::fx::EffectDef const& orvl_effect_delay();
orvl::fx::EffectDef const& orvl_effect_distortion();
orvl::fx::EffectDef const& orvl_effect_flanger();
orvl::fx::EffectDef const& orvl_effect_high_pass();
// Defined beside the compressor with order 90, which places it after the compressor.
orvl::fx::EffectDef const& orvl_effect_limiter();
orvl::fx::EffectDef const& orvl_effect_low_pass();
orvl::fx::EffectDef const& orvl_effect_para_eq();
orvl::fx::EffectDef const& orvl_effect_phaser();
orvl::fx::EffectDef const& orvl_effect_reverb();
orvl::fx::EffectDef const& orvl_effect_shelf_eq();
orvl::fx::EffectDef const& orvl_effect_orvelin_ducker();
orvl::fx::EffectDef const& orvl_effect_orvelin_side_chain();
orvl::fx::EffectDef const& orvl_effect_stereo_to_mono();

// Copies of the maker's stock effects.
orvl::fx::EffectDef const* orvl_effect_stock_amp_sim();
// This group mixes references and pointers, so read the form on each line rather than copying it
// from a neighbour. Code that handles both needs an overload or a conversion for each.
orvl::fx::EffectDef const& orvl_effect_stock_auto_wah();
orvl::fx::EffectDef const* orvl_effect_stock_autopan();
orvl::fx::EffectDef const* orvl_effect_stock_autopan_sync();
orvl::fx::EffectDef const& orvl_effect_stock_bus_comp();
orvl::fx::EffectDef const& orvl_effect_stock_channel_strip();
orvl::fx::EffectDef const* orvl_effect_stock_chorus2();
orvl::fx::EffectDef const* orvl_effect_stock_chorus4();
orvl::fx::EffectDef const& orvl_effect_stock_comp_opto();
orvl::fx::EffectDef const& orvl_effect_stock_comp_vca();
orvl::fx::EffectDef const& orvl_effect_stock_comp_vintage();
// A different function from orvl_effect_compressor, but with the same return type, so using one
// name for the other compiles without a complaint.
orvl::fx::EffectDef const& orvl_effect_stock_compressor();
orvl::fx::EffectDef const* orvl_effect_stock_decimator_classic();
// Returns a pointer where orvl_effect_delay returns a reference, so the two calls can't be swapped
// without changing the code around them.
orvl::fx::EffectDef const* orvl_effect_stock_delay();
orvl::fx::EffectDef const* orvl_effect_stock_delay_analog();
orvl::fx::EffectDef const* orvl_effect_stock_delay_analog_sync();
orvl::fx::EffectDef const* orvl_effect_stock_delay_hp();
orvl::fx::EffectDef const* orvl_effect_stock_delay_lp();
orvl::fx::EffectDef const* orvl_effect_stock_delay_mono();
orvl::fx::EffectDef const* orvl_effect_stock_delay_mono_sync();
orvl::fx::EffectDef const* orvl_effect_stock_delay_multitap();
orvl::fx::EffectDef const* orvl_effect_stock_delay_pingpong();
orvl::fx::EffectDef const* orvl_effect_stock_delay_stereo();
orvl::fx::EffectDef const* orvl_effect_stock_delay_sync();
// The one reference among the stock delays; the other delay entries here return pointers.
orvl::fx::EffectDef const& orvl_effect_stock_delay_tape_sync();
orvl::fx::EffectDef const* orvl_effect_stock_diff_delay();
orvl::fx::EffectDef const* orvl_effect_stock_diode_clip();
orvl::fx::EffectDef const* orvl_effect_stock_dist_amp();
orvl::fx::EffectDef const* orvl_effect_stock_dist_custom();
orvl::fx::EffectDef const* orvl_effect_stock_dist_fuzz();
orvl::fx::EffectDef const* orvl_effect_stock_dist_grimey();
orvl::fx::EffectDef const* orvl_effect_stock_dist_overdrive();
orvl::fx::EffectDef const* orvl_effect_stock_distortion();
orvl::fx::EffectDef const* orvl_effect_stock_ensemble();
orvl::fx::EffectDef const& orvl_effect_stock_filter();
orvl::fx::EffectDef const& orvl_effect_stock_filter_gate();
orvl::fx::EffectDef const* orvl_effect_stock_flanger();
orvl::fx::EffectDef const* orvl_effect_stock_flanger2();
orvl::fx::EffectDef const* orvl_effect_stock_flanger_classic();
orvl::fx::EffectDef const* orvl_effect_stock_flanger_sync();
orvl::fx::EffectDef const* orvl_effect_stock_freq_shift();
orvl::fx::EffectDef const* orvl_effect_stock_freq_shifter_classic();
orvl::fx::EffectDef const& orvl_effect_stock_fuzz_wah();
orvl::fx::EffectDef const* orvl_effect_stock_half_speed();
// The four hp entries from here return references, while the four lp entries further down return
// pointers, so the pairs don't match in form.
orvl::fx::EffectDef const& orvl_effect_stock_hp_shelf();
orvl::fx::EffectDef const& orvl_effect_stock_hp_sweep();
orvl::fx::EffectDef const& orvl_effect_stock_hp_sync();
orvl::fx::EffectDef const& orvl_effect_stock_hpf();
// Shares its return type with orvl_effect_limiter, so the stock_ part of the name is all that
// separates the two at a call.
orvl::fx::EffectDef const& orvl_effect_stock_limiter();
orvl::fx::EffectDef const* orvl_effect_stock_lofi();
orvl::fx::EffectDef const* orvl_effect_stock_lp_shelf();
orvl::fx::EffectDef const* orvl_effect_stock_lp_sweep();
orvl::fx::EffectDef const* orvl_effect_stock_lp_sync();
orvl::fx::EffectDef const* orvl_effect_stock_lpf();
orvl::fx::EffectDef const& orvl_effect_stock_maximizer();
orvl::fx::EffectDef const* orvl_effect_stock_multi_chorus();
orvl::fx::EffectDef const& orvl_effect_stock_noise_gate();
orvl::fx::EffectDef const* orvl_effect_stock_nonlin_reverb();
orvl::fx::EffectDef const* orvl_effect_stock_peq2_shelf();
orvl::fx::EffectDef const* orvl_effect_stock_peq4();
orvl::fx::EffectDef const* orvl_effect_stock_phaser();
orvl::fx::EffectDef const* orvl_effect_stock_phaser1();
orvl::fx::EffectDef const* orvl_effect_stock_phaser2();
orvl::fx::EffectDef const* orvl_effect_stock_phaser_sync();
orvl::fx::EffectDef const* orvl_effect_stock_pitch_shifter();
orvl::fx::EffectDef const& orvl_effect_stock_pumper();
orvl::fx::EffectDef const* orvl_effect_stock_resampler();
orvl::fx::EffectDef const* orvl_effect_stock_reverb();
orvl::fx::EffectDef const* orvl_effect_stock_reverb_in_gate();
orvl::fx::EffectDef const* orvl_effect_stock_reverb_large();
orvl::fx::EffectDef const* orvl_effect_stock_reverb_large2();
orvl::fx::EffectDef const* orvl_effect_stock_reverb_medium();
orvl::fx::EffectDef const* orvl_effect_stock_reverb_out_gate();
orvl::fx::EffectDef const* orvl_effect_stock_reverb_small();
orvl::fx::EffectDef const* orvl_effect_stock_reverb_spacy();
orvl::fx::EffectDef const* orvl_effect_stock_soft_clipper();
orvl::fx::EffectDef const& orvl_effect_stock_spring();
orvl::fx::EffectDef const* orvl_effect_stock_stereo_width();
orvl::fx::EffectDef const* orvl_effect_stock_talk_box();
orvl::fx::EffectDef const& orvl_effect_stock_transient();
orvl::fx::EffectDef const& orvl_effect_stock_transient_shaper();
orvl::fx::EffectDef const* orvl_effect_stock_tremolo();
orvl::fx::EffectDef const* orvl_effect_stock_tremolo_sync();
orvl::fx::EffectDef const* orvl_effect_stock_tube_drive();

// More of the program's own effects.
orvl::fx::EffectDef const& orvl_effect_tape();
// Like the first group, these return references, which need no null check at the call.
orvl::fx::EffectDef const& orvl_effect_utility();
orvl::fx::EffectDef const& orvl_effect_vintage();
orvl::fx::EffectDef const& orvl_effect_vinyl();

// Built-in instruments.
orvl::fx::EffectDef const* orvl_effect_acid();
// Instruments come back as the same type as effects. What marks one is the instrument flag in its
// description, which asInstrument sets, so the type alone does not tell a caller which it has.
orvl::fx::EffectDef const* orvl_effect_drums();
// C linkage gives these four unmangled symbol names, so each must be unique among the C symbols of
// the whole program, namespaces included. A definition that follows this declaration takes on C
// linkage even if it doesn't repeat extern "C". A declaration elsewhere without it would, on
// common platforms, look for a different symbol and fail to link.
extern "C" orvl::fx::EffectDef const* orvl_effect_fm();
extern "C" orvl::fx::EffectDef const* orvl_effect_organ();
extern "C" orvl::fx::EffectDef const* orvl_effect_orvelind();
extern "C" orvl::fx::EffectDef const* orvl_effect_orvelinpoly();
orvl::fx::EffectDef const* orvl_effect_strings();
orvl::fx::EffectDef const* orvl_effect_tines();

// Sample processes.
orvl::fx::ProcessDef const* orvl_process_click_remove();
// The process entries all return pointers to ProcessDef, so one placed in a list of EffectDef
// pointers by mistake does not compile.
orvl::fx::ProcessDef const* orvl_process_copy();
orvl::fx::ProcessDef const* orvl_process_delete();
orvl::fx::ProcessDef const* orvl_process_discard();
orvl::fx::ProcessDef const* orvl_process_extract();
orvl::fx::ProcessDef const* orvl_process_fade_in();
orvl::fx::ProcessDef const* orvl_process_fade_out();
orvl::fx::ProcessDef const* orvl_process_filter();
orvl::fx::ProcessDef const* orvl_process_gain();
orvl::fx::ProcessDef const* orvl_process_normalize();
orvl::fx::ProcessDef const* orvl_process_pitch_shift();
orvl::fx::ProcessDef const* orvl_process_resample();
orvl::fx::ProcessDef const* orvl_process_reverse();
orvl::fx::ProcessDef const* orvl_process_silence();
// Separate from orvl_effect_stereo_to_mono, which describes an effect; the process and effect
// prefixes keep such pairs apart in the global namespace.
orvl::fx::ProcessDef const* orvl_process_stereo_to_mono();
orvl::fx::ProcessDef const* orvl_process_time_stretch();
orvl::fx::ProcessDef const* orvl_process_trim_silence();
