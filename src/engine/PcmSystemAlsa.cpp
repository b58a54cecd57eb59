/*
 * Carries out the sound-system calls with alsa-lib. AlsaSound opens PCMs, sets them up and hands
 * each handle to an AlsaPcm, while AlsaControl wraps one control handle and addresses elements by
 * interface and name. The calls report failure through null, false, -1 or an empty list, with the
 * text in error where there is such a parameter. The ALSA records allocated along the way are
 * freed within the call that asked for them. Calls that are given a Pcm need an AlsaPcm, because
 * they work on its raw handle.
 */
#include "engine/PcmSystem.h"

#include <alsa/asoundlib.h>

#include "engine/PcmAlsa.h"
#include "platform/AlsaErrors.h"

namespace orvl {
namespace {

// There is no default case; mixer leaves the switch and shares the final return, as would a value
// outside the enum.
snd_ctl_elem_iface_t ifaceOf(SoundControl::Iface iface) {
    switch (iface) {
    case SoundControl::Iface::card:
        return SND_CTL_ELEM_IFACE_CARD;
    case SoundControl::Iface::pcm:
        return SND_CTL_ELEM_IFACE_PCM;
    case SoundControl::Iface::mixer:
        break;
    }
    return SND_CTL_ELEM_IFACE_MIXER;
}

// Owns the open handle and closes it once, which is why copying is ruled out. The handle must not
// be null.
class AlsaControl final : public SoundControl {
public:
    explicit AlsaControl(snd_ctl_t* ctl) : ctl_(ctl) {}
    ~AlsaControl() override { snd_ctl_close(ctl_); }
    AlsaControl(AlsaControl const&) = delete;
    AlsaControl& operator=(AlsaControl const&) = delete;

    int readBool(Iface iface, char const* name) override {
        snd_ctl_elem_value_t* v = value(iface, name);
        if (v == nullptr)
            return -1;
        // An absent element shows up here as a failed read, not in value(), which only fills in an
        // address.
        int const r = snd_ctl_elem_read(ctl_, v) < 0 ? -1 : (snd_ctl_elem_value_get_boolean(v, 0) ? 1 : 0);
        snd_ctl_elem_value_free(v);
        return r;
    }
    bool writeBool(char const* name, bool on) override {
        snd_ctl_elem_value_t* v = value(Iface::mixer, name);
        if (v == nullptr)
            return false;
        snd_ctl_elem_value_set_boolean(v, 0, on ? 1 : 0);
        // ALSA returns 0 for a value that was already set and a positive number for a changed one,
        // so both count as success.
        bool const ok = snd_ctl_elem_write(ctl_, v) >= 0;
        snd_ctl_elem_value_free(v);
        return ok;
    }
    // min and max are written only on success; on failure they keep what the caller put there and
    // error is set.
    bool intRange(Iface iface, char const* name, long& min, long& max, std::string& error) override {
        snd_ctl_elem_id_t* id = nullptr;
        snd_ctl_elem_info_t* info = nullptr;
        if (snd_ctl_elem_id_malloc(&id) < 0 || snd_ctl_elem_info_malloc(&info) < 0) {
            snd_ctl_elem_id_free(id);
            error = "out of memory";
            return false;
        }
        snd_ctl_elem_id_set_interface(id, ifaceOf(iface));
        snd_ctl_elem_id_set_name(id, name);
        snd_ctl_elem_info_set_id(info, id);
        int const r = snd_ctl_elem_info(ctl_, info);
        bool ok = false;
        if (r < 0) {
            error = snd_strerror(r);
        } else if (snd_ctl_elem_info_get_type(info) != SND_CTL_ELEM_TYPE_INTEGER) {
            error = "wrong type";
        } else {
            min = snd_ctl_elem_info_get_min(info);
            max = snd_ctl_elem_info_get_max(info);
            ok = true;
        }
        snd_ctl_elem_info_free(info);
        snd_ctl_elem_id_free(id);
        return ok;
    }
    bool writeInt(Iface iface, char const* name, long v) override {
        // The local variable hides the member function of the same name, hence this->. v goes to
        // the driver as it is, with no check against the element's range.
        snd_ctl_elem_value_t* value = this->value(iface, name);
        if (value == nullptr)
            return false;
        snd_ctl_elem_value_set_integer(value, 0, v);
        bool const ok = snd_ctl_elem_write(ctl_, value) >= 0;
        snd_ctl_elem_value_free(value);
        return ok;
    }

private:
    // A value record addressed by interface and name (freed by the caller), or null.
    snd_ctl_elem_value_t* value(Iface iface, char const* name) {
        snd_ctl_elem_id_t* id = nullptr;
        snd_ctl_elem_value_t* v = nullptr;
        if (snd_ctl_elem_id_malloc(&id) < 0)
            return nullptr;
        if (snd_ctl_elem_value_malloc(&v) < 0) {
            snd_ctl_elem_id_free(id);
            return nullptr;
        }
        snd_ctl_elem_id_set_interface(id, ifaceOf(iface));
        snd_ctl_elem_id_set_name(id, name);
        snd_ctl_elem_value_set_id(v, id);
        // The value record holds its own copy of the id, so the id can be freed before the record
        // is used.
        snd_ctl_elem_id_free(id);
        return v;
    }

    snd_ctl_t* ctl_;
};

// Each open follows one order: forgetErrors, the ALSA calls, then errorText for the first failure.
// Until an AlsaPcm has been made, a failing path has to close the raw handle itself.
class AlsaSound final : public SoundSystem {
public:
    AlsaSound() { alsa::quietErrors(); }

    audio::CardSource& cards() override { return cards_; }

    std::unique_ptr<Pcm> openPlayback(std::string const& name, std::string& error) override {
        snd_pcm_t* h = nullptr;
        alsa::forgetErrors();
        int const r = snd_pcm_open(&h, name.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
        if (r < 0) {
            error = alsa::errorText(r);
            return nullptr;
        }
        return std::make_unique<AlsaPcm>(h);
    }

    bool setOutParams(Pcm& pcm, unsigned rate, unsigned& periodFrames, std::string& line) override {
        auto* alsa = dynamic_cast<AlsaPcm*>(&pcm);
        // The qualifier picks the free function in the namespace; without it the name would mean
        // this member. A Pcm of another class gives false and leaves periodFrames and line alone.
        return alsa != nullptr && orvl::setOutParams(alsa->handle(), rate, periodFrames, line);
    }

    std::unique_ptr<Pcm> openCapture(std::string const& name, unsigned rate, std::string& error) override {
        snd_pcm_t* h = nullptr;
        alsa::forgetErrors();
        int r = snd_pcm_open(&h, name.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
        if (r < 0) {
            error = alsa::errorText(r);
            return nullptr;
        }
        // The 1 lets ALSA resample when the hardware lacks this rate, and the latency is in
        // microseconds: 100000 is 100 ms.
        r = snd_pcm_set_params(h, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2, rate, 1, 100000);
        if (r >= 0)
            r = snd_pcm_start(h);
        if (r < 0) {
            // The text is fetched before the close, so that closing the handle can't disturb it.
            error = alsa::errorText(r);
            snd_pcm_close(h);
            return nullptr;
        }
        return std::make_unique<AlsaPcm>(h);
    }

    std::unique_ptr<Pcm> openStream(std::string const& name, int channels, unsigned rate,
                                    unsigned long startThreshold, std::string& error) override {
        snd_pcm_t* h = nullptr;
        alsa::forgetErrors();
        int r = snd_pcm_open(&h, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        if (r < 0) {
            error = alsa::errorText(r);
            return nullptr;
        }
        r = snd_pcm_set_params(h, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED,
                               static_cast<unsigned>(channels), rate, 1, 200000);
        if (r < 0) {
            error = alsa::errorText(r);
            snd_pcm_close(h);
            return nullptr;
        }
        snd_pcm_sw_params_t* sw = nullptr;
        if (snd_pcm_sw_params_malloc(&sw) >= 0) {
            // Starts from the current software settings, so that only the start threshold changes.
            // If a step fails, the stream is still returned, with the threshold that
            // snd_pcm_set_params chose.
            if (snd_pcm_sw_params_current(h, sw) >= 0) {
                snd_pcm_sw_params_set_start_threshold(h, sw, startThreshold);
                snd_pcm_sw_params(h, sw);
            }
            snd_pcm_sw_params_free(sw);
        }
        return std::make_unique<AlsaPcm>(h);
    }

    std::unique_ptr<SoundControl> openControl(std::string const& name) override {
        snd_ctl_t* ctl = nullptr;
        if (snd_ctl_open(&ctl, name.c_str(), 0) < 0)
            return nullptr;
        return std::make_unique<AlsaControl>(ctl);
    }

    // A line reads, for example, "[orvelin] alsa mixer: 'Master' switch=on vol=50 (0..100)".
    // Switch, volume and enum parts appear only for elements that have them, and each shows the
    // front left channel alone.
    std::vector<std::string> mixerLines(std::string const& device) override {
        std::vector<std::string> out;
        snd_mixer_t* m = nullptr;
        if (snd_mixer_open(&m, 0) < 0)
            return out;
        // The order is fixed by ALSA: attach the card, register the simple element class, then
        // load. Before the load there are no elements to walk.
        if (snd_mixer_attach(m, device.c_str()) < 0 || snd_mixer_selem_register(m, nullptr, nullptr) < 0 ||
            snd_mixer_load(m) < 0) {
            snd_mixer_close(m);
            return out;
        }
        for (snd_mixer_elem_t* e = snd_mixer_first_elem(m); e != nullptr; e = snd_mixer_elem_next(e)) {
            char const* name = snd_mixer_selem_get_name(e);
            std::string line = std::string("[orvelin] alsa mixer: '") + (name != nullptr ? name : "?") + "'";
            if (snd_mixer_selem_has_playback_switch(e)) {
                int on = 0;
                snd_mixer_selem_get_playback_switch(e, SND_MIXER_SCHN_FRONT_LEFT, &on);
                line += on ? " switch=on" : " switch=OFF";
            }
            if (snd_mixer_selem_has_playback_volume(e)) {
                long v = 0, lo = 0, hi = 0;
                snd_mixer_selem_get_playback_volume(e, SND_MIXER_SCHN_FRONT_LEFT, &v);
                snd_mixer_selem_get_playback_volume_range(e, &lo, &hi);
                line += " vol=" + std::to_string(v) + " (" + std::to_string(lo) + ".." + std::to_string(hi) + ")";
            }
            if (snd_mixer_selem_is_enumerated(e)) {
                unsigned item = 0;
                // Zero-filled and passed one byte short, so the text stays terminated; if the item
                // can't be read, the line shows enum=''.
                char text[128] = {};
                if (snd_mixer_selem_get_enum_item(e, SND_MIXER_SCHN_FRONT_LEFT, &item) >= 0)
                    snd_mixer_selem_get_enum_item_name(e, item, sizeof text - 1, text);
                line += std::string(" enum='") + text + "'";
            }
            out.push_back(line + "\n");
        }
        // Closing the mixer frees its elements too, so names and values must be copied into the
        // lines before this.
        snd_mixer_close(m);
        return out;
    }

    std::string describe(Pcm& pcm) override {
        auto* alsa = dynamic_cast<AlsaPcm*>(&pcm);
        snd_output_t* o = nullptr;
        // The cast is tested first, so no output buffer is opened, and none left to close, for a
        // foreign Pcm.
        if (alsa == nullptr || snd_output_buffer_open(&o) < 0)
            return {};
        snd_pcm_dump(alsa->handle(), o);
        char* text = nullptr;
        std::size_t const n = snd_output_buffer_string(o, &text);
        // The text belongs to the output buffer and is copied before that is closed; its length
        // comes from the call, not from a terminator.
        std::string out(text != nullptr ? text : "", text != nullptr ? n : 0);
        snd_output_close(o);
        return out;
    }

    std::unique_ptr<PcmOpener> reopener(std::string const& device, unsigned rate) override {
        return std::make_unique<AlsaPcmOpener>(device, rate);
    }

    std::string errorText(int error) override { return snd_strerror(error); }

private:
    audio::AlsaCards cards_;
};

}  // namespace

std::unique_ptr<SoundSystem> makeAlsaSound() { return std::make_unique<AlsaSound>(); }

}  // namespace orvl
