"""picconv's scenes: one palette for a background and the pictures drawn over
it, against each picture with a palette of its own.

Two scenes of five pictures, a background strip picture, a figure and three
talk frames with transparent parts (turned into colour 1 with --clear 1): the
demo's, drawn for one another by examples/demo/scene_paint.cpp, and one of
real pictures that Debian packages ship and that were never meant to be seen
together. Ours: one `picconv --scene` command for all five. Theirs: five
picconv commands, each picture with its own 16 colours (what the player cannot
show together). Error: the mean colour error picconv reports for each picture
(of a picture with transparent parts, over its other pixels). Times: wall time
of the one command against the five, runs alternating.
"""
import re
import subprocess
import time
from pathlib import Path

ICONS = "/usr/share/icons/Adwaita/512x512/"
# (package, file, picconv options of the picture, NAME); the demo's files are
# made in the scratch folder.
DEMO = [
    ("the demo", "DUSK.png", ["--strip"], "DUSK"),
    ("the demo", "FOX.png", ["--size", "200", "160", "--clear", "1"], "FOX"),
    ("the demo", "KID0.png", ["--size", "96", "96", "--clear", "1"], "KID0"),
    ("the demo", "KID1.png", ["--size", "96", "96", "--clear", "1"], "KID1"),
    ("the demo", "KID2.png", ["--size", "96", "96", "--clear", "1"], "KID2"),
]
REAL = [
    ("emscripten", "/usr/share/emscripten/tests/screenshot.png", ["--strip"], "BACK"),
    ("adwaita-icon-theme", ICONS + "devices/camera-web.png",
     ["--size", "200", "200", "--clear", "1"], "FIG"),
    ("adwaita-icon-theme", ICONS + "mimetypes/image-x-generic.png",
     ["--size", "96", "96", "--clear", "1"], "FACE0"),
    ("adwaita-icon-theme", ICONS + "mimetypes/audio-x-generic.png",
     ["--size", "96", "96", "--clear", "1"], "FACE1"),
    ("adwaita-icon-theme", ICONS + "mimetypes/video-x-generic.png",
     ["--size", "96", "96", "--clear", "1"], "FACE2"),
]
RUNS = 5
ERROR = re.compile(r"^(\w+)\.GDF, .* mean colour error ([0-9.]+);", re.M)


def _run(argv, cwd):
    t = time.monotonic()
    r = subprocess.run(argv, cwd=cwd, capture_output=True, text=True, check=True)
    return time.monotonic() - t, {m.group(1): float(m.group(2)) for m in ERROR.finditer(r.stdout)}


def _scene(picconv, pictures, folder, runs):
    (folder / "alone").mkdir(parents=True, exist_ok=True)
    scene_argv = [str(picconv), "--scene"]
    for _, path, options, name in pictures:
        scene_argv += options + [path, name]
    scene_times, alone_times = [], []
    try:
        for _ in range(runs):
            t, scene_error = _run(scene_argv, folder)
            scene_times.append(t)
            total, alone_error = 0.0, {}
            for _, path, options, name in pictures:
                t, e = _run([str(picconv)] + options + [path, name], folder / "alone")
                total += t
                alone_error.update(e)
            alone_times.append(total)
    except subprocess.CalledProcessError as e:
        return {"error": f"{' '.join(e.cmd)} failed: {e.stderr.strip()}"}
    rows = [{"name": name, "package": package, "file": Path(path).name,
             "scene": scene_error.get(name), "alone": alone_error.get(name)}
            for package, path, _, name in pictures]
    return {"pictures": rows, "scene_times": scene_times, "alone_times": alone_times}


def run(build, scratch, runs=RUNS):
    picconv, paint = build / "bin" / "picconv", build / "demo-tools" / "demo_scene_paint"
    for p in (picconv, paint):
        if not p.exists():
            return {"error": f"{p} is not built"}
    for package, path, _, _ in REAL:
        if not Path(path).exists():
            return {"error": f"{path} ({package}) is missing"}
    demo = scratch / "scene-demo"
    demo.mkdir(parents=True)
    subprocess.run([str(paint), str(demo)], check=True)
    demo_pictures = [(p, str(demo / f), o, n) for p, f, o, n in DEMO]
    return {"scenes": [("the demo's scene", _scene(picconv, demo_pictures, demo, runs)),
                       ("real pictures never drawn together",
                        _scene(picconv, REAL, scratch / "scene-real", runs))]}


def report(add, result, figure, median, verdict, package_version):
    add("## picconv's scene: one palette against a palette for each picture")
    add("")
    if "error" in result:
        add(f"Not measured: {result['error']}.")
        add("")
        return
    add("Two scenes of five pictures, a background strip picture and a figure and three talk "
        "frames with transparent parts (`--clear 1`): the demo's, drawn for one another, and "
        "real pictures from Debian packages never drawn together (emscripten "
        f"{package_version('emscripten')}, adwaita-icon-theme "
        f"{package_version('adwaita-icon-theme')}). picconv's one `--scene` command against five "
        "picconv commands, each picture with its own 16 colours. Error: the mean colour error "
        "picconv reports for each picture. Time: wall clock of the one command against the five "
        "together, median (lowest-highest) of runs side by side. Goal: each picture's error in "
        "the scene at most 1.5 times its error alone, for pictures drawn to be seen together.")
    add("")
    for title, scene in result["scenes"]:
        add(f"**{title.capitalize()}.**")
        add("")
        if "error" in scene:
            add(f"Not measured: {scene['error']}.")
            add("")
            continue
        add("| picture (source, file) | error in the scene | error alone | ratio | at most "
            "1.5 x |")
        add("|---|---|---|---|---|")
        for p in scene["pictures"]:
            s, a = p["scene"], p["alone"]
            if s is None or a is None:
                add(f"| {p['name']} ({p['package']}, {p['file']}) | {s} | {a} | | |")
                continue
            ratio = s / a if a else float("inf")
            add(f"| {p['name']} ({p['package']}, {p['file']}) | {s:.2f} | {a:.2f} | "
                f"{ratio:.2f} | {verdict(ratio <= 1.5)} |")
        add("")
        add(f"Time: the scene in one command {figure(scene['scene_times'])} s, the five "
            f"pictures alone {figure(scene['alone_times'])} s.")
        add("")
