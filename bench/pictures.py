"""picconv against netpbm on real pictures that Debian packages ship.

Each picture is first scaled by netpbm to fit 640 x 480 (pamscale -xyfit, then
padded with black), so that both sides get the same pixels S. Ours: picconv on
S; theirs: pnmcolormap 16 (what pnmquant 16 runs) and pnmremap -floyd on S.
Both results are looked at as the screen shows them (6 bits a component:
picconv's strip picture through stripview's snapshot, netpbm's colours cut to
6 bits as a PCX of them would be), over the 477 rows a strip picture holds,
with bench-tools/picerror: the mean colour error picconv reports (each pixel
with its eight neighbours) and the plain per-pixel error beside it. Times are
wall times of the whole choice and placing of the colours, runs alternating.
"""
import shutil
import subprocess
import time
from pathlib import Path

# (package, file): pictures of several kinds, none drawn for the kit.
PICTURES = [
    ("emscripten", "/usr/share/emscripten/tests/screenshot.png"),
    ("emscripten", "/usr/share/emscripten/tests/cube_explosion.png"),
    ("emscripten", "/usr/share/emscripten/tests/cocos2d_hello.png"),
    ("adwaita-icon-theme", "/usr/share/icons/Adwaita/512x512/mimetypes/image-x-generic.png"),
    ("adwaita-icon-theme", "/usr/share/icons/Adwaita/512x512/devices/camera-web.png"),
]
RUNS = 5
ROWS = 477  # the rows of a strip picture


def _shell(command, cwd):
    subprocess.run(["bash", "-o", "pipefail", "-c", command], cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def _wall(command, cwd):
    t = time.monotonic()
    _shell(command, cwd)
    return time.monotonic() - t


def _errors(picerror, source, shown, cwd):
    r = subprocess.run([str(picerror), "--both", source, shown, str(ROWS)], cwd=cwd,
                       capture_output=True, text=True, check=True)
    seen, per_pixel = (float(x) for x in r.stdout.split())
    return seen, per_pixel


def run(build, scratch, runs=RUNS):
    picconv, stripview = build / "bin" / "picconv", build / "bin" / "stripview"
    picerror = build / "bench-tools" / "picerror"
    for p in (picconv, stripview, picerror):
        if not p.exists():
            return {"error": f"{p} is not built"}
    for tool in ("pngtopnm", "pamscale", "pnmpad", "pnmcolormap", "pnmremap", "pnmtopng"):
        if not shutil.which(tool):
            return {"error": f"{tool} (netpbm) is not installed"}
    results = []
    for package, path in PICTURES:
        name = Path(path).stem
        if not Path(path).exists():
            results.append({"name": name, "package": package, "error": f"{path} is missing"})
            continue
        folder = scratch / "pictures" / name
        folder.mkdir(parents=True)
        try:
            _shell(f"pngtopnm -mix -background=black {path} | pamscale -xyfit 640 480 | "
                   "pnmpad -width=640 -height=480 -halign=0.5 -valign=0.5 -black > S.ppm && "
                   "pnmtopng S.ppm > S.png", folder)
            ours, theirs = [], []
            for _ in range(runs):
                ours.append(_wall(f"{picconv} S.png S", folder))
                theirs.append(_wall("pnmcolormap 16 S.ppm > map.ppm && "
                                    "pnmremap -floyd -mapfile=map.ppm S.ppm > R.ppm", folder))
            _shell(f"{stripview} --headless --snap snap S S 0 && pnmtopng R.ppm > R.png", folder)
            ours_error = _errors(picerror, "S.png", "snap/0001.png", folder)
            theirs_error = _errors(picerror, "S.png", "R.png", folder)
        except subprocess.CalledProcessError as e:
            results.append({"name": name, "package": package, "error": f"{e.cmd} failed"})
            continue
        size = subprocess.run(["pngtopnm", path], capture_output=True).stdout.split(b"\n")[1]
        results.append({"name": name, "package": package, "size": size.decode().replace(" ", " x "),
                        "ours": ours, "theirs": theirs, "ours_error": ours_error,
                        "theirs_error": theirs_error})
    return {"pictures": results}


def report(add, result, figure, median, fmt, verdict, package_version):
    add("## picconv against netpbm (pnmquant 16, pnmremap -floyd)")
    add("")
    if "error" in result:
        add(f"Not measured: {result['error']}.")
        add("")
        return
    add(f"Real pictures from Debian packages, scaled to 640 x 480 by netpbm "
        f"({package_version('netpbm')}); both sides quantize the same pixels to 16 colours with "
        "Floyd-Steinberg dithering, picconv holding its five reserved entries (0, 4, 7, 8, 15) "
        "at fixed values, netpbm choosing all 16. Error: the mean colour error picconv reports "
        "(RGB distance of each pixel with its eight neighbours, as the eye blends dithered dots), "
        "and in brackets the plain per-pixel distance, over the strip picture's 477 rows as the "
        "screen shows them. Time: picconv's whole run (quantizing, the PCX, showing and "
        "capturing it, writing the files) against pnmcolormap and pnmremap, wall clock, median "
        "(lowest-highest) of runs side by side. Goal: lower error at no more time.")
    add("")
    add("| picture (package, size) | picconv error | netpbm error | picconv s | netpbm s | "
        "lower error | no more time |")
    add("|---|---|---|---|---|---|---|")
    for p in result["pictures"]:
        if "error" in p:
            add(f"| {p['name']} ({p['package']}) | {p['error']} | | | | | |")
            continue
        (os_, op), (ts, tp) = p["ours_error"], p["theirs_error"]
        ratio = [a / b for a, b in zip(p["ours"], p["theirs"]) if b]
        add(f"| {p['name']} ({p['package']}, {p['size']}) | {os_:.2f} ({op:.2f}) | "
            f"{ts:.2f} ({tp:.2f}) | {figure(p['ours'])} | {figure(p['theirs'])} | "
            f"{verdict(os_ < ts)} | {verdict(median(ratio) <= 1)} |")
    add("")
