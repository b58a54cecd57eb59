/*
 * Cuts, joins and overwrites runs of whole frames in interleaved audio, and folds several channels
 * into one. Positions are counted in frames and multiplied by the channel count to reach samples.
 * Cut and joined results keep the source's rate and channel count, and frames brought in are
 * fitted to those channels without a rate conversion. onRange pairs extract with writeBack: cut a
 * part out, change it, put it back.
 */
#include "processes/AudioEdit.h"

namespace orvl {

namespace {

SampleAudio freshLike(SampleAudio const& src) {
    SampleAudio out;
    out.rate = src.rate;
    out.channels = src.channels;
    return out;
}

// Frame `f` of `from` into frame `to` of `dst`, channel c from c or from 0.
void copyFrame(SampleAudio const& from, std::size_t f, float* to, std::size_t channels) {
    std::size_t const fc = from.channels;
    float const* src = from.data.data() + f * fc;
    // A mono frame fills both channels of a stereo target, while a third channel has no place
    // there and is dropped.
    for (std::size_t c = 0; c < channels; ++c)
        to[c] = src[c < fc ? c : 0];
}

}  // namespace

SampleAudio edit::extract(SampleAudio const& src, std::size_t start, std::size_t end) {
    SampleAudio out = freshLike(src);
    std::size_t const hi = std::min<std::size_t>(end, src.frames());
    // Leaving here keeps the iterators below in order and inside the data.
    if (src.channels == 0 || start >= hi)
        return out;
    std::size_t const ch = src.channels;
    out.data.assign(src.data.begin() + static_cast<std::ptrdiff_t>(start * ch),
                    src.data.begin() + static_cast<std::ptrdiff_t>(hi * ch));
    return out;
}

void edit::convertToMono(SampleAudio& audio, MonoMode mode) {
    std::size_t const ch = audio.channels;
    // From here on frame[1] exists, which the Right mode reads without a test.
    if (ch < 2)
        return;
    std::size_t const frames = audio.data.size() / ch;
    std::vector<float> mono(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        float const* frame = audio.data.data() + f * ch;
        if (mode == MonoMode::Left) {
            mono[f] = frame[0];
        } else if (mode == MonoMode::Right) {
            mono[f] = frame[1];
        } else {
            float sum = 0.0f;
            for (std::size_t c = 0; c < ch; ++c)
                sum += frame[c];
            // Dividing by the channel count keeps the mix in range: 1.0 and 0.5 give 0.75.
            mono[f] = sum / static_cast<float>(ch);
        }
    }
    audio.data = std::move(mono);
    audio.channels = 1;
}

SampleAudio proc::splice(SampleAudio const& src, std::size_t start, std::size_t end, SampleAudio const& insert) {
    SampleAudio out = freshLike(src);
    std::size_t const ch = src.channels;
    if (ch == 0)
        return out;
    std::size_t const frames = src.frames();
    // end is limited before start, so start <= end <= frames holds and the unsigned frames - end
    // cannot wrap. Replacing frames 4 to 6 of 10 with 3 others gives 4 + 3 + 4 = 11.
    end = std::min(end, frames);
    start = std::min(start, end);
    std::size_t const added = insert.frames();
    out.data.resize((start + added + (frames - end)) * ch);
    float* dst = out.data.data();
    std::copy(src.data.begin(), src.data.begin() + static_cast<std::ptrdiff_t>(start * ch), dst);
    dst += start * ch;
    for (std::size_t f = 0; f < added; ++f, dst += ch)
        copyFrame(insert, f, dst, ch);
    std::copy(src.data.begin() + static_cast<std::ptrdiff_t>(end * ch),
              src.data.begin() + static_cast<std::ptrdiff_t>(frames * ch), dst);
    return out;
}

SampleAudio proc::detail::writeBack(SampleAudio const& src, std::size_t start, SampleAudio const& part) {
    SampleAudio out = src;
    std::size_t const ch = out.channels;
    std::size_t const frames = out.frames();
    if (ch == 0 || part.channels == 0)
        return out;
    // A start past the end gives 0 instead of a wrapped difference; a part of 5 frames at 8 of 10
    // writes 2.
    std::size_t const n = start < frames ? std::min(part.frames(), frames - start) : 0;
    for (std::size_t f = 0; f < n; ++f)
        copyFrame(part, f, out.data.data() + (start + f) * ch, ch);
    return out;
}

}  // namespace orvl
