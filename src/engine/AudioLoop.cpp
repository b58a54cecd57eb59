/*
 * Runs the audio thread: each pass reads the captures, has the host render one period, feeds the
 * USB output and writes the playback PCM. begin sizes the buffers for one period, so the period
 * must stay fixed until end. The USB streams are kept near two waiting periods by a slow
 * controller that only posts pitch requests; another thread writes them to the controls. Log lines
 * leave through a ring that neither side waits on. The pass counter, raised last, tells other
 * threads when a capture is no longer in use.
 */
#include "engine/AudioLoop.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <thread>

#include "platform/FlushToZero.h"
#include "platform/SystemProbes.h"
#include "platform/ThreadPolicy.h"

namespace orvl {

// --- log ring ------------------------------------------------------------------------

void LogRing::line(char const* format, ...) {
    // One thread writes and one reads. The counters run on without being reduced, so their
    // unsigned difference is the number of lines held; when the ring is full the new line is
    // dropped and counted.
    std::uint32_t const w = write_.load(std::memory_order_relaxed);
    if (w - read_.load(std::memory_order_acquire) >= kSlots) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    va_list args;
    va_start(args, format);
    std::vsnprintf(slots_[w % kSlots].data(), kChars, format, args);
    va_end(args);
    // Publishes the slot after its text is complete; take pairs with it by an acquire load.
    write_.store(w + 1, std::memory_order_release);
}

// out must have room for kChars, because the whole slot is copied. The slot is given back only
// after the copy, so the writer can't overwrite it meanwhile.
bool LogRing::take(char* out) {
    std::uint32_t const r = read_.load(std::memory_order_relaxed);
    if (r == write_.load(std::memory_order_acquire))
        return false;
    std::copy(slots_[r % kSlots].begin(), slots_[r % kSlots].end(), out);
    read_.store(r + 1, std::memory_order_release);
    return true;
}

// --- the thread --------------------------------------------------------------------------

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

std::int64_t nearest(double x) { return static_cast<std::int64_t>(std::llround(x)); }

}  // namespace

void AudioLoop::run() {
    res::tCore = 0;  // the plug-in host counts its figures on the same core
    // A refusal is only logged; the loop runs on at ordinary priority.
    if (!prio::realtime("audio", 80, 3))
        log.line("[orvelin] audio: no real-time priority\n");
    ScopedFlushToZero ftz;
    begin();
    while (running.load(std::memory_order_acquire))
        pass();
    end();
}

void AudioLoop::begin() {
    std::size_t const p = periodFrames;
    outL.assign(p, 0.0f);
    outR.assign(p, 0.0f);
    capL.assign(p, 0.0f);
    capR.assign(p, 0.0f);
    outPcm.assign(2 * p, 0);
    // Room for 16 channels, the most that usbOutput interleaves.
    usbPcm.assign(16 * p, 0);
    capPcm.assign(2 * p, 0);
    for (std::vector<float>& c : usbChannels)
        c.assign(p, 0.0f);
    lastReport_ = Clock::now();
    // Two periods of silence go in ahead of the first pass, which gives it that much time to
    // render.
    if (out) {
        out->writeFrames(outPcm.data(), p);
        out->writeFrames(outPcm.data(), p);
    }
    threadAlive.store(true, std::memory_order_release);
}

void AudioLoop::end() {
    threadAlive.store(false, std::memory_order_release);
    // Swapping with an empty vector gives the memory back, which clear would not do.
    for (std::vector<float>* v : {&outL, &outR, &capL, &capR})
        std::vector<float>().swap(*v);
    for (std::vector<std::int16_t>* v : {&outPcm, &usbPcm, &capPcm})
        std::vector<std::int16_t>().swap(*v);
    for (std::vector<float>& c : usbChannels)
        std::vector<float>().swap(c);
}

// Reads at most one period of interleaved stereo and hands it to the host under the given source
// number. Nothing waiting gives 0, and so does an error, after which the capture is recovered and
// started again.
long AudioLoop::readCapture(Pcm& pcm, std::uint8_t source) {
    unsigned const p = periodFrames;
    long const n = pcm.readFrames(capPcm.data(), p);
    if (n == -EAGAIN)
        return 0;
    if (n < 0) {
        pcm.recover(static_cast<int>(n));
        pcm.start();
        return 0;
    }
    long const count = std::min<long>(n, p);
    for (long f = 0; f < count; ++f) {
        // Scales 16-bit samples to -1..1: 16384 becomes 0.5 and -32768 becomes -1.
        capL[static_cast<std::size_t>(f)] = capPcm[static_cast<std::size_t>(2 * f)] * 0x1p-15f;
        capR[static_cast<std::size_t>(f)] = capPcm[static_cast<std::size_t>(2 * f + 1)] * 0x1p-15f;
    }
    if (host)
        host->feedInput(source, capL.data(), capR.data(), static_cast<int>(count));
    return count;
}

void AudioLoop::usbInput(Pcm& pcm, std::uint8_t recordSource, long& waitingIn) {
    long const p = periodFrames;
    readCapture(pcm, 1);
    long const a = pcm.avail();
    // The backlog counts towards the recording latency only when USB is the source being recorded;
    // otherwise the codec's figure stands.
    if (recordSource == 1)
        waitingIn = a > 0 ? a : 0;
    if (a < 0)
        return;
    // A running average that moves 1% of the way per pass, so the jitter of single passes hardly
    // reaches the pitch.
    usbInWaiting = usbInWaiting < 0 ? static_cast<double>(a) : usbInWaiting + (a - usbInWaiting) * 0.01;
    // Too far behind for the pitch to catch up soon: with a period of 256, more than 2048 waiting
    // frames are skipped down to 512.
    if (a > 8 * p) {
        pcm.forward(static_cast<unsigned long>(a - 2 * p));
        usbInWaiting = static_cast<double>(2 * p);
    }
    if (!usbInPitchControl)
        return;
    ++usbInTicks;
    // About five corrections a second: 44100 / (5 * 256) gives one every 34 passes.
    long const n = std::max<long>(1, p > 0 ? static_cast<long>(rate) / (5 * p) : 1);
    if (usbInTicks < n)
        return;
    usbInTicks = 0;
    double const e = usbInWaiting - 2.0 * p;
    // The integral holds the lasting clock difference, and its limits stop it from winding up
    // during a long disturbance. With e = 100 and an integral of 0 it becomes 7, and the pitch
    // 1000000 - (7 + 400) = 999593.
    usbInIntegral = std::clamp(usbInIntegral + e * 0.07, -2000.0, 2000.0);
    std::int64_t const pitch = kNominalPitch - nearest(usbInIntegral + 4.0 * e);
    if (pitch != usbInPitchLast) {
        usbInPitchLast = pitch;
        usbInPitchWanted.store(pitch, std::memory_order_relaxed);
    }
}

void AudioLoop::usbOutput(Pcm& pcm) {
    long const p = periodFrames;
    // Limited to 16, the size of usbChannels and usbPcm.
    int const c = std::min(usbOutChannels.load(std::memory_order_relaxed), 16);
    if (p >= 1 && c >= 1)
        for (long f = 0; f < p; ++f)
            for (int ch = 0; ch < c; ++ch)
                usbPcm[static_cast<std::size_t>(f * c + ch)] =
                    toUsbPcm(usbChannels[static_cast<std::size_t>(ch)][static_cast<std::size_t>(f)]);
    long const w = pcm.writeFrames(usbPcm.data(), static_cast<unsigned long>(p));
    // A full stream loses this period; waiting for room would hold up the playback PCM. After
    // other errors the stream is recovered and the same period offered once more.
    if (w == -EAGAIN) {
        ++usbOutDropped;
    } else if (w < 0) {
        usbOutLastError = static_cast<std::int32_t>(w);
        ++usbOutUnderruns;
        pcm.recover(static_cast<int>(w));
        pcm.writeFrames(usbPcm.data(), static_cast<unsigned long>(p));
    }
    long d = 0;
    if (pcm.delay(d) != 0)
        return;
    usbOutDelayMin = std::min<std::int64_t>(usbOutDelayMin, d);
    usbOutDelayMax = std::max<std::int64_t>(usbOutDelayMax, d);
    usbOutWaiting = usbOutWaiting < 0 ? static_cast<double>(d) : usbOutWaiting + (d - usbOutWaiting) * 0.01;
    // Over four periods queued, the surplus is taken back: at a period of 256 a delay of 1100 is
    // rewound by 588 to leave 512.
    if (d > 4 * p) {
        ++usbOutResets;
        pcm.rewind(static_cast<unsigned long>(d - 2 * p));
        usbOutWaiting = static_cast<double>(2 * p);
        // About one second of passes, 172 at 44100 Hz and 256 frames. Until they are over the
        // average just follows the measured delay and no pitch is asked for, so the jump doesn't
        // reach the integral.
        usbOutSettle = p > 0 ? static_cast<std::int32_t>(rate / static_cast<unsigned long>(p)) : 0;
    } else if (usbOutSettle >= 1) {
        usbOutWaiting = static_cast<double>(d);
        usbOutTicks = 0;
        --usbOutSettle;
    } else if (usbOutPitchControl) {
        ++usbOutTicks;
        long const n = std::max<long>(1, p > 0 ? static_cast<long>(rate) / (5 * p) : 1);
        if (usbOutTicks >= n) {
            usbOutTicks = 0;
            double const e = usbOutWaiting - 2.0 * p;
            usbOutIntegral = std::clamp(usbOutIntegral + e * 0.07, -2000.0, 2000.0);
            // The sign is opposite to the input's: e = 100 from an integral of 0 asks for 1000407.
            std::int64_t const pitch = kNominalPitch + nearest(usbOutIntegral + 4.0 * e);
            if (pitch != usbOutPitchLast) {
                usbOutPitchLast = pitch;
                usbOutPitchWanted.store(pitch, std::memory_order_relaxed);
            }
        }
    }
}

// Returns false when the period was not written, which the load figures count as a dropout.
// Without a PCM it returns true, and a short write is only counted, its rest not sent again.
bool AudioLoop::writeOut() {
    if (!out)
        return true;
    unsigned const p = periodFrames;
    long const r = out->writeFrames(outPcm.data(), p);
    if (r >= 0) {
        stats.failedRecoveries = 0;
        ++stats.writes;
        stats.framesWritten += r;
        if (r < static_cast<long>(p))
            ++stats.shortWrites;
        return true;
    }
    ++stats.failedWrites;
    stats.lastError = static_cast<int>(r);
    // Recovery readies the PCM for the next pass; this period is not written again.
    if (out->recover(static_cast<int>(r)) == 0) {
        stats.failedRecoveries = 0;
        return false;
    }
    long const k = ++stats.failedRecoveries;
    char const* text = opener ? opener->errorText(static_cast<int>(r)) : "error";
    if (k == 1 || k % 100 == 0)
        log.line("[orvelin] audio: %s won't recover (%s; %ld in a row): backing off\n", deviceName, text, k);
    // A failing write no longer paces the loop by blocking, so without this pause the real-time
    // thread would spin.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // resumed after a signal
    // Every tenth failure in a row tries a fresh PCM. It is taken only if it accepts the same
    // period, since the buffers are already sized; the old one stays in place until then.
    if (k % 10 == 0 && opener) {
        if (Pcm* fresh = opener->open()) {
            unsigned period = periodFrames;
            if (opener->setParams(*fresh, period) && period == periodFrames) {
                opener->close(out);
                out = fresh;
                log.line("[orvelin] audio: %s opened again\n", deviceName);
            } else {
                opener->close(fresh);
                log.line("[orvelin] audio: %s opened again but not as before: not used\n", deviceName);
            }
        }
    }
    return false;
}

void AudioLoop::pass() {
    Clock::time_point const t0 = Clock::now();
    unsigned const p = periodFrames;
    std::uint8_t const source = host ? host->recordSource() : 0;
    long waitingIn = 0;
    if (Pcm* cap = captureLive.load(std::memory_order_acquire)) {
        // The host gets source 3 for the built-in microphone and 0 for the line input; USB is 1.
        readCapture(*cap, codecInput.load(std::memory_order_relaxed) == 2 ? 3 : 0);
        long const a = cap->avail();
        waitingIn = a > 0 ? a : 0;
        // Keeps the input latency low: with a period of 256, a backlog of 600 frames is skipped by
        // 344 to leave one period.
        if (waitingIn > 2 * static_cast<long>(p)) {
            cap->forward(static_cast<unsigned long>(waitingIn - p));
            waitingIn = p;
        }
        // USB is being recorded, so the codec's backlog must not count; usbInput below puts in its
        // own.
        if (source == 1)
            waitingIn = 0;
    }
    if (Pcm* usb = usbCaptureLive.load(std::memory_order_acquire))
        usbInput(*usb, source, waitingIn);
    long delay = 0;
    if (!out || out->delay(delay) != 0 || delay < 0)
        delay = 0;
    stats.inLatency = delay + waitingIn;
    if (host)
        host->setLatency(delay, delay + waitingIn);

    Clock::time_point const t1 = Clock::now();
    float* usbPtrs[16];
    for (std::size_t c = 0; c < 16; ++c)
        usbPtrs[c] = usbChannels[c].data();
    if (host) {
        host->advance(p, rate);
        host->renderPeriod(outL.data(), outR.data(), static_cast<int>(p), usbPtrs);
        stats.voicesMax = std::max(stats.voicesMax, host->activeVoices());
    }
    Clock::time_point const t2 = Clock::now();

    Pcm* const usb = usbOut.load(std::memory_order_acquire);
    if (usb && usbOutActive.load(std::memory_order_acquire))
        usbOutput(*usb);

    float const target = outputGain.load(std::memory_order_relaxed) *
                         (speakerOn.load(std::memory_order_relaxed) ? kSpeakerGain : 1.0f);
    for (unsigned f = 0; f < p; ++f) {
        // The gain covers a fixed fraction of the remaining distance per frame, so a volume or
        // speaker change doesn't click.
        gain += (target - gain) * kGainGlide;
        outL[f] *= gain;
        outR[f] *= gain;
    }
    for (unsigned f = 0; f < p; ++f)
        for (int ch = 0; ch < 2; ++ch) {
            float const x = ch ? outR[f] : outL[f];
            std::int16_t v = 0;
            // Only NaN differs from itself. It is written as silence and counted, and kept out of
            // the peak.
            if (x != x) {
                ++stats.nans;
            } else {
                stats.peak = std::max(stats.peak, std::fabs(x));
                v = toPcm(x);
            }
            outPcm[2 * f + static_cast<unsigned>(ch)] = v;
        }
    // Taken before the write, so time spent blocked on the device doesn't count as work.
    Clock::time_point const t3 = Clock::now();
    bool const wrote = writeOut();

    double const ms[4] = {msBetween(t0, t1), msBetween(t1, t2), msBetween(t2, t3), msBetween(t0, t3)};
    for (int i = 0; i < 4; ++i) {
        stats.sumMs[i] += ms[i];
        stats.maxMs[i] = std::max(stats.maxMs[i], ms[i]);
    }
    ++stats.passes;
    if (load)
        load->fold(ms[1] / 1000.0, ms[3] / 1000.0, static_cast<double>(p) / (rate ? rate : 1), !wrote);
    Clock::time_point const now = Clock::now();
    if (std::chrono::duration_cast<std::chrono::nanoseconds>(now - lastReport_).count() > kReportNs)
        report(now);
    // Comes after the last use of this pass's captures; Audio::retire counts on that order before
    // it closes one.
    passes.fetch_add(1, std::memory_order_acq_rel);
}

// Logs the figures gathered since the last report and starts them afresh. The measured rate is
// frames written over elapsed time, so it falls below the nominal one when writes fail.
void AudioLoop::report(Clock::time_point now) {
    double const elapsed = std::chrono::duration<double>(now - lastReport_).count();
    PeriodHost::LockFigures const f = host ? host->takeLockFigures() : PeriodHost::LockFigures{};
    double const measured = elapsed > 0 ? stats.framesWritten / elapsed : 0.0;
    double const bpm = host ? host->tempo() : 0.0;
    char const* lastText = stats.failedWrites && opener ? opener->errorText(stats.lastError) : "";
    log.line("[orvelin] audio: peak=%.3f voices<=%d nan=%ld writes=%ld short=%ld errors=%ld%s%s rate=%.1f/%u "
             "bpm=%.2f in-latency=%ld work<=%.2fms render-wait<=%.2fms swap-holds>2ms=%llu (max %.1fms) "
             "copies=%llu (copy<=%.1fms swap<=%.2fms)\n",
             stats.peak, stats.voicesMax, stats.nans, stats.writes, stats.shortWrites, stats.failedWrites,
             stats.failedWrites ? " last=" : "", lastText, measured, rate, bpm, stats.inLatency, stats.maxMs[3],
             f.waitMaxUs / 1000.0, static_cast<unsigned long long>(f.longHolds), f.holdMaxUs / 1000.0,
             static_cast<unsigned long long>(f.copies), f.copyMaxUs / 1000.0, f.swapMaxUs / 1000.0);
    double const n = stats.passes ? static_cast<double>(stats.passes) : 1.0;
    log.line("[orvelin] audio work: avg %.3fms (inputs %.3f, engine %.3f, usb+out %.3f) worst inputs %.2f engine "
             "%.2f usb+out %.2f\n",
             stats.sumMs[3] / n, stats.sumMs[0] / n, stats.sumMs[1] / n, stats.sumMs[2] / n, stats.maxMs[0],
             stats.maxMs[1], stats.maxMs[2]);
    if (usbCaptureLive.load(std::memory_order_relaxed))
        log.line("[orvelin] usb in: waiting=%.0f (target %d) pitch=%ld\n", usbInWaiting,
                 static_cast<int>(2 * periodFrames), static_cast<long>(usbInPitchLast));
    if (usbOut.load(std::memory_order_relaxed)) {
        log.line("[orvelin] usb out: waiting=%.0f (target %d) pitch=%ld I=%.0f dropped=%ld underruns=%ld (%s) "
                 "resets=%ld delay %ld..%ld\n",
                 usbOutWaiting, static_cast<int>(2 * periodFrames), static_cast<long>(usbOutPitchLast),
                 usbOutIntegral, static_cast<long>(usbOutDropped), static_cast<long>(usbOutUnderruns),
                 usbOutLastError && opener ? opener->errorText(usbOutLastError) : "-",
                 static_cast<long>(usbOutResets), static_cast<long>(usbOutDelayMin),
                 static_cast<long>(usbOutDelayMax));
        usbOutDropped = usbOutUnderruns = usbOutResets = 0;
        usbOutLastError = 0;
        // Start values beyond real delays, so the first one measured sets both the minimum and the
        // maximum.
        usbOutDelayMin = 0x40000000;
        usbOutDelayMax = -1;
    }
    // The run of failed recoveries outlives the reset, or the count that triggers reopening in
    // writeOut would start again with each report.
    long const keep = stats.failedRecoveries;
    stats = Stats{};
    stats.failedRecoveries = keep;
    lastReport_ = now;
}

}  // namespace orvl
