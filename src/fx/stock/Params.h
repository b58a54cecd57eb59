#pragma once
// Parameters of the stock effects and the value texts they share. Every
// stock parameter is a normalised value from 0 to 1 (kind 9) whose meaning
// lives in its formatter and in the effect's own mapping; the helpers that
// turn a value into a list index or a whole number of the maker's range are
// here too, so that texts, `set` and pages decode a value the same way.
//
// Builders run while a description is built, once; texts also on the UI
// thread. None of it touches audio state.

#include <functional>
#include <string>
#include <vector>

#include "fx/EffectDef.h"

namespace orvl::fx {

namespace stock {

// The entry a list of n names shows for v: the integer part of v (n - 1) +
// 0.5, held to 0 .. n - 1.
int listIndex(float v, int n);

// "%.2f kHz" of f / 1000 from 1000 Hz up, else "%d Hz" of f rounded.
std::string hzText(float hz);

// A frequency from lo to hi on an exponential sweep: lo (hi / lo)^v.
ParamDef pHz(char const* name, float def, float lo, float hi);
// A list of names spread over 0 .. 1; the names live in the formatter.
ParamDef pList(char const* name, float def, std::vector<std::string> names);
// A switch: "On" above 0.5.
ParamDef pOnOff(char const* name, float def);
// 0 % to 100 %.
ParamDef pPct(char const* name, float def);
// -100 % to +100 %, "0%" in the middle.
ParamDef pBiPct(char const* name, float def);
// max v^2 milliseconds.
ParamDef pSqMs(char const* name, float def, float max);
// Its text of a time: "1.50 s" from a second up, "2.5 ms" below 10 ms,
// else "388 ms".
std::string msText(float ms);
// A Classic whole number lo .. hi (hi > lo) shown through fmt.
ParamDef pAcv(char const* name, float def, int lo, int hi, std::function<std::string(int)> fmt);

std::string fmtInt(int n);
// n tenths of a decibel: "-18.0 dB", "3.6 dB".
std::string fmtAcvTenthDb(int n);
// "100 ms".
std::string fmtAcvMs(int n);

// The note divisions of the Classic synced effects, index 0 .. 15 (an index
// outside is held to it): "None", "8" bars ... "1/32", and their lengths in
// quarter notes. Dotted divisions are three quarters of the plain one.
char const* acvSyncText(int index);
float acvSyncBeats(int index);

}  // namespace stock

namespace acvdrive {

// The whole number lo .. hi a Classic parameter's value v stands for:
// min(hi, trunc(lo + v (hi - lo + 1))), one fused multiply-add in single
// precision. Texts, `set` and pages all decode through it.
int acvValue(float v, int lo, int hi);

}  // namespace acvdrive

namespace acvdelay {

// "50%".
std::string pctText(int n);
// The note division's text, index held to 0 .. 15.
std::string syncText(int index);
// A Classic percent: the whole numbers 0 .. 100 as bare numbers.
ParamDef p100(char const* name, float def);

}  // namespace acvdelay

namespace acvdyn {

// "100%".
std::string fmtMix(int n);

}  // namespace acvdyn

namespace o2 {

// A compressor ratio: 1 / (1 - 0.99 v), "3.9:1" below 10, "10:1" from there.
std::string ratioText(float v);
// The O2 text rules: a time in milliseconds, a level in dB, a signed gain
// in dB.
std::string timeText(float ms);
std::string levelText(float db);
std::string gainText(float db);

}  // namespace o2

namespace o2filt {

// The 16 tempo divisions of the O2 effects, "8/4" ... "16", and their
// lengths in quarter notes (index held to 0 .. 15).
std::vector<std::string> const& syncRates();
float syncQuarters(int index);

}  // namespace o2filt

}  // namespace orvl::fx
