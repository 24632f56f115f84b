#!/usr/bin/env python3
"""Builds the skin archive from assets/skin.

    make_skin.py ASSETS_DIR OUT_DIR

Writes OUT_DIR/skin/<entry> (PNG and GIF pictures), OUT_DIR/skin.zip (the
same entries, deflated, in a fixed order with fixed times so the archive is
the same on every build) and OUT_DIR/vevore.ico (the program icon).
Needs rsvg-convert and ImageMagick's convert.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import zipfile
from concurrent.futures import ThreadPoolExecutor


class Entry:
    def __init__(self, name, kind, width, height, background, options, caption):
        self.name = name
        self.kind = kind
        self.width = width
        self.height = height
        self.background = background
        self.options = options
        self.caption = caption


def parse_table(path):
    entries = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            fields = line.split()
            if len(fields) < 5:
                sys.exit(f"{path}:{number}: expected name kind width height background")
            name, kind, width, height, background = fields[:5]
            options, caption = {}, []
            for token in fields[5:]:
                if "=" in token and not caption:
                    key, value = token.split("=", 1)
                    options[key] = value
                else:
                    caption.append(token)
            entries.append(Entry(name, kind, int(width), int(height), "#" + background, options,
                                 " ".join(caption)))
    return entries


def rasterise(job):
    svg_text, png_path = job
    os.makedirs(os.path.dirname(png_path), exist_ok=True)
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False, encoding="utf-8") as f:
        f.write(svg_text)
        svg_path = f.name
    try:
        subprocess.run(["rsvg-convert", svg_path, "-o", png_path], check=True)
    finally:
        os.unlink(svg_path)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    assets, out = sys.argv[1], sys.argv[2]
    sys.path.insert(0, assets)
    import design  # noqa: E402  (lives in the assets folder)

    entries = parse_table(os.path.join(assets, "skin.txt"))
    hotkeys = design.load_hotkeys(os.path.join(assets, "hotkeys.txt"))
    skin_dir = os.path.join(out, "skin")
    work = os.path.join(out, "skin-work")
    for folder in (skin_dir, work):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)

    jobs, gifs, files, icon_png = [], [], [], None
    for e in entries:
        if e.kind in design.BUTTON_KINDS:
            pictures = design.BUTTON_KINDS[e.kind](e)
            for state in design.BUTTON_STATES:
                target = f"{e.name}_{state}.png"
                jobs.append((pictures[state], os.path.join(skin_dir, target)))
                files.append(target)
        elif e.kind == "hotkeys":
            jobs.append((design.kind_hotkeys(e, hotkeys)[""], os.path.join(skin_dir, e.name + ".png")))
            files.append(e.name + ".png")
        elif e.kind == "appicon":
            icon_png = os.path.join(work, "icon.png")
            jobs.append((design.kind_appicon(e)[""], icon_png))
        elif e.kind in design.PICTURE_KINDS:
            jobs.append((design.PICTURE_KINDS[e.kind](e)[""], os.path.join(skin_dir, e.name + ".png")))
            files.append(e.name + ".png")
        elif e.kind == "spinner":
            frames = design.kind_spinner(e)
            paths = [os.path.join(work, e.name.replace("/", "_") + f"_{i:02d}.png") for i in range(len(frames))]
            jobs.extend(zip(frames, paths))
            gifs.append((paths, os.path.join(skin_dir, e.name + ".gif")))
            files.append(e.name + ".gif")
        else:
            sys.exit(f"unknown kind {e.kind} of {e.name}")

    with ThreadPoolExecutor(max_workers=2) as pool:
        list(pool.map(rasterise, jobs))

    for frames, gif in gifs:
        os.makedirs(os.path.dirname(gif), exist_ok=True)
        # 8/100 s per frame; one shared palette keeps the colours steady.
        subprocess.run(["convert", "-delay", "8", "-loop", "0", *frames, "+map", gif], check=True)

    if icon_png:
        sizes = []
        for size in (16, 24, 32, 48, 256):
            path = os.path.join(work, f"icon{size}.png")
            subprocess.run(["convert", icon_png, "-resize", f"{size}x{size}", path], check=True)
            sizes.append(path)
        subprocess.run(["convert", *sizes, os.path.join(out, "vevore.ico")], check=True)

    zip_path = os.path.join(out, "skin.zip")
    with zipfile.ZipFile(zip_path + ".tmp", "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for name in sorted(files):
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(skin_dir, name), "rb") as f:
                archive.writestr(info, f.read())
    os.replace(zip_path + ".tmp", zip_path)
    shutil.rmtree(work, ignore_errors=True)
    print(f"skin: {len(files)} entries, {os.path.getsize(zip_path)} bytes")


if __name__ == "__main__":
    main()
