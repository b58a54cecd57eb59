// Feeds the Spleeter weight loader raw bytes, or a generated tiny model with
// bytes overwritten and the file cut short, so that the mutations reach the
// layer checks as well as the record reader. No crash, no undefined
// behaviour, one of the loader's four texts on failure; a model it accepts
// chains, and (with small kernels) runs on a small input.

#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzScratch.h"
#include "StemModelFiles.h"
#include "stems/SpleeterNet.h"
#include "stems/SpleeterSeparator.h"

namespace {

void check(bool ok, char const* what) { orvl::fuzz::check(ok, "stem model fuzz", what); }

// Built on the first call and kept in a function static, so each later input pays only for the
// overwriting.
std::string const& tinyModel() {
    static std::string const bytes = orvl::test::spleeterModel(orvl::test::tinySpleeterShape(), 1).bytes();
    return bytes;
}

std::string fileBytes(std::uint8_t const* data, std::size_t size) {
    return orvl::fuzz::overwrittenFile(tinyModel(), data, size);
}

// Compares whole texts, so a loader message that is reworded must be changed here too, or its
// refusals fail the check.
bool isLoaderText(std::string const& e) {
    return e == "Not a stem model file" || e == "Stem model file is damaged" || e == "Stem model is missing layers";
}

void checkChains(orvl::spleeter::Net const& n) {
    // The cast widens the first factor, so the product is taken in std::size_t instead of a
    // narrower type that large dimensions could overflow.
    auto const whole = [](orvl::spleeter::Conv const& c) {
        return c.kernel.size() == static_cast<std::size_t>(c.kh) * c.kw * c.cin * c.cout &&
               c.bias.size() == static_cast<std::size_t>(c.cout);
    };
    check(n.encoder[0].cin == 2 && n.final.cout == 2 && whole(n.final), "the ends do not fit the spectrogram");
    for (int k = 0; k < 6; ++k) {
        check(whole(n.encoder[k]) && whole(n.decoder[k]), "a layer's sizes disagree with its values");
        if (k < 5)
            check(n.encoder[k].cout == n.encoder[k + 1].cin, "the encoders do not chain");
        // Decoder k reads the output of encoder 5 - k joined to that of the decoder before it:
        // decoder 1 takes encoder 4 and decoder 0, decoder 5 takes encoder 0 and decoder 4.
        if (k > 0)
            check(n.decoder[k].cin == n.encoder[5 - k].cout + n.decoder[k - 1].cout, "a decoder misses its skip");
        // Entries 6 to 11 of norms belong to decoders 0 to 5.
        check(n.norms[6 + k].scale.size() == static_cast<std::size_t>(n.decoder[k].cout), "a normalisation misfits");
    }
    // Decoder 0 has no decoder before it, so it takes the output of encoder 5 alone.
    check(n.encoder[5].cout == n.decoder[0].cin && n.decoder[5].cout == n.final.cin, "the middle does not chain");
}

// An accepted file may still ask for large kernels, whose run would take too long for one input.
bool smallKernels(orvl::spleeter::Net const& n) {
    auto const small = [](orvl::spleeter::Conv const& c) { return c.kh <= 8 && c.kw <= 8; };
    for (int k = 0; k < 6; ++k)
        if (!small(n.encoder[k]) || !small(n.decoder[k]))
            return false;
    return small(n.final);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    static std::string const path = orvl::fuzz::scratchDir("stems") + "/model.orvlnn";
    std::string const bytes = fileBytes(data, size);
    {
        // The file is closed before loadWeights opens the path, since buffered bytes might
        // otherwise not be on disk yet.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        check(f != nullptr, "cannot write the scratch file");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    orvl::spleeter::Weights w;
    std::string error;
    bool const ok = orvl::spleeter::loadWeights(path, w, &error);
    check(ok == w.loaded, "the result and the loaded flag disagree");
    check(ok ? error.empty() : isLoaderText(error), "not one of the loader's texts");

    // The separator reads the same file again, this time with no error text to fill, and has to
    // reach the same verdict.
    orvl::SpleeterSeparator sep;
    check(sep.load(path, nullptr) == ok && sep.loaded() == ok, "the separator loads otherwise");
    if (!ok)
        return 0;
    for (orvl::spleeter::Net const& n : w.nets)
        checkChains(n);
    if (smallKernels(w.nets[0])) {
        orvl::spleeter::Tensor in, out;
        in.reset(64, 64, 2);
        // Values run from 0 to 4 in steps of 0.25 and repeat every 17, which lines up with neither
        // the 2 channels nor the side of 64.
        for (std::size_t i = 0; i < in.values.size(); ++i)
            in.values[i] = static_cast<float>(i % 17) * 0.25f;
        orvl::spleeter::runUNet(w.nets[0], in, out);
        check(out.height == 64 && out.width == 64 && out.channels == 2, "the output has another shape");
    }
    return 0;
}
