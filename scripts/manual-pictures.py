#!/usr/bin/env python3
"""Makes the manual's pictures from the program's own drawing:
scripts/manual-pictures.py [BUILD_DIR]   (default build/opt)

Most pictures are the screen tests' goldens under the manual's names; the
others are the screen of a headless run of the program (the demo project,
remote control on), taken through GET /screen after the keys of the table.
Writes src/resources/manual/pictures/. The run listens on 127.0.0.1:7171."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "src/resources/manual/pictures")
SEQ = "tests/screens/sequence/goldens/"
BROWSE = "tests/screens/browse/goldens/"
MIXER = "tests/screens/mixer/goldens/"
PERFORM = "tests/screens/perform/goldens/"
PROGRAM = "tests/screens/program/goldens/"
SAMPLE = "tests/screens/sample/goldens/"
UI = "tests/ui/goldens/"

GOLDENS = {
    "main_panel.png": SEQ + "main-live-pads.png",
    "ch02_main_place.png": SEQ + "main-place0.png",
    "ch03_project_window.png": BROWSE + "project-window.png",
    "ch03_browser_projects.png": BROWSE + "browser-projects.png",
    "ch03_save_name.png": BROWSE + "save-name.png",
    "add_pgm_1_main.png": SEQ + "main-place1.png",
    "add_pgm_2_browser.png": BROWSE + "browser-programs.png",
    "add_pgm_3_shift.png": BROWSE + "browser-programs-shift.png",
    "add_pgm_4_list.png": BROWSE + "browser-list.png",
    "add_pgm_5_programs.png": MIXER + "mixer-programs.png",
    "add_pgm_6_program.png": MIXER + "mixer-pads-drum.png",
    "ch04_add_program.png": PROGRAM + "add-program.png",
    "ch04_samples_tab.png": PROGRAM + "pm-drum-samples.png",
    "ch04_sample_pick.png": PROGRAM + "sample-pick.png",
    "ch04_shift.png": PROGRAM + "pm-shift.png",
    "ch04_global_tab.png": PROGRAM + "pm-drum-global.png",
    "ch04_warp_tab.png": PROGRAM + "pm-drum-warp.png",
    "ch04_amp_tab.png": PROGRAM + "pm-drum-amp.png",
    "ch04_fenv_tab.png": PROGRAM + "pm-drum-f-env.png",
    "ch04_filter_tab.png": PROGRAM + "pm-drum-filter.png",
    "ch04_route_tab.png": PROGRAM + "pm-drum-route.png",
    "ch04_fx_tab.png": PROGRAM + "pm-drum-fx.png",
    "ch04_mix_tab.png": PROGRAM + "pm-drum-mix.png",
    "ch04_settings_tab.png": PROGRAM + "pm-drum-settings.png",
    "ch04_colors_tab.png": PROGRAM + "pm-drum-colors.png",
    "ch04_keys_tab.png": PROGRAM + "pm-kg-keys.png",
    "ch04_pad_actions.png": PROGRAM + "pad-actions-copy.png",
    "ch04_plugin_program.png": PROGRAM + "plugin-program.png",
    "ch04_midi_program.png": PROGRAM + "midi-program.png",
    "ch04_qlinks.png": PROGRAM + "qlink-page-bank1.png",
    "ch04_qlink_slot.png": PROGRAM + "qlink-slot-fx-editing.png",
    "ch05_pad_perform.png": PERFORM + "pad-perform-play.png",
    "ch05_chord_builder.png": PERFORM + "chord-builder.png",
    "ch05_flex_beat.png": SAMPLE + "flex-beat-patterns.png",
    "ch06_sequence_actions.png": SEQ + "window-sequence-actions.png",
    "ch06_tempo.png": SEQ + "window-tempo.png",
    "ch06_track_edit.png": SEQ + "track-edit.png",
    "ch07_step.png": SEQ + "notes.png",
    "ch07_grid.png": SEQ + "grid-16.png",
    "ch08_song.png": SEQ + "song-list.png",
    "ch08_song_playing.png": SEQ + "song-playing.png",
    "ch08_mixdown_start.png": SAMPLE + "resample-start.png",
    "ch08_stem_map.png": SAMPLE + "resample-stem-map.png",
    "ch08_mixdown_place.png": SAMPLE + "resample-place.png",
    "ch08_mixdown_pad.png": SAMPLE + "resample-pad.png",
    "ch08_mixdown_folder.png": SAMPLE + "resample-folder.png",
    "ch08_mixdown_render.png": SAMPLE + "resample-render-mixdown.png",
    "ch09_samples.png": BROWSE + "browser-samples.png",
    "ch09_load_sample.png": SAMPLE + "load-sample-pad.png",
    "ch09_trim.png": SAMPLE + "trim-stereo.png",
    "ch09_trim_shift.png": SAMPLE + "trim-shift-detecting.png",
    "ch09_bpm_key.png": SAMPLE + "bpm-key.png",
    "ch09_pad_layer.png": SAMPLE + "trim-pad-layer-mono.png",
    "ch09_loop_window.png": SAMPLE + "loop-window.png",
    "ch09_sample_list.png": SAMPLE + "sample-list.png",
    "ch09_sample_list_shift.png": SAMPLE + "sample-list-shift.png",
    "ch09_no_samples.png": SAMPLE + "no-samples.png",
    "ch09_save_pick.png": BROWSE + "save-sample-pick.png",
    "ch10_chop.png": SAMPLE + "chop-lock.png",
    "ch10_shift.png": SAMPLE + "chop-unlock-shift.png",
    "ch10_unlock.png": SAMPLE + "chop-unlock.png",
    "ch10_convert.png": SAMPLE + "convert-new.png",
    "ch10_convert_range.png": SAMPLE + "convert-range.png",
    "ch11_process.png": SAMPLE + "process-time-stretch.png",
    "ch11_working.png": SAMPLE + "process-working.png",
    "ch11_stems.png": SAMPLE + "process-separate-stems.png",
    "ch11_stems_progress.png": SAMPLE + "process-stems-progress.png",
    "ch11_remove_stems.png": SAMPLE + "process-remove-stems.png",
    "ch11_bass.png": SAMPLE + "process-bass.png",
    "ch12_metronome.png": SEQ + "window-metronome.png",
    "ch12_sample_record.png": SAMPLE + "record-idle.png",
    "ch12_record_armed.png": SAMPLE + "record-armed.png",
    "ch12_record_marks.png": SAMPLE + "record-recording-marks.png",
    "ch12_keep_sample.png": SAMPLE + "keep-one-mark.png",
    "ch12_keep_marks.png": SAMPLE + "keep-four-marks.png",
    "ch13_tracks.png": MIXER + "mixer-tracks.png",
    "ch13_buses.png": MIXER + "mixer-buses.png",
    "ch13_outputs.png": MIXER + "mixer-outputs.png",
    "ch13_fx_row.png": MIXER + "mixer-screen-fx-editing.png",
    "ch13_compressor.png": MIXER + "compressor-on.png",
    "ch14_slots.png": MIXER + "fx-slot-slider.png",
    "ch14_browse.png": MIXER + "fx-browse-root.png",
    "ch14_preview.png": MIXER + "fx-browse-preview.png",
    "ch14_settings.png": MIXER + "fx-slot-settings-top.png",
    "ch14_presets.png": MIXER + "fx-presets-folder.png",
    "ch17_settings.png": BROWSE + "settings-menu.png",
    "ch17_playback.png": BROWSE + "settings-playback.png",
    "ch17_qlinks.png": BROWSE + "settings-qlinks.png",
    "ch17_file_browser.png": BROWSE + "settings-file-browser.png",
    "ch17_project.png": BROWSE + "settings-project.png",
    "ch17_customization.png": BROWSE + "settings-customization.png",
    "ch17_usb.png": BROWSE + "settings-usb.png",
    "ch17_text_entry.png": BROWSE + "settings-text-entry.png",
    "ch17_system.png": BROWSE + "system-page-cores-1.png",
    "ch17_about.png": BROWSE + "settings-about.png",
    "appA_filter.png": UI + "filter-o2.png",
    "appA_reverb.png": UI + "reverb-o2.png",
    "appA_fm.png": UI + "fm-main.png",
}

# Pictures of the running program: the keys sent first (empty: as it starts);
# SEQ brings the Main screen back after each. The settings menu keeps its row,
# so the walk to a page starts from its top.
SETTINGS = "s_sample " + "down " * 10
RUN = [
    ("main.png", ""),
    ("ch17_themes.png", SETTINGS + "up " * 6 + "enter up up enter"),
]


def ask(method, path, body=b""):
    req = urllib.request.Request("http://127.0.0.1:7171" + path, data=body if method == "POST" else None,
                                 method=method)
    with urllib.request.urlopen(req, timeout=10) as r:
        return r.read()


def from_run(build):
    program = os.path.join(build, "src/orvelin")
    demo = os.path.join(build, "tests/app/orvl_demo_project")
    folder = tempfile.mkdtemp(prefix="orvl-pictures-")
    try:
        project = subprocess.run([demo, folder], check=True, capture_output=True, text=True).stdout.strip()
        env = {k: v for k, v in os.environ.items() if not k.startswith(("ORVL_", "ALSA_"))}
        env.update({"ORVL_PLATFORM": "headless", "ORVL_RUN_DIR": folder, "ORVL_INTERNAL": folder + "/internal",
                    "ORVL_EXTERNAL": folder + "/card", "ORVL_AUDIO": "wav", "HOME": folder + "/home",
                    "ORVL_REMOTE": "1", "ORVL_REMOTE_ADDR": "127.0.0.1"})
        log = open(os.path.join(folder, "orvelin.log"), "w")
        child = subprocess.Popen([program, project], env=env, stdout=log, stderr=log)
        try:
            for _ in range(300):
                try:
                    if b"true" in ask("GET", "/status"):
                        break
                except OSError:
                    time.sleep(0.1)
            # Past the splash: the Main screen names the sequence.
            time.sleep(3)
            for name, keys in RUN:
                if keys:
                    ask("POST", "/keys", keys.encode())
                    time.sleep(1.0)
                with open(os.path.join(OUT, name), "wb") as f:
                    f.write(ask("GET", "/screen"))
                print("run    ", name, keys or "(start)")
                if keys:
                    ask("POST", "/keys", b"seq")
                    time.sleep(0.5)
        finally:
            child.terminate()
            child.wait(10)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build/opt")
    os.makedirs(OUT, exist_ok=True)
    for name, golden in sorted(GOLDENS.items()):
        shutil.copyfile(os.path.join(ROOT, golden), os.path.join(OUT, name))
        print("golden ", name, "<-", golden)
    from_run(build)


if __name__ == "__main__":
    main()
