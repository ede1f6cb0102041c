#!/usr/bin/env python3
"""Writes the typeset formula of every built-in model as SVG Tiny 1.2 (plain text and lines).

A formula is a list of pieces: a string (italic letters, upright operators as written), ("^", s)
a superscript, ("/", num, den) a fraction of two piece lists. Run from this folder; the files
are checked in, this script only says how they were made.
"""

SIZE = 20.0  # font size of the base line
CHAR = 0.52  # average advance of a character, in font sizes


def width(pieces, size):
    w = 0.0
    for p in pieces:
        if isinstance(p, str):
            w += len(p) * CHAR * size
        elif p[0] == "^":
            w += len(p[1]) * CHAR * size * 0.65
        else:
            w += max(width(p[1], size * 0.85), width(p[2], size * 0.85)) + 4
    return w


def esc(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def render(pieces, x, y, size, out):
    for p in pieces:
        if isinstance(p, str):
            out.append(f'<text x="{x:.1f}" y="{y:.1f}" font-size="{size:.1f}">{esc(p)}</text>')
            x += len(p) * CHAR * size
        elif p[0] == "^":
            s = size * 0.65
            out.append(f'<text x="{x:.1f}" y="{y - size * 0.45:.1f}" font-size="{s:.1f}">{esc(p[1])}</text>')
            x += len(p[1]) * CHAR * s
        else:
            s = size * 0.85
            w = max(width(p[1], s), width(p[2], s)) + 4
            nw, dw = width(p[1], s), width(p[2], s)
            render(p[1], x + (w - nw) / 2, y - size * 0.55, s, out)
            render(p[2], x + (w - dw) / 2, y + size * 0.75, s, out)
            out.append(f'<line x1="{x:.1f}" y1="{y - size * 0.3:.1f}" x2="{x + w:.1f}" y2="{y - size * 0.3:.1f}" '
                       'stroke="#000000" stroke-width="1"/>')
            x += w
    return x


def svg(pieces, note=None):
    w = int(width(pieces, SIZE) + 16)
    h = 64 if note is None else 84
    out = []
    render(pieces, 8, 38, SIZE, out)
    if note:
        out.append(f'<text x="8" y="74" font-size="12" font-style="normal">{esc(note)}</text>')
    body = "\n".join(out)
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
            f'width="{max(w, 120)}" height="{h}" viewBox="0 0 {max(w, 120)} {h}">\n'
            f'<g font-family="serif" font-style="italic" fill="#000000">\n{body}\n</g>\n</svg>\n')


M = "\u2212"  # minus
D = "\u00b7"  # dot
F = {
    500: (["y = a + bx"], None),
    501: (["y = a + bx + cx", ("^", "2")], None),
    502: (["y = a + bx + cx", ("^", "2"), " + dx", ("^", "3"), " + \u2026"], None),
    503: (["y = a + bx + cx", ("^", "2"), " + \u2026"], "through every data point"),
    504: (["y = ae", ("^", "bx")], None),
    505: (["y = ax", ("^", "b")], None),
    506: (["y = ", ("/", ["ax"], ["b + x"])], None),
    507: (["y = a(1 " + M + " e", ("^", M + "bx"), ")"], None),
    508: (["y = ", ("/", ["1"], ["a + b ln x"])], None),
    509: (["y = a + bx + ", ("/", ["c"], ["x\u00b2"])], None),
    510: (["y = a", ("^", "i"), "x\u00b3 + b", ("^", "i"), "x\u00b2 + c", ("^", "i"), "x + d", ("^", "i")],
          "cubic pieces between the data points"),
    511: (["y = S", ("^", "\u03c4"), "(x)"], "spline pieces under tension \u03c4"),
    512: (["y = a + b ln x"], None),
    513: (["y = a", ("^", "i"), "x + b", ("^", "i")], "straight pieces between the data points"),
    514: (["y = ab", ("^", "x"), "x", ("^", "c")], None),
    515: (["y = ae", ("^", M + "(x" + M + "b)\u00b2/2c\u00b2")], None),
    516: (["y = e", ("^", "a + b/x + c ln x")], None),
    517: (["y = ae", ("^", M + "e^(b" + M + "cx)")], None),
    518: (["y = a + ", ("/", ["b"], ["x"])], None),
    519: (["y = ab", ("^", "1/x")], None),
    520: (["y = a", ("^", "i"), "x\u00b2 + b", ("^", "i"), "x + c", ("^", "i")],
          "quadratic pieces between the data points"),
    521: (["(x", ("^", "i"), ", y", ("^", "i"), ")"], "the data points"),
    522: (["y = ae", ("^", "b/x")], None),
    523: (["y = ", ("/", ["1"], ["ax + b"])], None),
    524: (["y = ab", ("^", "x")], None),
    525: (["y = ax", ("^", "bx")], None),
    526: (["y = ax", ("^", "b/x")], None),
    527: (["y = ab", ("^", "1/x"), "x", ("^", "c")], None),
    528: (["y = ", ("/", ["a"], ["1 + be", ("^", M + "cx")])], None),
    529: (["y = a + b cos(cx + d)"], None),
    530: (["y = ", ("/", ["a"], ["(1 + e", ("^", "b" + M + "cx"), ")", ("^", "1/d")])], None),
    531: (["y = ", ("/", ["ab + cx", ("^", "d")], ["b + x", ("^", "d")])], None),
    532: (["y = a " + M + " be", ("^", M + "cx^d")], None),
    534: (["y = ", ("/", ["1"], ["a + bx + cx\u00b2"])], None),
    535: (["y = (a + bx)", ("^", M + "1/c")], None),
    536: (["y = ", ("/", ["1"], ["a + bx", ("^", "c")])], None),
    537: (["y = ", ("/", ["a + bx"], ["1 + cx + dx\u00b2"])], None),
    538: (["y = a(b " + M + " e", ("^", M + "cx"), ")"], None),
}

if __name__ == "__main__":
    for id_, (pieces, note) in F.items():
        with open(f"model{id_}.svg", "w", encoding="utf-8") as f:
            f.write(svg(pieces, note))
