// The App's stem separator, kept between separations so that the next one of
// the same kind skips loading, and where its weights file is found. Main
// thread.

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/App.h"
#include "settings/Storage.h"
#include "stems/StemSeparator.h"

namespace orvl {

std::string App::stemWeightsPath(StemModel model) {
    bool const demucs = model != StemModel::Spleeter;
    char const* set = std::getenv(demucs ? "ORVL_DEMUCS_MODEL" : "ORVL_STEM_MODEL");
    std::string file = set && *set ? set : (demucs ? "htdemucs-4s.bin" : "spleeter-4stems.orvlnn");
    if (file.find('/') != std::string::npos)
        return file;  // a path of its own
    if (std::getenv("ORVL_EXTERNAL")) {
        std::string const card = storage::cardDataDir() + "/Models/" + file;
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(card, ec)))
            return card;
    }
    return storage::internalRoot() + "/Orvelin/Models/" + file;
}

std::shared_ptr<StemSeparator> App::stemSeparatorFor(StemModel model) {
    ReadLock hold(locks_);  // the separator is no part of the project
    if (!stemSeparator_ || stemSeparator_->model() != model) {
        stemSeparator_.reset();  // the old one goes when its last run lets go of it
        std::unique_ptr<StemSeparator> made = makeStemSeparator ? makeStemSeparator(model) : StemSeparator::create(model);
        stemSeparator_ = std::move(made);
    }
    return stemSeparator_;
}

}  // namespace orvl
