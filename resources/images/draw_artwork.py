#!/usr/bin/env python3
"""Draws the program's artwork as SVG: the editor's icons, the pictures that the build turns into
PNG files, and the product logo.

Every icon is one glyph on a 24 x 24 grid, stroked 1.75 units wide with round ends and joins, and
coloured by the state it shows (off, on, disabled...), so the whole set shares one weight, one
grid and one palette. Edit the glyphs here, then run

    python3 resources/images/draw_artwork.py

to rewrite the files under resources/images/. `--check` only compares (the test suite runs it),
and `--out FOLDER` writes elsewhere.
"""

import argparse
import math
import os
import sys

# ---------------------------------------------------------------------------------------------
# The editor's palette.
OFF = "#9395aa"          # normal text colour: icons at rest
ON = "#f1f1f6"           # chosen, hovered or pressed
DISABLED = "#4c4c4c"     # disabled text colour
DARK = "#25252f"
DEEP = "#1c1c23"
RAISED = "#434153"
ACCENT = "#ffb46b"       # warm highlight: favourites, warnings
LAYERS = ["#ff6370", "#ffb46b", "#70cf97", "#6561fc"]
VIOLET = "#a14dff"

STROKE = 1.75


def number(value):
    """Short, stable text for a coordinate."""
    text = f"{value:.2f}".rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def svg_document(body, width=24, height=24, pixel_size=None):
    """A picture on a canvas of width x height units. An invisible frame spans the canvas: a
    drawable's bounds are those of what it draws, so without the frame a small glyph would be
    scaled up to fill its place and its lines would not match the others'."""
    w, h = pixel_size if pixel_size else (width, height)
    frame = f'  <rect width="{number(width)}" height="{number(height)}" fill="none"/>\n'
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {number(width)} {number(height)}">\n{frame}{body}</svg>\n')


def stroked(colour, *elements, width=STROKE):
    inner = "".join(f"    {e}\n" for e in elements)
    return (f'  <g fill="none" stroke="{colour}" stroke-width="{number(width)}" '
            f'stroke-linecap="round" stroke-linejoin="round">\n{inner}  </g>\n')


def filled(colour, *elements):
    inner = "".join(f"    {e}\n" for e in elements)
    return f'  <g fill="{colour}" stroke="none">\n{inner}  </g>\n'


def path(d):
    return f'<path d="{d}"/>'


def circle(cx, cy, r):
    return f'<circle cx="{number(cx)}" cy="{number(cy)}" r="{number(r)}"/>'


def rect(x, y, w, h, r=0):
    corner = f' rx="{number(r)}"' if r else ""
    return f'<rect x="{number(x)}" y="{number(y)}" width="{number(w)}" height="{number(h)}"{corner}/>'


def polyline(points):
    return f'<polyline points="{" ".join(f"{number(x)},{number(y)}" for x, y in points)}"/>'


def polygon(points):
    return f'<polygon points="{" ".join(f"{number(x)},{number(y)}" for x, y in points)}"/>'


def dots(colour, points, r=1.5):
    return filled(colour, *(circle(x, y, r) for x, y in points))


# ---------------------------------------------------------------------------------------------
# Glyphs: each takes a colour and returns the SVG body of one 24 x 24 icon.

def letter_badge(strokes):
    """A letter in a rounded square: outlined at rest, solid when chosen."""
    def draw(colour, solid):
        if solid:
            return filled(colour, rect(3, 3, 18, 18, 4.5)) + stroked(DARK, *strokes)
        return stroked(colour, rect(3.5, 3.5, 17, 17, 4), *strokes)
    return draw


LETTERS = {
    "A": [path("M8 17 L12 7 L16 17"), path("M9.4 13.5 H14.6")],
    "B": [path("M8.5 7 H12.6 A2.5 2.5 0 0 1 12.6 12 H8.5 Z"),
          path("M8.5 12 H13.2 A2.5 2.5 0 0 1 13.2 17 H8.5 Z")],
    "C": [path("M15.8 8.6 A5 5 0 1 0 15.8 15.4")],
    "Z": [path("M8.5 7.5 H15.5 L8.5 16.5 H15.5")],
}


def power(c):
    return stroked(c, path("M7.4 7.6 A7 7 0 1 0 16.6 7.6"), path("M12 4 V11.5"))


ARP_COLUMNS4 = [5, 9.67, 14.33, 19]
ARP_COLUMNS5 = [4.5, 8.25, 12, 15.75, 19.5]


def arp_pattern(points):
    def draw(c):
        return stroked(c, polyline(points), width=1.25) + dots(c, points, 2)
    return draw


def arp_all(c):
    columns = [(7, [6.5, 12, 17.5]), (17, [6.5, 12, 17.5])]
    body = "".join(stroked(c, path(f"M{x} {ys[0]} V{ys[-1]}"), width=1.25) for x, ys in columns)
    return body + dots(c, [(x, y) for x, ys in columns for y in ys], 2)


def arp(c):
    return stroked(c, path("M3.5 19.5 H8 V14.5 H12.5 V9.5 H17 V4.5 H20.5"))


def backspace(c):
    return stroked(c, path("M9 5 H18.5 A2.5 2.5 0 0 1 21 7.5 V16.5 A2.5 2.5 0 0 1 18.5 19 H9 L3 12 Z"),
                   path("M11.5 9.5 L16.5 14.5"), path("M16.5 9.5 L11.5 14.5"))


def brindle_bars(colours, x0=2.6, step=4.8, bottom=19.5, top=4.5, slant=4.4, width=2.6):
    """The product mark: four slanted stripes, one for each layer."""
    body = ""
    for i, colour in enumerate(colours):
        x = x0 + i * step
        body += stroked(colour, path(f"M{number(x)} {number(bottom)} L{number(x + slant)} {number(top)}"),
                        width=width)
    return body


def chords(c):
    """Three note heads stacked on one stem."""
    heads = [(10.8, 18.5), (10.8, 12.75), (10.8, 7)]
    body = filled(c, *(f'<ellipse cx="{number(x)}" cy="{number(y)}" rx="2.9" ry="1.95" '
                       f'transform="rotate(-22 {number(x)} {number(y)})"/>' for x, y in heads))
    return body + stroked(c, path("M13.5 17.9 V2.5"))


def cross(c):
    return stroked(c, path("M6.5 6.5 L17.5 17.5"), path("M17.5 6.5 L6.5 17.5"))


def close_panel(c):
    return stroked(c, circle(12, 12, 8.75), path("M8.8 8.8 L15.2 15.2"), path("M15.2 8.8 L8.8 15.2"))


def droplet(c):
    return stroked(c, path("M12 3.5 C10 6.5 5.75 10.5 5.75 14.25 A6.25 6.25 0 0 0 18.25 14.25 "
                           "C18.25 10.5 14 6.5 12 3.5 Z"),
                   path("M9 14.5 A3 3 0 0 0 12 17.5"))


BOX = [path("M11 3.5 L18 7 V11"), path("M11 3.5 L4 7 V15.5 L11 19 L12.5 18.2"),
       path("M4 7 L11 10.5 L18 7"), path("M11 10.5 V19")]


def create_expansion(c):
    return stroked(c, *BOX, path("M18 14 V21"), path("M14.5 17.5 H21.5"))


def import_expansion(c):
    return stroked(c, *BOX, path("M18 13.5 V21"), path("M15 18 L18 21 L21 18"))


def die(pips):
    def draw(c):
        return stroked(c, rect(4, 4, 16, 16, 3.5)) + dots(c, pips, 1.45)
    return draw


def pencil(c):
    return stroked(c, path("M15.5 4.5 L19.5 8.5 L9 19 L4.5 19.5 L5 15 Z"), path("M13.5 6.5 L17.5 10.5"))


def editor_tool(c):
    """A waveform between its start and end markers."""
    bars = [(8.6, 6), (10.87, 11), (13.13, 8), (15.4, 4)]
    return (stroked(c, path("M5 4 V20"), path("M19 4 V20"),
                    *(path(f"M{number(x)} {number(13 - h / 2)} V{number(13 + h / 2)}") for x, h in bars))
            + filled(c, polygon([(5, 3.5), (9, 3.5), (5, 7.5)]), polygon([(19, 3.5), (15, 3.5), (19, 7.5)])))


def knob(c):
    """A rotary knob inside the arc of its travel."""
    def at(degrees, r):
        a = math.radians(degrees - 90)
        return 12 + r * math.cos(a), 12.5 + r * math.sin(a)

    start, end = at(-135, 8.75), at(135, 8.75)
    arc = path(f"M{number(start[0])} {number(start[1])} A8.75 8.75 0 1 1 {number(end[0])} {number(end[1])}")
    tip = at(40, 3.6)
    return stroked(c, arc, circle(12, 12.5, 5), path(f"M12 12.5 L{number(tip[0])} {number(tip[1])}"))


def star_points(cx, cy, outer, inner):
    points = []
    for i in range(10):
        r = outer if i % 2 == 0 else inner
        a = math.radians(-90 + i * 36)
        points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return points


def star(outline_colour, fill_colour=None):
    def draw(_):
        shape = polygon(star_points(12, 12.6, 9, 4))
        body = filled(fill_colour, shape) if fill_colour else ""
        return body + stroked(outline_colour, shape)
    return draw


def fx(c):
    return stroked(c, path("M6 20 V8.5 A3.5 3.5 0 0 1 9.5 5 H11"), path("M3.5 11 H10"),
                   path("M13 11 L19.5 19.5"), path("M19.5 11 L13 19.5"))


INFINITY = "M12 12 C14 9 19.75 8.25 19.75 12 C19.75 15.75 14 15 12 12 C10 9 4.25 8.25 4.25 12 C4.25 15.75 10 15 12 12 Z"


def infinity(c):
    return stroked(c, path(INFINITY))


def envelope(c):
    return stroked(c, rect(3.5, 5.5, 17, 13, 2.5), path("M4.5 7.5 L12 13 L19.5 7.5"))


def forum(c):
    return (stroked(c, path("M6 4.5 H18 A2.5 2.5 0 0 1 20.5 7 V13.5 A2.5 2.5 0 0 1 18 16 H12 L7.5 19.5 "
                            "V16 H6 A2.5 2.5 0 0 1 3.5 13.5 V7 A2.5 2.5 0 0 1 6 4.5 Z"))
            + dots(c, [(8, 10.25), (12, 10.25), (16, 10.25)], 1.15))


def book(c):
    return stroked(c, path("M12 6.5 C10 5 6.5 4.5 3.5 5 V18.5 C6.5 18 10 18.5 12 20 "
                           "C14 18.5 17.5 18 20.5 18.5 V5 C17.5 4.5 14 5 12 6.5 Z"),
                   path("M12 6.5 V20"))


def lifebuoy(c):
    spokes = []
    for degrees in (45, 135, 225, 315):
        a = math.radians(degrees)
        spokes.append(path(f"M{number(12 + 3.6 * math.cos(a))} {number(12 + 3.6 * math.sin(a))} "
                           f"L{number(12 + 8.5 * math.cos(a))} {number(12 + 8.5 * math.sin(a))}"))
    return stroked(c, circle(12, 12, 8.5), circle(12, 12, 3.6), *spokes)


def globe(c):
    return stroked(c, circle(12, 12, 8.5), '<ellipse cx="12" cy="12" rx="3.6" ry="8.5"/>',
                   path("M3.5 12 H20.5"), path("M5 7.5 H19"), path("M5 16.5 H19"))


def video(c):
    return stroked(c, rect(3, 6.5, 12.5, 11, 2.5), path("M15.5 10.5 L21 7.5 V16.5 L15.5 13.5"))


def quill_logo(c):
    """The maker's mark: a quill whose tip lets off a spark."""
    feather = path("M19.5 3.5 C12.5 4.5 8 9.5 6.9 16.2 C10.2 15.4 13.4 13.2 15 10.5 "
                   "C13.8 10.5 12.6 10.3 11.9 10 C14.4 9.4 16.6 8.2 17.6 6.6 C18.6 5.6 19.2 4.6 19.5 3.5 Z")
    shaft = path("M16.5 6.5 C12.5 10 8.5 14.5 4.5 20.5")
    spark = polygon([(5.5, 13), (6.1, 14.4), (7.5, 15), (6.1, 15.6), (5.5, 17), (4.9, 15.6), (3.5, 15), (4.9, 14.4)])
    return stroked(c, feather, shaft) + filled(ACCENT if c != DISABLED else c, spark)


def reverb_rings(c):
    """A source and its reflections: the reverb engine's credit."""
    body = dots(c, [(6, 12)], 2.2)
    arcs = []
    for r in (5, 9, 13):
        a = math.radians(40)
        arcs.append(path(f"M{number(6 + r * math.cos(a))} {number(12 - r * math.sin(a))} "
                         f"A{r} {r} 0 0 1 {number(6 + r * math.cos(a))} {number(12 + r * math.sin(a))}"))
    return body + stroked(c, *arcs)


def keyboard(c):
    # Small and low in its square: "Browse More Packs" draws the square larger than the button,
    # moved up, so that only this part of it shows beside the text.
    outline = stroked(c, rect(3, 5, 18, 14, 2), path("M7.5 13.5 V19"), path("M12 13.5 V19"), path("M16.5 13.5 V19"),
                      width=STROKE * 1.6)
    glyph = outline + filled(c, rect(6.1, 5, 2.8, 8.5, 0.6), rect(10.6, 5, 2.8, 8.5, 0.6))
    return f'  <g transform="translate(9.5 11.8) scale(0.3333) translate(-3 -5)">\n{glyph}  </g>\n'


def layers(c):
    return stroked(c, path("M12 4 L20.5 8.5 L12 13 L3.5 8.5 Z"), path("M3.5 12.5 L12 17 L20.5 12.5"),
                   path("M3.5 16.5 L12 21 L20.5 16.5"))


SINE = "M3 12 C5.7 2.8 9.3 2.8 12 12 C14.7 21.2 18.3 21.2 21 12"


def lfo_engine(c):
    return stroked(c, rect(3, 4, 18, 16, 3.5), path("M6.5 12 C8.2 6.5 10.3 6.5 12 12 C13.7 17.5 15.8 17.5 17.5 12"))


def magnify(c):
    return stroked(c, circle(10.5, 10.5, 6.25), path("M15.2 15.2 L20.5 20.5"))


def faders(c):
    return (stroked(c, path("M6 4 V20"), path("M12 4 V20"), path("M18 4 V20"))
            + filled(c, rect(3.5, 12.5, 5, 3.2, 1.2), rect(9.5, 6.5, 5, 3.2, 1.2), rect(15.5, 10, 5, 3.2, 1.2)))


def hamburger(c):
    return stroked(c, path("M4.5 7 H19.5"), path("M4.5 12 H19.5"), path("M4.5 17 H19.5"))


def modulation(c):
    return stroked(c, path(SINE)) + dots(c, [(7.5, 5.9)], 2.4)


def play(c):
    triangle = path("M7.5 5 V19 L19 12 Z")
    return filled(c, triangle) + stroked(c, triangle)


def chevron(points):
    def draw(c):
        return stroked(c, polyline(points), width=2)
    return draw


def double_arrow(vertical):
    def draw(c):
        if vertical:
            return stroked(c, path("M12 3.5 V20.5"), path("M8 7.5 L12 3.5 L16 7.5"), path("M8 16.5 L12 20.5 L16 16.5"))
        return stroked(c, path("M3.5 12 H20.5"), path("M7.5 8 L3.5 12 L7.5 16"), path("M16.5 8 L20.5 12 L16.5 16"))
    return draw


def preset_list(c):
    return stroked(c, path("M9 7 H20"), path("M9 12 H20"), path("M9 17 H20")) + dots(c, [(5, 7), (5, 12), (5, 17)], 1.3)


def preview_play(c):
    triangle = path("M10 8.3 L16 12 L10 15.7 Z")
    return stroked(c, circle(12, 12, 8.75)) + filled(c, triangle) + stroked(c, triangle, width=1.2)


def preview_stop(c):
    return stroked(c, circle(12, 12, 8.75)) + filled(c, rect(8.75, 8.75, 6.5, 6.5, 1.2))


def undo(c):
    return stroked(c, path("M8.5 13.5 L4 9 L8.5 4.5"), path("M4 9 H14.5 A5.25 5.25 0 0 1 14.5 19.5 H10.5"))


def redo(c):
    return stroked(c, path("M15.5 13.5 L20 9 L15.5 4.5"), path("M20 9 H9.5 A5.25 5.25 0 0 0 9.5 19.5 H13.5"))


def reset(c):
    return (stroked(c, path("M5.2 8.6 A7.5 7.5 0 1 1 4.5 12.5"), path("M4.6 4.3 L5.2 8.6 L9.4 7.9"))
            + dots(c, [(12, 12)], 1.8))


def floppy(c):
    return stroked(c, path("M5.5 3.75 H15.5 L20.25 8.5 V18.75 A1.5 1.5 0 0 1 18.75 20.25 H5.25 "
                           "A1.5 1.5 0 0 1 3.75 18.75 V5.25 A1.5 1.5 0 0 1 5.25 3.75 Z"),
                   path("M8 4 V8.5 H14.5 V4"), rect(7.5, 13, 9, 7.25, 1))


def wave(d):
    def draw(c):
        return stroked(c, path(d))
    return draw


def sequencer(c):
    bars = [(3.8, 11), (8.6, 5), (13.4, 14), (18.2, 8)]
    return filled(c, *(rect(x, y, 2.8, 20 - y, 1) for x, y in bars)) + stroked(c, path("M3 20.5 H21"), width=1.25)


def gear(c):
    teeth, outer, inner = 8, 9.2, 7.2
    points = []
    for i in range(teeth):
        centre = i * 360 / teeth
        for offset, r in ((-14, inner), (-9, outer), (9, outer), (14, inner)):
            a = math.radians(centre + offset - 90)
            points.append((12 + r * math.cos(a), 12 + r * math.sin(a)))
    return stroked(c, polygon(points), circle(12, 12, 3.2))


def waveform(c):
    heights = [3, 8, 14, 9, 16, 7, 11, 4]
    xs = [3.5 + i * (17 / 7) for i in range(8)]
    return stroked(c, *(path(f"M{number(x)} {number(12 - h / 2)} V{number(12 + h / 2)}") for x, h in zip(xs, heights)))


def square_circle(c):
    # A squircle (|x|^4 + |y|^4 = r^4): the plate drawn behind a value or an icon, so its middle
    # stays free for them.
    steps, radius = 64, 8.75
    points = []
    for i in range(steps):
        angle = 2 * math.pi * i / steps
        cos, sin = math.cos(angle), math.sin(angle)
        points.append((12 + radius * math.copysign(math.sqrt(abs(cos)), cos),
                       12 + radius * math.copysign(math.sqrt(abs(sin)), sin)))
    outline = "M" + " L".join(f"{number(x)} {number(y)}" for x, y in points) + " Z"
    return stroked(c, path(outline))


STRINGS = [path(f"M3.5 {y} H12.5") for y in (6, 10, 14, 18)]


def strum(direction):
    def draw(c):
        if direction == "down":
            arrow = [path("M18 4.5 V19.5"), path("M14.75 16.25 L18 19.5 L21.25 16.25")]
        elif direction == "up":
            arrow = [path("M18 19.5 V4.5"), path("M14.75 7.75 L18 4.5 L21.25 7.75")]
        else:
            arrow = [path("M16 17.5 V4.5"), path("M13.75 6.75 L16 4.5 L18.25 6.75"),
                     path("M20 6.5 V19.5"), path("M17.75 17.25 L20 19.5 L22.25 17.25")]
        return stroked(c, *STRINGS, *arrow)
    return draw


def trash(c):
    return stroked(c, path("M4 6.75 H20"), path("M9.25 6.75 V4.5 H14.75 V6.75"),
                   path("M6.25 6.75 L7.25 20 H16.75 L17.75 6.75"), path("M10.25 10.5 V16.5"), path("M13.75 10.5 V16.5"))


def user(c):
    return stroked(c, circle(12, 8.25, 3.75), path("M4.75 20 C4.75 15.75 8 13.5 12 13.5 C16 13.5 19.25 15.75 19.25 20"))


def vector(c):
    return (stroked(c, rect(3.5, 3.5, 17, 17, 3)) + stroked(c, path("M12 7 V17"), path("M7 12 H17"), width=1)
            + dots(c, [(15.5, 8.5)], 2.3))


def warning(c):
    return (stroked(c, path("M10.3 4.6 C11.1 3.3 12.9 3.3 13.7 4.6 L20.9 17.2 C21.7 18.6 20.8 20 19.2 20 H4.8 "
                            "C3.2 20 2.3 18.6 3.1 17.2 Z"), path("M12 9.25 V13.75"))
            + dots(c, [(12, 16.75)], 1.2))


def outline(*elements):
    def draw(c):
        return stroked(c, *elements)
    return draw


FIGURE_EIGHT = "M12 12 C15.5 9.5 16 3.75 12 3.75 C8 3.75 8.5 9.5 12 12 C15.5 14.5 16 20.25 12 20.25 C8 20.25 8.5 14.5 12 12 Z"


def random_move(c):
    return (stroked(c, path("M4 18.5 C6 11 9 9 11.5 13 C14 17 16.5 14 17.5 7.5"), path("M14.75 9.25 L17.5 6.5 L20 9.5"))
            + dots(c, [(4, 18.5)], 1.8))


def random_points(c):
    return dots(c, [(6, 6.5), (16.5, 5), (11, 12), (18.5, 15.5), (5.5, 18), (13, 19.5)], 1.8)


# ---------------------------------------------------------------------------------------------
# The icon set: every name the editor asks for, with its glyph and colour.

def states(base, glyph, suffixes):
    colours = {"off": OFF, "on": ON, "Off": OFF, "On": ON, "disable": DISABLED, "active": ON, "inactive": OFF,
               "down": ON, "hover": ON, "gray": DISABLED}
    return {f"{base}_{s}" if s else base: (glyph, colours.get(s, OFF)) for s in suffixes}


def icon_table():
    table = {}

    def add(base, glyph, suffixes):
        table.update(states(base, glyph, suffixes))

    for letter, strokes in LETTERS.items():
        badge = letter_badge(strokes)
        table[f"{letter}_Off"] = (lambda c, b=badge: b(c, False), OFF)
        table[f"{letter}_On"] = (lambda c, b=badge: b(c, True), ON)

    add("active", power, ["off", "on"])
    add("arp_up", arp_pattern(list(zip(ARP_COLUMNS4, [18, 14, 10, 6]))), ["off", "on"])
    add("arp_down", arp_pattern(list(zip(ARP_COLUMNS4, [6, 10, 14, 18]))), ["off", "on"])
    add("arp_up_down", arp_pattern(list(zip(ARP_COLUMNS5, [18, 12, 6, 12, 18]))), ["off", "on"])
    add("arp_down_up", arp_pattern(list(zip(ARP_COLUMNS5, [6, 12, 18, 12, 6]))), ["off", "on"])
    add("arp_random", arp_pattern(list(zip(ARP_COLUMNS4, [13, 5.5, 18, 9.5]))), ["off", "on"])
    add("arp_all", arp_all, ["off", "on"])
    add("arp", arp, ["off", "on"])
    add("backspace", backspace, ["", "down"])
    table["BRINDLEX_ICON"] = (lambda c: brindle_bars(LAYERS), ON)
    table["brindlex_icon_grey"] = (lambda c: brindle_bars([OFF] * 4), OFF)
    add("chords", chords, ["off", "on"])
    add("close", cross, ["", "down"])
    add("close_panel", close_panel, [""])
    add("color", droplet, ["off", "on"])
    add("create_expansion", create_expansion, ["off", "on"])
    add("import_expansion", import_expansion, ["off", "on"])
    add("dice", die([(8, 8), (16, 8), (12, 12), (8, 16), (16, 16)]), ["disable", "off", "on"])
    add("dice3", die([(8, 8), (12, 12), (16, 16)]), ["off", "on"])
    add("edit", pencil, ["active", "inactive"])
    add("editorTool", editor_tool, ["off", "on"])
    add("effects", knob, ["off", "on"])
    table["fav_off"] = (star(OFF), OFF)
    table["fav_on"] = (star(ACCENT, ACCENT), ACCENT)
    table["fav_white"] = (star(ON, ON), ON)
    add("fx", fx, ["off"])
    add("infinity", infinity, ["disable", "off", "on"])
    add("info_email", envelope, ["", "hover"])
    add("info_forum", forum, ["", "hover"])
    add("info_manual", book, ["", "hover"])
    add("info_support", lifebuoy, ["", "hover"])
    add("info_website", globe, ["", "hover"])
    add("info_youtube", video, ["", "hover"])
    table["info_quillbright_logo"] = (quill_logo, ON)
    add("info_zynaptiq_logo", reverb_rings, ["", "gray"])
    table["info_zynaptiq_logo"] = (reverb_rings, ON)
    add("keyboard", keyboard, [""])
    table["layer_icon"] = (layers, ON)
    table["layer_icon_off"] = (layers, OFF)
    add("lfo_engine", lfo_engine, ["off", "on"])
    add("magnify", magnify, [""])
    add("master", faders, ["off", "on"])
    add("menu", hamburger, ["off", "on"])
    add("modulation", modulation, ["off", "on"])
    add("play", play, ["active", "inactive"])
    add("pointer_down", chevron([(6.5, 9.25), (12, 14.75), (17.5, 9.25)]), ["off", "on"])
    add("pointer_up", chevron([(6.5, 14.75), (12, 9.25), (17.5, 14.75)]), ["off", "on"])
    add("pointer_left", chevron([(14.75, 6.5), (9.25, 12), (14.75, 17.5)]), ["disable", "off", "on"])
    add("pointer_right", chevron([(9.25, 6.5), (14.75, 12), (9.25, 17.5)]), ["disable", "off", "on"])
    add("pointer_leftright", double_arrow(False), [""])
    add("pointer_updown", double_arrow(True), [""])
    add("preset_menu", preset_list, ["off"])
    table["preview_sound_play"] = (preview_play, OFF)
    table["preview_stop"] = (preview_stop, OFF)
    add("redo", redo, ["off", "on"])
    add("undo", undo, ["off", "on"])
    add("reset_mod", reset, ["disable", "off", "on"])
    add("save", floppy, ["off", "on"])
    add("saw", wave("M3 17.5 L12 6.5 V17.5 L21 6.5 V17.5"), ["off", "on"])
    add("saw_inv", wave("M3 6.5 L12 17.5 V6.5 L21 17.5 V6.5"), ["off", "on"])
    add("sine", wave(SINE), ["off", "on"])
    add("square", wave("M3 12 V5.5 H12 V18.5 H21 V12"), ["off", "on"])
    add("triangle", wave("M3 12 L7.5 5.5 L16.5 18.5 L21 12"), ["off", "on"])
    add("seq", sequencer, ["off", "on"])
    add("settings", gear, ["on"])
    add("sounds", waveform, ["off", "on"])
    add("squareCircle", square_circle, [""])
    add("strum_down", strum("down"), ["off", "on"])
    add("strum_up", strum("up"), ["off", "on"])
    add("strum_random", strum("random"), ["off", "on"])
    add("trash", trash, ["off", "on"])
    add("user", user, ["off", "on"])
    add("vector", vector, ["off", "on"])
    table["warning"] = (warning, ACCENT)
    add("xy_circle", outline(circle(12, 12, 8)), ["off", "on"])
    add("xy_eigth", outline(path(FIGURE_EIGHT)), ["off", "on"])
    add("xy_infinite", outline(path(INFINITY)), ["off", "on"])
    add("xy_random_move", random_move, ["off", "on"])
    add("xy_random", random_points, ["off", "on"])
    add("xy_square", outline(rect(4.5, 4.5, 15, 15, 1.5)), ["off", "on"])
    add("xy_tri", outline(path("M12 4.5 L20 19 H4 Z")), ["off", "on"])
    add("xy_tri_invert", outline(path("M12 19.5 L20 5 H4 Z")), ["off", "on"])
    return table


def draw_icons():
    return {f"icons/{name}.svg": svg_document(glyph(colour)) for name, (glyph, colour) in sorted(icon_table().items())}


# ---------------------------------------------------------------------------------------------
# Pictures: the default pack cover and the sound categories' thumbnails. Drawn on a 200 x 200
# canvas (the cover on its own), the build renders them to PNG at their final pixel sizes.

def mix(a, b, amount):
    """a blended towards b by amount (0 to 1), as #rrggbb."""
    ca = [int(a[i:i + 2], 16) for i in (1, 3, 5)]
    cb = [int(b[i:i + 2], 16) for i in (1, 3, 5)]
    return "#" + "".join(f"{round(x + (y - x) * amount):02x}" for x, y in zip(ca, cb))


def picture_background(hue):
    top = mix(DARK, hue, 0.32)
    return (f'  <defs>\n'
            f'    <linearGradient id="tint" x1="0" y1="0" x2="1" y2="1">\n'
            f'      <stop offset="0" stop-color="{top}"/>\n'
            f'      <stop offset="1" stop-color="{DEEP}"/>\n'
            f'    </linearGradient>\n'
            f'    <radialGradient id="glow" cx="100" cy="92" r="88" gradientUnits="userSpaceOnUse">\n'
            f'      <stop offset="0" stop-color="{hue}" stop-opacity="0.28"/>\n'
            f'      <stop offset="1" stop-color="{hue}" stop-opacity="0"/>\n'
            f'    </radialGradient>\n'
            f'  </defs>\n'
            f'  <rect width="200" height="200" fill="url(#tint)"/>\n'
            f'  <rect width="200" height="200" fill="url(#glow)"/>\n')


PICTURE_STROKE = 6


def category_picture(hue, *elements, extra=""):
    """A category's thumbnail: its drawing in a light tint of its hue over a dark tinted ground.
    `extra` is more SVG, with "LINE" standing for the drawing's colour."""
    line = mix(hue, "#ffffff", 0.55)
    drawing = stroked(line, *elements, width=PICTURE_STROKE) if elements else ""
    return picture_background(hue) + drawing + extra.replace("LINE", line)


def bass():
    return category_picture(LAYERS[0], rect(52, 38, 96, 124, 12), circle(100, 116, 30), circle(100, 116, 9),
                            circle(100, 64, 10))


def brass():
    return category_picture(LAYERS[1], path("M34 112 H118"), path("M118 112 L164 82 V142 Z"),
                            path("M46 112 V126 H112 V112"), path("M66 112 V92"), path("M82 112 V92"), path("M98 112 V92"),
                            path("M26 104 V120"))


def drums():
    return category_picture(LAYERS[3], '<ellipse cx="100" cy="96" rx="54" ry="18"/>',
                            path("M46 96 V138 A54 18 0 0 0 154 138 V96"),
                            path("M60 108 L76 150"), path("M100 114 V156"), path("M140 108 L124 150"),
                            path("M58 40 L98 86"), path("M146 40 L106 86"))


def fx_picture():
    big = polygon([(100, 44), (112, 88), (156, 100), (112, 112), (100, 156), (88, 112), (44, 100), (88, 88)])
    small = polygon([(150, 44), (154, 56), (166, 60), (154, 64), (150, 76), (146, 64), (134, 60), (146, 56)])
    return category_picture(VIOLET, big, small, circle(56, 152, 6))


def guitar():
    body = path("M78 112 C56 104 40 118 42 140 C44 162 66 172 86 166 C100 162 106 150 118 148 "
                "C134 146 144 136 140 122 C136 108 124 106 116 98 C108 90 106 76 92 78 C78 80 80 96 78 112 Z")
    return category_picture(LAYERS[1], body, circle(92, 130, 11), path("M104 118 L160 46"),
                            path("M152 38 L168 54"), path("M74 146 L90 160"))


def mallets():
    bars = [rect(38 + i * 26, 128 - (72 - i * 9) / 2, 16, 72 - i * 9, 4) for i in range(5)]
    return category_picture(LAYERS[2], *bars, path("M52 30 L84 70"), path("M152 30 L120 70"),
                            extra=filled("LINE", circle(88, 75, 9), circle(116, 75, 9)))


def pads():
    waves = [path(f"M28 {y} C58 {y - 26} 82 {y - 26} 100 {y} C118 {y + 26} 142 {y + 26} 172 {y}") for y in (76, 100, 124)]
    return category_picture(LAYERS[3], *waves)


def piano():
    keys = [path(f"M{x} 64 V146") for x in (64, 88, 112, 136)]
    blacks = [rect(x - 8, 64, 16, 50, 3) for x in (64, 88, 136)]
    return category_picture(LAYERS[0], rect(40, 64, 120, 82, 10), *keys, extra=filled("LINE", *blacks))


def strings():
    lines = [path(f"M{x} 36 V164") for x in (76, 92, 108, 124)]
    return category_picture(LAYERS[0], *lines, path("M40 148 L168 72"), path("M44 156 L170 82"),
                            path("M40 148 L44 156"), path("M168 72 L170 82"))


def synths():
    return category_picture(LAYERS[3], rect(36, 48, 128, 104, 14), circle(68, 80, 11), circle(100, 80, 11),
                            circle(132, 80, 11), path("M56 132 L80 112 V132 L104 112 V132 L128 112 V132 L144 118"))


def vocals():
    return category_picture(VIOLET, rect(80, 34, 40, 70, 20), path("M64 86 A36 36 0 0 0 136 86"),
                            path("M100 122 V156"), path("M78 160 H122"), path("M80 58 H120"), path("M80 76 H120"))


def winds():
    """A flute, held across."""
    holes = [circle(96 + i * 18, 100, 4.5) for i in range(4)]
    flute = (f'  <g transform="rotate(-40 100 100)">\n'
             + stroked("LINE", rect(26, 88, 148, 24, 12), path("M58 88 V112"), width=PICTURE_STROKE)
             + filled("LINE", *holes, rect(40, 95, 10, 10, 3))
             + '  </g>\n')
    return category_picture(LAYERS[2], extra=flute)


def other():
    return category_picture(LAYERS[1], circle(72, 76, 26), rect(104, 52, 48, 48, 8),
                            path("M100 112 L128 160 H72 Z"))


def clip_to_canvas(points, width, height):
    """The part of a convex polygon inside the canvas, so nothing reaches beyond the picture."""
    def clip(points, inside, cut):
        out = []
        for i, p in enumerate(points):
            q = points[(i + 1) % len(points)]
            if inside(p):
                out.append(p)
            if inside(p) != inside(q):
                out.append(cut(p, q))
        return out

    def at_x(x):
        return lambda p, q: (x, p[1] + (q[1] - p[1]) * (x - p[0]) / (q[0] - p[0]))

    points = clip(points, lambda p: p[0] >= 0, at_x(0))
    return clip(points, lambda p: p[0] <= width, at_x(width)) if points else points


def cover_picture():
    """The cover shown for packs without one: the product's stripes, large and quiet, on the deep
    background, with the mark in full colour in the middle."""
    body = (f'  <defs>\n'
            f'    <linearGradient id="base" x1="0" y1="0" x2="0" y2="1">\n'
            f'      <stop offset="0" stop-color="{mix(DARK, RAISED, 0.5)}"/>\n'
            f'      <stop offset="1" stop-color="{DEEP}"/>\n'
            f'    </linearGradient>\n'
            f'    <radialGradient id="light" cx="1024" cy="640" r="900" gradientUnits="userSpaceOnUse">\n'
            f'      <stop offset="0" stop-color="{VIOLET}" stop-opacity="0.18"/>\n'
            f'      <stop offset="1" stop-color="{VIOLET}" stop-opacity="0"/>\n'
            f'    </radialGradient>\n'
            f'  </defs>\n'
            f'  <rect width="2048" height="1536" fill="url(#base)"/>\n'
            f'  <rect width="2048" height="1536" fill="url(#light)"/>\n')
    stripes = ""
    for i in range(14):
        x = -560 + i * 230
        band = [(x, 1536), (x + 95, 1536), (x + 95 + 500, 0), (x + 500, 0)]
        stripes += f'  <g fill="{LAYERS[i % 4]}" fill-opacity="0.07">{polygon(clip_to_canvas(band, 2048, 1536))}</g>\n'
    mark = f'  <g transform="translate(824 568) scale(16.67)">\n{brindle_bars(LAYERS)}  </g>\n'
    return svg_document(body + stripes + mark, 2048, 1536)


def draw_pictures():
    categories = {"BASS": bass, "BRASS": brass, "DRUMS_PERC": drums, "FX": fx_picture, "GUITAR": guitar,
                  "MALLETS": mallets, "OTHER": other, "PADS": pads, "PIANO_KEYS": piano, "STRINGS": strings,
                  "SYNTHS": synths, "VOCALS": vocals, "WINDS": winds}
    large = {"PIANO_KEYS", "VOCALS", "WINDS"}
    pictures = {}
    for name, draw in sorted(categories.items()):
        size = 300 if name in large else 200
        pictures[f"pictures/Sounds_Menu_{name}.svg"] = svg_document(draw(), 200, 200, (size, size))
    pictures["pictures/Brindlex_INIT.svg"] = cover_picture()
    return pictures


def draw_logo():
    """The product logo for the desktop and window icon: the mark on a dark rounded tile."""
    body = (f'  <defs>\n'
            f'    <linearGradient id="tile" x1="0" y1="0" x2="0" y2="1">\n'
            f'      <stop offset="0" stop-color="{RAISED}"/>\n'
            f'      <stop offset="1" stop-color="{DEEP}"/>\n'
            f'    </linearGradient>\n'
            f'  </defs>\n'
            f'  <rect x="8" y="8" width="240" height="240" rx="52" fill="url(#tile)"/>\n'
            f'  <g transform="translate(32 32) scale(8)">\n{brindle_bars(LAYERS)}  </g>\n')
    return {"Brindlex_logo.svg": svg_document(body, 256, 256)}


def draw_all():
    files = {}
    files.update(draw_icons())
    files.update(draw_pictures())
    files.update(draw_logo())
    return files


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--check", action="store_true", help="compare with the files in --out, write nothing")
    args = parser.parse_args()

    files = draw_all()
    if args.check:
        stale = []
        for name, text in files.items():
            target = os.path.join(args.out, name)
            if not os.path.exists(target) or open(target, encoding="utf-8").read() != text:
                stale.append(name)
        drawn = {os.path.join(folder, f) for folder in ("icons", "pictures")
                 for f in os.listdir(os.path.join(args.out, folder)) if f.endswith(".svg")}
        stale += sorted(drawn - set(files))
        if stale:
            print("artwork differs from draw_artwork.py:", *stale, sep="\n  ")
            return 1
        print(f"{len(files)} artwork files match")
        return 0

    for folder in ("icons", "pictures"):
        os.makedirs(os.path.join(args.out, folder), exist_ok=True)
    for name, text in files.items():
        with open(os.path.join(args.out, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
    print(f"wrote {len(files)} files to {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
