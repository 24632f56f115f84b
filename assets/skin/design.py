"""The look of the skin: every picture of skin.txt drawn as SVG.

One flat style: the window grey D9D9D9, the page grey EDEDED, the blues
16A9EF and 0078D7 of the message boxes and accents, dark grey text, and the
UI face (WenQuanYi Micro Hei stands in for Microsoft YaHei). Each kind
returns the SVG documents of its pictures; tools/skin/make_skin.py
rasterises them.
"""

import math
from xml.sax.saxutils import escape

FACE = "WenQuanYi Micro Hei"

BLUE = "#16A9EF"
BLUE_DARK = "#0078D7"
BLUE_DOWN = "#0063B1"
BLUE_PALE = "#E3F3FD"
BLUE_PALER = "#CFEAFB"
TEXT = "#333333"
TEXT_SOFT = "#555555"
TEXT_OFF = "#ABABAB"
LINE = "#C4C4C4"
LINE_OFF = "#DADADA"
FILL_OFF = "#E6E6E6"
WHITE = "#FFFFFF"
RED = "#E5484D"
ORANGE = "#F5A524"
GREEN = "#30B26B"

BUTTON_STATES = ("normal", "down", "hover", "disabled")


# --- SVG helpers ---------------------------------------------------------------

def document(width, height, background, body):
    fill = "" if background is None else f'<rect width="{width}" height="{height}" fill="{background}"/>'
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">{fill}{body}</svg>')


def text(x, y_centre, caption, size, colour, anchor="middle", weight="normal", opacity=1.0):
    # The face's ideographs sit about 0.36 em below their centre line.
    baseline = y_centre + size * 0.36
    return (f'<text x="{x:.1f}" y="{baseline:.1f}" font-family="{FACE}" font-size="{size}" '
            f'font-weight="{weight}" fill="{colour}" fill-opacity="{opacity}" '
            f'text-anchor="{anchor}">{escape(caption)}</text>')


def rounded(x, y, w, h, r, fill, stroke=None, width=1.0):
    stroke_attr = f' stroke="{stroke}" stroke-width="{width}"' if stroke else ""
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}"{stroke_attr} fill="{fill}"/>'


def outlined_box(w, h, r, fill, stroke):
    """A rounded box whose 1-pixel outline falls on whole pixels."""
    return rounded(0.5, 0.5, w - 1, h - 1, r, fill, stroke, 1)


def arc_points(cx, cy, r, start_deg, end_deg):
    a0, a1 = math.radians(start_deg), math.radians(end_deg)
    return (cx + r * math.cos(a0), cy + r * math.sin(a0)), (cx + r * math.cos(a1), cy + r * math.sin(a1))


def arc_path(cx, cy, r, start_deg, end_deg):
    """Clockwise arc (screen coordinates) from start to end angle."""
    (x0, y0), (x1, y1) = arc_points(cx, cy, r, start_deg, end_deg)
    sweep = (end_deg - start_deg) % 360
    large = 1 if sweep > 180 else 0
    return f"M{x0:.2f} {y0:.2f} A{r} {r} 0 {large} 1 {x1:.2f} {y1:.2f}"


def arrow_head(x, y, angle_deg, size):
    """An open arrow head at (x, y) pointing along angle_deg."""
    a = math.radians(angle_deg)
    left = (x - size * math.cos(a - 0.6), y - size * math.sin(a - 0.6))
    right = (x - size * math.cos(a + 0.6), y - size * math.sin(a + 0.6))
    return f"M{left[0]:.2f} {left[1]:.2f} L{x:.2f} {y:.2f} L{right[0]:.2f} {right[1]:.2f}"


def stroke_group(colour, width, body, transform=""):
    t = f' transform="{transform}"' if transform else ""
    return (f'<g{t} fill="none" stroke="{colour}" stroke-width="{width}" stroke-linecap="round" '
            f'stroke-linejoin="round">{body}</g>')


# --- Line icons on a 48 x 48 grid ------------------------------------------------

def icon_paths(name):
    if name == "reinstall":
        spin = arc_path(24, 21, 7.5, -70, 200)
        _, (hx, hy) = arc_points(24, 21, 7.5, -70, 200)
        return (f'<rect x="5" y="7" width="38" height="28" rx="3"/>'
                f'<path d="M24 35 V41 M15 41 H33"/>'
                f'<path d="{spin}"/><path d="{arrow_head(hx, hy, 200 + 90, 4.2)}"/>')
    if name == "usb":
        return ('<rect x="15" y="18" width="18" height="25" rx="4"/>'
                '<path d="M18.5 18 V6 H29.5 V18"/>'
                '<path d="M22 10.5 H23.5 M24.5 10.5 H26"/>'
                '<path d="M24 25 V36 M24 29 L20 26.5 M24 32 L28 29.5"/>')
    if name == "imaging":
        ring = arc_path(24, 24, 16, 200, 520 - 20)
        (sx, sy), _ = arc_points(24, 24, 16, 200, 200)
        return (f'<path d="{ring}"/>'
                f'<path d="{arrow_head(sx, sy, 200 - 90, 5)}"/>'
                '<path d="M24 15 V24 L30 28"/>')
    if name == "filebackup":
        return ('<path d="M5 13 a3 3 0 0 1 3 -3 H18 L22 14 H40 a3 3 0 0 1 3 3 V37 a3 3 0 0 1 -3 3 '
                'H8 a3 3 0 0 1 -3 -3 Z"/>'
                '<path d="M24 35 V21 M18.5 26.5 L24 21 L29.5 26.5"/>')
    if name == "folder":
        return ('<path d="M7 14 a3 3 0 0 1 3 -3 H19 L23 15 H38 a3 3 0 0 1 3 3 V35 a3 3 0 0 1 -3 3 '
                'H10 a3 3 0 0 1 -3 -3 Z"/><path d="M7 20 H41"/>')
    raise ValueError(f"unknown icon {name}")


def icon(name, colour, x, y, size, width=2.6):
    scale = size / 48.0
    return stroke_group(colour, width / scale if scale < 1 else width, icon_paths(name),
                        f"translate({x:.2f} {y:.2f}) scale({scale:.4f})")


# --- Button kinds -------------------------------------------------------------------

def caption_size(entry, default):
    return int(entry.options.get("size", default))


def caption_with_arrow(entry, w, h, colour, size):
    """Caption centred in the box, with an optional arrow glyph."""
    arrow = entry.options.get("arrow")
    if not arrow:
        return text(w / 2, h / 2, entry.caption, size, colour)
    glyph = 8
    if arrow == "down":
        tx = w / 2 - glyph / 2 - 2
        x = tx + text_width(entry.caption, size) / 2 + 6
        y = h / 2 - 2
        mark = f'<path d="M{x:.1f} {y:.1f} l4 4 l4 -4"/>'
        return text(tx, h / 2, entry.caption, size, colour) + stroke_group(colour, 1.6, mark)
    tx = w / 2 + glyph / 2 + 1
    x = tx - text_width(entry.caption, size) / 2 - 12
    mark = f'<path d="M{x + 5:.1f} {h / 2 - 5:.1f} l-5 5 l5 5"/>'
    return text(tx, h / 2, entry.caption, size, colour) + stroke_group(colour, 1.6, mark)


def text_width(caption, size):
    """Rough advance width: ideographs one em, Latin letters and digits about 0.55 em."""
    return sum(size if ord(c) > 0x2E80 else size * 0.56 for c in caption)


def kind_primary(entry):
    w, h, size = entry.width, entry.height, caption_size(entry, 14)
    looks = {
        "normal": (BLUE, WHITE),
        "hover": (BLUE_DARK, WHITE),
        "down": (BLUE_DOWN, "#E8F4FC"),
        "disabled": ("#C9CDD1", "#F4F4F4"),
    }
    return {state: document(w, h, entry.background,
                            rounded(0, 0, w, h, 5, fill) + caption_with_arrow(entry, w, h, ink, size))
            for state, (fill, ink) in looks.items()}


def kind_secondary(entry):
    w, h, size = entry.width, entry.height, caption_size(entry, 14)
    looks = {
        "normal": (WHITE, "#A9D8F3", BLUE_DARK),
        "hover": (BLUE_PALE, BLUE, BLUE_DARK),
        "down": (BLUE_PALER, BLUE_DARK, BLUE_DOWN),
        "disabled": ("#F3F3F3", LINE_OFF, TEXT_OFF),
    }
    return {state: document(w, h, entry.background,
                            outlined_box(w, h, 5, fill, line) + caption_with_arrow(entry, w, h, ink, size))
            for state, (fill, line, ink) in looks.items()}


def kind_segment(entry):
    """Choice buttons of a group: white, blue when chosen."""
    w, h, size = entry.width, entry.height, caption_size(entry, 13)
    looks = {
        "normal": (WHITE, LINE, TEXT_SOFT, "normal"),
        "hover": (BLUE_PALE, BLUE, BLUE_DARK, "normal"),
        "down": (BLUE, BLUE, WHITE, "bold"),
        "disabled": ("#F2F2F2", LINE_OFF, TEXT_OFF, "normal"),
    }
    return {state: document(w, h, entry.background,
                            outlined_box(w, h, 4, fill, line) + text(w / 2, h / 2, entry.caption, size, ink,
                                                                     weight=weight))
            for state, (fill, line, ink, weight) in looks.items()}


def kind_tab(entry):
    """Category tabs: rounded on top, a blue underline marks the chosen one."""
    w, h, size = entry.width, entry.height, caption_size(entry, 14)
    looks = {
        "normal": ("#E3E3E3", TEXT_SOFT, None),
        "hover": (BLUE_PALE, BLUE_DARK, None),
        "down": (BLUE, WHITE, BLUE_DARK),
        "disabled": ("#EBEBEB", TEXT_OFF, None),
    }
    out = {}
    for state, (fill, ink, bar) in looks.items():
        shape = (f'<path d="M0 {h} V5 a5 5 0 0 1 5 -5 H{w - 5} a5 5 0 0 1 5 5 V{h} Z" fill="{fill}"/>'
                 f'<rect x="0" y="{h - 1}" width="{w}" height="1" fill="#D0D0D0"/>')
        if bar:
            shape += f'<rect x="0" y="{h - 3}" width="{w}" height="3" fill="{bar}"/>'
        weight = "bold" if state == "down" else "normal"
        out[state] = document(w, h, entry.background,
                              f'<rect x="0" y="0" width="1" height="1" fill="{entry.background}"/>' + shape
                              + text(w / 2, h / 2 - 1, entry.caption, size, ink, weight=weight))
    return out


def kind_check(entry):
    w, h, size = entry.width, entry.height, caption_size(entry, 13)
    box = 14
    y = (h - box) / 2
    tick = f'<path d="M3.5 7.2 L6.2 9.9 L10.8 4.6" transform="translate(1 {y:.1f})"/>'
    looks = {
        "normal": (WHITE, "#9A9A9A", TEXT, False),
        "hover": (WHITE, BLUE, TEXT, False),
        "down": (BLUE, BLUE, TEXT, True),
        "disabled": ("#F1F1F1", "#CFCFCF", TEXT_OFF, False),
    }
    out = {}
    for state, (fill, line, ink, ticked) in looks.items():
        body = rounded(1.5, y + 0.5, box - 1, box - 1, 2.5, fill, line, 1)
        if ticked:
            body += stroke_group(WHITE, 1.8, tick)
        body += text(box + 7, h / 2, entry.caption, size, ink, anchor="start")
        out[state] = document(w, h, entry.background, body)
    return out


def kind_radio(entry):
    w, h, size = entry.width, entry.height, caption_size(entry, 13)
    r = 7
    cx, cy = 1 + r + 0.5, h / 2
    looks = {
        "normal": ("#9A9A9A", False, TEXT),
        "hover": (BLUE, False, TEXT),
        "down": (BLUE, True, TEXT),
        "disabled": ("#CFCFCF", False, TEXT_OFF),
    }
    out = {}
    for state, (line, dot, ink) in looks.items():
        fill = "#F1F1F1" if state == "disabled" else WHITE
        body = f'<circle cx="{cx}" cy="{cy}" r="{r - 0.5}" fill="{fill}" stroke="{line}" stroke-width="1"/>'
        if dot:
            body += f'<circle cx="{cx}" cy="{cy}" r="3.6" fill="{BLUE}"/>'
        body += text(2 * r + 8, h / 2, entry.caption, size, ink, anchor="start")
        out[state] = document(w, h, entry.background, body)
    return out


def kind_nav(entry):
    """Navigation buttons of the main window; the chosen one takes the page colour."""
    w, h = entry.width, entry.height
    looks = {
        "normal": (entry.background, "#5B5B5B", "#444444", None),
        "hover": ("#E4E4E4", BLUE_DARK, BLUE_DARK, None),
        "down": ("#EDEDED", BLUE_DARK, BLUE_DARK, BLUE),
        "disabled": (entry.background, "#B4B4B4", "#ADADAD", None),
    }
    out = {}
    for state, (fill, ink, caption_ink, bar) in looks.items():
        body = f'<rect width="{w}" height="{h}" fill="{fill}"/>'
        if bar:
            body += f'<rect x="{w - 4}" y="0" width="4" height="{h}" fill="{bar}"/>'
        body += icon(entry.options["icon"], ink, (w - 40) / 2, 17, 40, 2.6)
        weight = "bold" if state == "down" else "normal"
        body += text(w / 2, 76, entry.caption, 15, caption_ink, weight=weight)
        out[state] = document(w, h, None, body)
    return out


def kind_winmin(entry):
    w, h = entry.width, entry.height
    looks = {"normal": (None, "#555555"), "hover": ("#C9C9C9", "#222222"),
             "down": ("#B8B8B8", "#111111"), "disabled": (None, "#B0B0B0")}
    out = {}
    for state, (fill, ink) in looks.items():
        body = f'<rect width="{w}" height="{h}" fill="{fill}"/>' if fill else ""
        body += f'<rect x="{w / 2 - 5}" y="{h / 2}" width="10" height="1.4" fill="{ink}"/>'
        out[state] = document(w, h, entry.background, body)
    return out


def kind_winclose(entry):
    w, h = entry.width, entry.height
    glyph = "#" + entry.options.get("glyph", "555555")
    looks = {"normal": (None, glyph), "hover": ("#E81123", WHITE),
             "down": ("#B50E1C", WHITE), "disabled": (None, "#B0B0B0")}
    out = {}
    for state, (fill, ink) in looks.items():
        body = f'<rect width="{w}" height="{h}" fill="{fill}"/>' if fill else ""
        cx, cy, d = w / 2, h / 2, 4.5
        body += stroke_group(ink, 1.3, f'<path d="M{cx - d} {cy - d} L{cx + d} {cy + d} M{cx + d} {cy - d} '
                                        f'L{cx - d} {cy + d}"/>')
        out[state] = document(w, h, entry.background, body)
    return out


def kind_link(entry):
    w, h = entry.width, entry.height
    r = h / 2
    looks = {
        "normal": (None, BLUE_DARK, BLUE_DARK),
        "hover": (BLUE, BLUE, WHITE),
        "down": (BLUE_DARK, BLUE_DARK, WHITE),
        "disabled": (None, "#B4B4B4", TEXT_OFF),
    }
    out = {}
    for state, (fill, line, ink) in looks.items():
        body = rounded(0.5, 0.5, w - 1, h - 1, r - 0.5, fill or "none", line, 1)
        body += text(w / 2, h / 2, entry.caption, 12, ink)
        out[state] = document(w, h, entry.background, body)
    return out


def kind_iconbtn(entry):
    w, h = entry.width, entry.height
    looks = {
        "normal": (WHITE, "#A9D8F3", BLUE_DARK),
        "hover": (BLUE_PALE, BLUE, BLUE_DARK),
        "down": (BLUE_PALER, BLUE_DARK, BLUE_DOWN),
        "disabled": ("#F3F3F3", LINE_OFF, TEXT_OFF),
    }
    size = min(w, h) - 13
    return {state: document(w, h, entry.background,
                            outlined_box(w, h, 5, fill, line)
                            + icon(entry.options["icon"], ink, (w - size) / 2, (h - size) / 2, size, 2.2))
            for state, (fill, line, ink) in looks.items()}


# --- Single pictures -----------------------------------------------------------------

def kind_label(entry):
    w, h = entry.width, entry.height
    return {"": document(w, h, entry.background,
                         text(w - 4, h / 2, entry.caption, caption_size(entry, 13), TEXT, anchor="end"))}


def kind_msgicon(entry):
    w, h = entry.width, entry.height
    cx, cy, r = w / 2, h / 2, 20
    symbol = entry.options["symbol"]
    shadow = f'<ellipse cx="{cx}" cy="{h - 2.5}" rx="14" ry="2" fill="#000" fill-opacity="0.08"/>'
    if symbol == "warning":
        tri = (f'<path d="M{cx} 3.5 L{w - 3} {h - 6} L3 {h - 6} Z" fill="{ORANGE}" stroke="{ORANGE}" '
               f'stroke-width="5" stroke-linejoin="round"/>')
        mark = (f'<rect x="{cx - 2}" y="14" width="4" height="15" rx="2" fill="{WHITE}"/>'
                f'<circle cx="{cx}" cy="{h - 11.5}" r="2.4" fill="{WHITE}"/>')
        return {"": document(w, h, None, shadow + tri + mark)}
    colour = RED if symbol == "error" else BLUE
    body = shadow + f'<circle cx="{cx}" cy="{cy - 1}" r="{r}" fill="{colour}"/>'
    if symbol == "info":
        body += (f'<circle cx="{cx}" cy="{cy - 10}" r="2.8" fill="{WHITE}"/>'
                 f'<rect x="{cx - 2.2}" y="{cy - 4.5}" width="4.4" height="15" rx="2.2" fill="{WHITE}"/>')
    elif symbol == "question":
        body += stroke_group(WHITE, 4, f'<path d="M{cx - 6.5} {cy - 7} a6.5 6.5 0 1 1 9 6 '
                                       f'c-2 1 -2.5 2.3 -2.5 4.5"/>')
        body += f'<circle cx="{cx}" cy="{cy + 10}" r="2.6" fill="{WHITE}"/>'
    else:
        d = 7
        body += stroke_group(WHITE, 4, f'<path d="M{cx - d} {cy - 1 - d} L{cx + d} {cy - 1 + d} '
                                       f'M{cx + d} {cy - 1 - d} L{cx - d} {cy - 1 + d}"/>')
    return {"": document(w, h, None, body)}


def kind_mark(entry):
    """The small check and radio marks drawn by the USB page's lists."""
    w, h = entry.width, entry.height
    mark = entry.options["mark"]
    if mark.startswith("check"):
        body = rounded(0.5, 0.5, w - 1, h - 1, 2, BLUE if mark == "check_on" else WHITE,
                       BLUE if mark == "check_on" else "#9A9A9A", 1)
        if mark == "check_on":
            body += stroke_group(WHITE, 1.6, '<path d="M3 6.6 L5.4 9 L10 4"/>')
        return {"": document(w, h, entry.background, body)}
    c = w / 2
    body = f'<circle cx="{c}" cy="{c}" r="{c - 1}" fill="{WHITE}" stroke="{BLUE if mark == "radio_on" else "#9A9A9A"}" stroke-width="1.2"/>'
    if mark == "radio_on":
        body += f'<circle cx="{c}" cy="{c}" r="{c / 2}" fill="{BLUE}"/>'
    return {"": document(w, h, entry.background, body)}


def windows_logo(x, y, size, style, colour):
    """A four-pane window logo in three period styles."""
    g = size * 0.08
    p = (size - g) / 2
    if style == "tilt":
        return (f'<path d="M{x} {y + size * 0.14} L{x + p} {y + size * 0.07} V{y + p} H{x} Z '
                f'M{x + p + g} {y + size * 0.05} L{x + size} {y - size * 0.02} V{y + p} H{x + p + g} Z '
                f'M{x} {y + p + g} H{x + p} V{y + size * 0.93} L{x} {y + size * 0.86} Z '
                f'M{x + p + g} {y + p + g} H{x + size} V{y + size * 1.02} L{x + p + g} {y + size * 0.95} Z" '
                f'fill="{colour}"/>')
    if style == "wave":
        # The waving four-colour flag of the older systems.
        colours = ("#F25022", "#7FBA00", "#00A4EF", "#FFB900")
        panes = []
        for colour_of_pane, (dx, dy) in zip(colours, ((0, 0), (p + g, 0), (0, p + g), (p + g, p + g))):
            panes.append(f'<path d="M{x + dx} {y + dy} c{p / 3:.2f} -2.5 {2 * p / 3:.2f} 2.5 {p:.2f} 0 '
                         f'v{p:.2f} c{-p / 3:.2f} 2.5 {-2 * p / 3:.2f} -2.5 {-p:.2f} 0 Z" '
                         f'fill="{colour_of_pane}" stroke="{colour}" stroke-width="0.8"/>')
        return "".join(panes)
    return "".join(f'<rect x="{x + dx}" y="{y + dy}" width="{p}" height="{p}" fill="{colour}"/>'
                   for dx, dy in ((0, 0), (p + g, 0), (0, p + g), (p + g, p + g)))


OS_GRADIENTS = {
    "Windows": ("#6B7C93", "#8FA3BC"),
    "XP": ("#2E8B57", "#58B368"),
    "7": ("#1F4E8C", "#3A7BD5"),
    "8": ("#00838F", "#26A69A"),
    "10": ("#0063B1", "#16A9EF"),
}


def kind_osicon(entry):
    w, h = entry.width, entry.height
    top, bottom = OS_GRADIENTS.get(entry.caption, OS_GRADIENTS["Windows"])
    gid = "g" + "".join(ch for ch in entry.name if ch.isalnum())
    body = (f'<defs><linearGradient id="{gid}" x1="0" y1="0" x2="1" y2="1">'
            f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/></linearGradient></defs>'
            f'<rect x="1" y="1" width="{w - 2}" height="{h - 2}" rx="6" fill="url(#{gid})"/>'
            f'<circle cx="{w - 8}" cy="8" r="26" fill="#FFF" fill-opacity="0.08"/>')
    label = entry.caption
    style = entry.options.get("logo", "flat")
    if len(label) > 3:
        # Long names go under a smaller logo.
        body += windows_logo(w / 2 - 12, 9, 24, style, WHITE)
        body += text(w / 2, 46, label, 13, WHITE, weight="bold")
    else:
        body += windows_logo(13, 18, 24, style, WHITE)
        body += text(62, h / 2 + 1, label, 22, WHITE, weight="bold")
    return {"": document(w, h, entry.background, body)}


def load_hotkeys(path):
    tables = {}
    current = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("[") and line.endswith("]"):
                current = line[1:-1]
                tables[current] = []
            elif current is not None:
                brand, key = [part.strip() for part in line.split("|", 1)]
                tables[current].append((brand, key))
    return tables


def kind_hotkeys(entry, hotkeys):
    w, h = entry.width, entry.height
    rows = hotkeys[entry.options["table"]]
    half = (len(rows) + 1) // 2
    columns = (rows[:half], rows[half:])
    col_w = (w - 30) / 2
    row_h = 30
    body = rounded(0.5, 0.5, w - 1, h - 1, 6, WHITE, "#E1E1E1", 1)
    for c, column in enumerate(columns):
        x0 = 10 + c * (col_w + 10)
        body += rounded(x0, 10, col_w, row_h, 4, BLUE_PALE)
        body += text(x0 + 16, 10 + row_h / 2, "品牌 / 主板", 13, BLUE_DARK, anchor="start", weight="bold")
        body += text(x0 + col_w - 16, 10 + row_h / 2, "启动热键", 13, BLUE_DARK, anchor="end", weight="bold")
        for i, (brand, key) in enumerate(column):
            y = 10 + row_h * (i + 1)
            if i % 2 == 1:
                body += f'<rect x="{x0}" y="{y}" width="{col_w}" height="{row_h}" fill="#F7F9FB"/>'
            body += text(x0 + 16, y + row_h / 2, brand, 13, TEXT, anchor="start")
            kw = max(34, text_width(key, 12) + 14)
            body += rounded(x0 + col_w - 16 - kw, y + 6, kw, row_h - 12, 4, "#FFF4E0", "#F5C46B", 1)
            body += text(x0 + col_w - 16 - kw / 2, y + row_h / 2, key, 12, "#B86E00", weight="bold")
    note = "开机出现品牌画面时连续按热键，在启动菜单中选择U盘（USB）即可。"
    body += text(w / 2, h - 14, note, 12, "#888888")
    return {"": document(w, h, entry.background, body)}


# --- Illustrations --------------------------------------------------------------------

def art_banner(w, h):
    body = ('<defs><linearGradient id="sky" x1="0" y1="0" x2="1" y2="0.6">'
            f'<stop offset="0" stop-color="{BLUE_DOWN}"/><stop offset="0.55" stop-color="{BLUE_DARK}"/>'
            f'<stop offset="1" stop-color="{BLUE}"/></linearGradient>'
            '<linearGradient id="logo" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="#FFFFFF"/><stop offset="1" stop-color="#DDF1FD"/></linearGradient></defs>'
            f'<rect width="{w}" height="{h}" fill="url(#sky)"/>')
    for cx, cy, r, o in ((700, -30, 150, 0.07), (780, 120, 90, 0.06), (520, 150, 70, 0.05), (610, 20, 26, 0.08)):
        body += f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="#FFFFFF" fill-opacity="{o}"/>'
    # Logo: a white tile with the V mark.
    body += rounded(34, 28, 64, 64, 16, "url(#logo)")
    body += (f'<path d="M50 44 L66 78 L82 44" fill="none" stroke="{BLUE_DARK}" stroke-width="9" '
             'stroke-linecap="round" stroke-linejoin="round"/>')
    body += f'<circle cx="82" cy="44" r="4.5" fill="{BLUE}"/>'
    body += text(118, 48, "Vevore 一键装机", 30, WHITE, anchor="start", weight="bold")
    body += text(119, 84, "在线重装  ·  一键备份还原  ·  U盘启动盘  ·  资料备份", 15, WHITE, anchor="start",
                 opacity=0.88)
    # Line art on the right: a monitor, a stick and a disk.
    art = ('<rect x="600" y="30" width="96" height="64" rx="6"/><path d="M648 94 V104 M628 104 H668"/>'
           '<path d="M622 70 L638 54 L652 66 L672 46"/><circle cx="672" cy="46" r="3"/>'
           '<rect x="716" y="50" width="22" height="36" rx="4"/><path d="M720 50 V38 H734 V50"/>'
           '<rect x="560" y="66" width="28" height="34" rx="4"/><path d="M566 92 H582"/>')
    body += stroke_group(WHITE, 2.2, art).replace("<g ", '<g stroke-opacity="0.55" ', 1)
    return body


def art_computer(w, h):
    body = rounded(18, 8, w - 36, 82, 8, WHITE, "#CFE3F1", 1.5)
    body += (f'<rect x="26" y="16" width="{w - 52}" height="66" rx="4" fill="{BLUE_PALE}"/>'
             f'<path d="M{w / 2} 90 V104 M{w / 2 - 28} 106 H{w / 2 + 28}" stroke="#9FC9E6" stroke-width="5" '
             'stroke-linecap="round"/>')
    body += windows_logo(w / 2 - 18, 30, 36, "tilt", BLUE)
    return body


def art_download(w, h):
    cx = w / 2
    body = (f'<circle cx="{cx}" cy="{h / 2}" r="{h / 2 - 4}" fill="{BLUE_PALE}"/>'
            f'<path d="M{cx - 30} 74 a18 18 0 0 1 4 -35 a24 24 0 0 1 46 4 a15 15 0 0 1 10 31 Z" fill="{WHITE}" '
            f'stroke="{BLUE}" stroke-width="3" stroke-linejoin="round"/>')
    body += stroke_group(BLUE_DARK, 5, f'<path d="M{cx} 50 V86 M{cx - 11} 75 L{cx} 86 L{cx + 11} 75"/>')
    return body


def art_nostick(w, h):
    body = (f'<rect x="1" y="1" width="{w - 2}" height="{h - 2}" rx="8" fill="{WHITE}" stroke="#CDD6DE" '
            'stroke-width="1.5" stroke-dasharray="6 5"/>')
    body += icon("usb", "#B8C4CF", 70, 30, 90, 2.2)
    body += text(178 + (w - 178) / 2 - 20, 64, "未检测到U盘", 20, "#6B7885", weight="bold")
    body += text(178 + (w - 178) / 2 - 20, 96, "请插入U盘，程序会自动识别", 14, "#98A4AE")
    return body


def art_hotkey_header(w, h):
    return (f'<rect width="{w}" height="{h}" fill="{BLUE_DARK}"/>'
            f'<rect x="0" y="0" width="{w * 0.55}" height="{h}" fill="{BLUE_DOWN}" fill-opacity="0.35"/>'
            + stroke_group(WHITE, 2, '<rect x="20" y="15" width="30" height="20" rx="3"/>'
                                     '<path d="M25 21 H27 M31 21 H33 M37 21 H39 M43 21 H45 M27 28 H43"/>')
            + text(62, h / 2, "启动快捷键查询", 18, WHITE, anchor="start", weight="bold"))


ART = {"banner": art_banner, "computer": art_computer, "download": art_download,
       "nostick": art_nostick, "hotkey_header": art_hotkey_header}


def kind_picture(entry):
    w, h = entry.width, entry.height
    return {"": document(w, h, entry.background, ART[entry.options["art"]](w, h))}


def kind_appicon(entry):
    w = entry.width
    s = w / 64.0
    body = (f'<defs><linearGradient id="ic" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="{BLUE}"/>'
            f'<stop offset="1" stop-color="{BLUE_DOWN}"/></linearGradient></defs>'
            f'<g transform="scale({s})"><rect x="2" y="2" width="60" height="60" rx="14" fill="url(#ic)"/>'
            f'<path d="M17 20 L32 48 L47 20" fill="none" stroke="#FFFFFF" stroke-width="8" '
            'stroke-linecap="round" stroke-linejoin="round"/></g>')
    return {"": document(w, w, None, body)}


# --- Animations -----------------------------------------------------------------------

def kind_spinner(entry, frames=12):
    """Frames of a ring of dots whose bright dot runs clockwise."""
    w, h = entry.width, entry.height
    cx, cy = w / 2, h / 2
    ring = min(w, h) * 0.36
    dot = max(2.5, min(w, h) * 0.055)
    pictures = []
    for f in range(frames):
        body = ""
        if entry.options.get("mark") == "usb":
            body += f'<circle cx="{cx}" cy="{cy}" r="{ring - dot * 2.4}" fill="{BLUE_PALE}"/>'
            body += icon("usb", BLUE_DARK, cx - ring * 0.5, cy - ring * 0.5, ring, 2.6)
        for i in range(frames):
            age = (f - i) % frames
            opacity = max(0.16, 1.0 - age * 0.12)
            a = math.radians(i * 360 / frames - 90)
            body += (f'<circle cx="{cx + ring * math.cos(a):.2f}" cy="{cy + ring * math.sin(a):.2f}" '
                     f'r="{dot * (1.0 if age else 1.15):.2f}" fill="{BLUE}" fill-opacity="{opacity:.2f}"/>')
        pictures.append(document(w, h, entry.background, body))
    return pictures


BUTTON_KINDS = {
    "primary": kind_primary, "secondary": kind_secondary, "segment": kind_segment, "tab": kind_tab,
    "check": kind_check, "radio": kind_radio, "nav": kind_nav, "winmin": kind_winmin,
    "winclose": kind_winclose, "link": kind_link, "iconbtn": kind_iconbtn,
}
PICTURE_KINDS = {
    "label": kind_label, "msgicon": kind_msgicon, "mark": kind_mark, "osicon": kind_osicon,
    "picture": kind_picture, "appicon": kind_appicon,
}
