#!/usr/bin/env python3
# Finds, in a screenshot of another peg-solitaire game's window, where to drag: the pegs (blue
# disks) on their square lattice, the empty holes (disks darker than the board between them),
# and two jumps in a row along a row or a column. The peers are only looked at, never read.
# Usage: peers.py SHOT.ppm X Y W H   (the window's rectangle on the screen)
# Prints "drag X Y" (a peg near the window's middle) and two "move X1 Y1 X2 Y2" lines, in
# screen pixels.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'x11'))
from pixels import Shot, blue_dominant  # noqa: E402


def lattice(shot, x0, y0, w, h):
    """Pitch and origin of the square lattice the pegs stand on, from the blue pixels' column and
    row sums: they peak once a pitch, whether pegs touch each other or not."""
    cols, rows = [0] * w, [0] * h
    for y in range(h):
        for x in range(w):
            if blue_dominant(shot.at(x0 + x, y0 + y)):
                cols[x] += 1
                rows[y] += 1

    def correlation(p):
        return sum(a * b for a, b in zip(cols, cols[p:])) / (w - p) + \
            sum(a * b for a, b in zip(rows, rows[p:])) / (h - p)

    scores = {p: correlation(p) for p in range(12, min(w, h) // 3)}
    # The first peak past the dip that follows zero shift.
    peaks = [p for p in scores if p - 1 in scores and p + 1 in scores
             and scores[p] >= scores[p - 1] and scores[p] >= scores[p + 1]]
    best = max(scores.values())
    pitch = next(p for p in peaks if scores[p] > 0.5 * best)

    def phase(sums, n):
        return max(range(pitch), key=lambda f: sum(sums[i] for i in range(f, n, pitch)))

    return pitch, x0 + phase(cols, w), y0 + phase(rows, h)


def brightness(p):
    return p[0] + p[1] + p[2]


def main(argv):
    shot = Shot(argv[1])
    x0, y0, w, h = (int(a) for a in argv[2:6])
    pitch, ox, oy = lattice(shot, x0, y0, w, h)
    r = pitch // 4
    pegs = set()
    for cy in range(-1, h // pitch + 1):
        for cx in range(-1, w // pitch + 1):
            x, y = ox + cx * pitch, oy + cy * pitch
            disk = [(px, py) for py in range(y - r, y + r + 1) for px in range(x - r, x + r + 1)
                    if x0 <= px < x0 + w and y0 <= py < y0 + h and (px - x) ** 2 + (py - y) ** 2 <= r * r]
            if disk and sum(blue_dominant(shot.at(*q)) for q in disk) * 2 > len(disk):
                pegs.add((cx, cy))
    if len(pegs) < 3:
        raise SystemExit(f'peers.py: only {len(pegs)} pegs found')

    def screen(c):
        return round(ox + c[0] * pitch), round(oy + c[1] * pitch)

    def inside(c):
        x, y = screen(c)
        return x0 + pitch / 2 <= x < x0 + w - pitch / 2 and y0 + pitch / 2 <= y < y0 + h - pitch / 2

    emptied = set()  # cells emptied by the jumps planned so far: holes whatever the shot shows

    def hole(c):
        if c in emptied:
            return True
        # A hole's disk, at its centre or on its rim, is darker than the board half a pitch away
        # diagonally, which lies between disks.
        if c in pegs or not inside(c):
            return False
        x, y = screen(c)
        boards = [brightness(shot.at(round(x + pitch * dx / 2), round(y + pitch * dy / 2)))
                  for dx, dy in ((1, 1), (1, -1), (-1, 1), (-1, -1))]
        # The board around it is one even surface, not text or an edge.
        if max(boards) - min(boards) > 30:
            return False
        board = min(boards)
        return all(min(brightness(shot.at(x + round(pitch * f * dx), y + round(pitch * f * dy)))
                       for f in (0, 0.2, 0.3, 0.35)) < board - 45
                   for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))

    # Holes lie near the pegs: a jump lands at most two cells beyond the outermost one.
    low = (min(c[0] for c in pegs) - 2, min(c[1] for c in pegs) - 2)
    high = (max(c[0] for c in pegs) + 2, max(c[1] for c in pegs) + 2)

    def jump(pegs):
        # Along a row or a column first, which every such game allows; diagonally only when
        # nothing else is left (one of the peers allows it).
        for directions in (((1, 0), (-1, 0), (0, 1), (0, -1)), ((1, 1), (-1, -1), (1, -1), (-1, 1))):
            for a in sorted(pegs, key=lambda c: (c[1], c[0])):
                for d in directions:
                    b, t = (a[0] + d[0], a[1] + d[1]), (a[0] + 2 * d[0], a[1] + 2 * d[1])
                    if (b in pegs and t not in pegs and low[0] <= t[0] <= high[0]
                            and low[1] <= t[1] <= high[1] and hole(t)):
                        return a, b, t
        return None

    mx, my = x0 + w / 2, y0 + h / 2
    middle = min(pegs, key=lambda c: (screen(c)[0] - mx) ** 2 + (screen(c)[1] - my) ** 2)
    print('drag %d %d' % screen(middle))
    board = set(pegs)
    for _ in range(2):
        found = jump(board)
        if found is None:
            raise SystemExit('peers.py: no jump found')
        a, b, t = found
        print('move %d %d %d %d' % (*screen(a), *screen(t)))
        board = (board - {a, b}) | {t}
        emptied = (emptied | {a, b}) - {t}


if __name__ == '__main__':
    main(sys.argv)
