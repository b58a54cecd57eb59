/*
 * Maps a model kind to a newly made separator, so callers need only the base class.
 */
#include "stems/StemSeparator.h"

#include "stems/DemucsSeparator.h"
#include "stems/SpleeterSeparator.h"

namespace orvl {

std::unique_ptr<StemSeparator> StemSeparator::create(StemModel kind) {
    if (kind == StemModel::Spleeter)
        return std::make_unique<SpleeterSeparator>();
    return makeDemucsSeparator();
}

}  // namespace orvl
