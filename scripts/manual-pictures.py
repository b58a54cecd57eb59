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
    "ch05_pad_perform.png": PERFORM + "pad-perform-play.png",
    "ch05_chord_builder.png": PERFORM + "chord-builder.png",
    "ch06_sequence_actions.png": SEQ + "window-sequence-actions.png",
    "ch06_tempo.png": SEQ + "window-tempo.png",
    "ch06_track_edit.png": SEQ + "track-edit.png",
    "ch07_step.png": SEQ + "notes.png",
    "ch07_grid.png": SEQ + "grid-16.png",
    "ch08_song.png": SEQ + "song-list.png",
    "ch08_song_playing.png": SEQ + "song-playing.png",
    "ch09_samples.png": BROWSE + "browser-samples.png",
    "ch09_save_pick.png": BROWSE + "save-sample-pick.png",
    "ch12_metronome.png": SEQ + "window-metronome.png",
    "ch13_tracks.png": MIXER + "mixer-tracks.png",
    "ch13_buses.png": MIXER + "mixer-buses.png",
    "ch13_outputs.png": MIXER + "mixer-outputs.png",
    "ch14_slots.png": MIXER + "fx-slot-rows.png",
    "ch14_browse.png": MIXER + "fx-browse-root.png",
    "ch14_settings.png": MIXER + "fx-slot-settings-top.png",
    "appA_filter.png": UI + "filter-o2.png",
    "appA_reverb.png": UI + "reverb-o2.png",
    "appA_fm.png": UI + "fm-main.png",
}

# Pictures of the running program: the keys sent first (empty: as it starts).
RUN = [
    ("main.png", ""),
    ("ch10_chop.png", "chop"),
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
                    time.sleep(0.5)
                with open(os.path.join(OUT, name), "wb") as f:
                    f.write(ask("GET", "/screen"))
                print("run    ", name, keys or "(start)")
                if keys:
                    ask("POST", "/keys", b"back")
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
