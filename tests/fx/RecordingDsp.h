/*
 * Stands in for a real effect or instrument and appends each prepare, set, process and note call
 * to a Log, in the order they arrive. The same Log steers the processor: its fields supply the
 * tail, the view flag, the drawing and the amount added to the audio. A test owns the Log and
 * hands its address to recording(); processors made by that factory share it, so it must outlive
 * them.
 */
#pragma once
// A processor that records every call the wrapper makes, for test-only
// descriptions made through the same createPlugin path as the built-ins.

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "fx/Dsp.h"
#include "platform/FlushToZero.h"

namespace orvl::fx::test {

struct Call {
    enum Op { Prepare, Set, Process, NoteOn, NoteOff, AllOff } op = Prepare;
    int n = 0;  // frames, or key
    float velocity = 0.0f;
    float values[4] = {};
    Ctx ctx;
    // The buffer addresses as passed, for comparing identity; the samples behind them are not
    // copied.
    float* L = nullptr;
    float* R = nullptr;
    bool flushed = false;  // denormals flushed to zero during the call
};

struct Log {
    std::vector<Call> calls;
    double tail = 0.25;
    bool view = false;
    std::function<void(View&)> draw;
    float add = 0.0f;  // an instrument adds this to every frame

    // Room for 4096 calls up front, so recording inside process does not allocate until the log
    // grows past that.
    Log() { calls.reserve(4096); }
    std::vector<Call> of(Call::Op op) const {
        std::vector<Call> out;
        for (Call const& c : calls)
            if (c.op == op)
                out.push_back(c);
        return out;
    }
};

class RecordingDsp : public Dsp {
public:
    explicit RecordingDsp(Log* log) : log_(log) {}

    void prepare(float sr) override {
        Call c;
        c.op = Call::Prepare;
        c.ctx.sr = sr;
        log_->calls.push_back(c);
    }
    void set(float const* p, Ctx const& ctx) override {
        Call c;
        c.op = Call::Set;
        c.ctx = ctx;
        // Stops at the smaller of 4 and count_, so with two parameters values[2] and values[3]
        // stay 0.
        for (int i = 0; i < 4 && i < count_; ++i)
            c.values[i] = p[i];
        log_->calls.push_back(c);
    }
    void process(float* L, float* R, int n, Ctx const& ctx) override {
        Call c;
        c.op = Call::Process;
        c.n = n;
        // Sampled inside the call, since the caller may restore the mode as soon as it returns.
        c.flushed = ScopedFlushToZero::active();
        c.ctx = ctx;
        c.L = L;
        c.R = R;
        log_->calls.push_back(c);
        for (int i = 0; i < n; ++i) {
            L[i] += log_->add;
            R[i] += log_->add;
        }
    }
    void noteOn(int key, float velocity) override {
        Call c;
        c.op = Call::NoteOn;
        c.n = key;
        c.velocity = velocity;
        log_->calls.push_back(c);
    }
    void noteOff(int key) override {
        Call c;
        c.op = Call::NoteOff;
        c.n = key;
        log_->calls.push_back(c);
    }
    void allNotesOff() override {
        Call c;
        c.op = Call::AllOff;
        log_->calls.push_back(c);
    }
    double tail() const override { return log_->tail; }
    bool hasView() const override { return log_->view; }
    void draw(View& v) override {
        if (log_->draw)
            log_->draw(v);
    }

    int count_ = 4;

private:
    Log* log_;
};

inline DspFactory recording(Log* log, int paramCount) {
    return [log, paramCount] {
        auto d = std::make_unique<RecordingDsp>(log);
        d->count_ = paramCount;
        return std::unique_ptr<Dsp>(std::move(d));
    };
}

}  // namespace orvl::fx::test
