/*
 * Maps a program format to the label shown for it and to its file extension, with a fallback for
 * values that have none.
 */
#include "files/legacy/ProgramFile.h"

namespace orvl {

char const* programFormatName(ProgramFormat format) {
    switch (format) {
    case ProgramFormat::Xpm: return "MPC (.xpm)";
    case ProgramFormat::Mpc2000xl: return "MPC2000XL";
    case ProgramFormat::Mpc3000: return "MPC3000";
    case ProgramFormat::Mpc1000: return "MPC1000/2500";
    default: return "?";
    }
}

char const* programFormatExt(ProgramFormat format) { return format == ProgramFormat::Xpm ? ".xpm" : ".PGM"; }

}  // namespace orvl
