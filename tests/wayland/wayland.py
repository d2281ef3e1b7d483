#!/usr/bin/env python3
# Reads what the Wayland tests learn from the compositor and from the game's protocol log.
# Usage:
#   wayland.py views < SCENE-GRAPH     one line per window, topmost first:
#                                      "X Y W H TITLE" (compositor pixels, shadows included)
#   wayland.py parent LOG TITLE        the title of the window that the window TITLE names as its
#                                      parent (xdg_toplevel.set_parent), "-" for none
#   wayland.py focus LOG TITLE         "yes" when the keyboard entered the window TITLE
#   wayland.py input LOG TITLE         how many rectangles make the window's last input region
#   wayland.py requests LOG TITLE REQ  how many requests REQ the window TITLE sent (its toplevel
#                                      or its surface)
#   wayland.py sizes LOG TITLE         "MIN MAX GEOMETRY" the window TITLE last asked for, each
#                                      WxH ("-" for none): its least and greatest size and the
#                                      window geometry of its surface
#   wayland.py frame LOG               the log's time stamp (milliseconds) of the first commit of
#                                      a picture on a window's surface; nothing when none came
#   wayland.py pointer LOG TITLE       "X Y PINGS": where the pointer was last reported on the
#                                      window TITLE (surface pixels) and how many of the
#                                      compositor's pings the game has not answered yet; "-" for
#                                      X and Y while the pointer is not on that window
# A LOG is the game's output under WAYLAND_DEBUG=client; other lines in it are skipped.
import re
import sys

VIEW = re.compile(r"top-level window '(.*?)'")
POSITION = re.compile(r'position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)')
REQUEST = re.compile(r'^\[ *[\d.]+\] +-> (\w+)@(\d+)\.(\w+)\((.*)\)$')
EVENT = re.compile(r'^\[ *[\d.]+\] +(\w+)@(\d+)\.(\w+)\((.*)\)$')


def views(text):
    """Weston lists its layers topmost first, and the views of a layer topmost first."""
    found, title = [], None
    for line in text.splitlines():
        m = VIEW.search(line)
        if m:
            title = m.group(1)
            continue
        m = POSITION.search(line)
        if m and title is not None:
            x1, y1, x2, y2 = (int(v) for v in m.groups())
            found.append((x1, y1, x2 - x1, y2 - y1, title))
            title = None
    return found


class Log:
    """The toplevels a client made: the surface and title of each, and its requests in order."""

    def __init__(self, path):
        self.surface_of_xdg = {}    # xdg_surface id -> wl_surface id
        self.xdg_of_toplevel = {}   # xdg_toplevel id -> xdg_surface id
        self.title = {}             # xdg_toplevel id -> its last title
        self.requests = []          # (object kind, id, request, arguments)
        self.entered = set()        # wl_surface ids the keyboard entered
        self.region = {}            # wl_region id -> rectangles added to it
        self.input = {}             # wl_surface id -> rectangles of its last input region
        self.pointer_on = None      # wl_surface id the pointer is on, None when on none
        self.pointer_at = None      # its last position there, as the log writes it
        self.pings = set()          # serials of pings not answered yet
        with open(path, encoding='utf-8', errors='replace') as f:
            for line in f:
                self.read(line.rstrip('\n'))

    def read(self, line):
        m = REQUEST.match(line)
        if m:
            kind, ident, request, args = m.groups()
            if kind == 'xdg_wm_base' and request == 'get_xdg_surface':
                new, surface = re.findall(r'@(\d+)', args)[:2]
                self.surface_of_xdg[new] = surface
            elif kind == 'xdg_surface' and request == 'get_toplevel':
                self.xdg_of_toplevel[re.findall(r'@(\d+)', args)[0]] = ident
            elif kind == 'xdg_toplevel' and request == 'set_title':
                self.title[ident] = args.strip('"')
            elif kind == 'wl_compositor' and request == 'create_region':
                self.region[re.findall(r'@(\d+)', args)[0]] = 0
            elif kind == 'wl_region' and request == 'add':
                self.region[ident] = self.region.get(ident, 0) + 1
            elif kind == 'wl_surface' and request == 'set_input_region':
                region = re.findall(r'wl_region@(\d+)', args)
                self.input[ident] = self.region.get(region[0], 0) if region else None
            elif kind == 'xdg_wm_base' and request == 'pong':
                self.pings.discard(args.strip())
            self.requests.append((kind, ident, request, args))
            return
        m = EVENT.match(line)
        if not m:
            return
        kind, event, args = m.group(1), m.group(3), m.group(4)
        if kind == 'wl_keyboard' and event == 'enter':
            ids = re.findall(r'wl_surface@(\d+)', args)
            if ids:
                self.entered.add(ids[0])
        elif kind == 'wl_pointer' and event == 'enter':
            ids = re.findall(r'wl_surface@(\d+)', args)
            self.pointer_on = ids[0] if ids else None
            self.pointer_at = args.split(', ')[-2:]
        elif kind == 'wl_pointer' and event == 'motion':
            self.pointer_at = args.split(', ')[-2:]
        elif kind == 'wl_pointer' and event == 'leave':
            self.pointer_on = None
        elif kind == 'xdg_wm_base' and event == 'ping':
            self.pings.add(args.strip())

    def toplevels(self, title):
        return [t for t, name in self.title.items() if name == title]

    def surface(self, toplevel):
        return self.surface_of_xdg.get(self.xdg_of_toplevel.get(toplevel))

    def sent(self, title, request):
        """The arguments of each request REQUEST the window TITLE (its toplevel or its surface)
        sent, in order."""
        mine = {('xdg_toplevel', t) for t in self.toplevels(title)}
        mine |= {('wl_surface', self.surface(t)) for t in self.toplevels(title)}
        return [args for kind, ident, req, args in self.requests
                if (kind, ident) in mine and req == request]


def first_frame(path):
    """The time of the first wl_surface.commit that carries a buffer attached to the surface of
    an xdg window, as the log stamps it."""
    stamped = re.compile(r'^\[ *([\d.]+)\] +-> (\w+)@(\d+)\.(\w+)\((.*)\)$')
    windows, attached = set(), set()
    with open(path, encoding='utf-8', errors='replace') as f:
        for line in f:
            m = stamped.match(line.rstrip('\n'))
            if not m:
                continue
            time, kind, ident, request, args = m.groups()
            if kind == 'xdg_wm_base' and request == 'get_xdg_surface':
                windows.add(re.findall(r'@(\d+)', args)[1])
            elif kind == 'wl_surface' and request == 'attach' and 'wl_buffer@' in args:
                attached.add(ident)
            elif kind == 'wl_surface' and request == 'commit' and ident in attached & windows:
                return time
    return None


def main(argv):
    if argv[1] == 'frame':
        time = first_frame(argv[2])
        if time is not None:
            print(time)
        return
    if argv[1] == 'views':
        for x, y, w, h, title in views(sys.stdin.read()):
            print(x, y, w, h, title)
        return
    log, title = Log(argv[2]), argv[3]
    if argv[1] == 'parent':
        parents = log.sent(title, 'set_parent')
        parent = re.findall(r'xdg_toplevel@(\d+)', parents[-1]) if parents else []
        print(log.title.get(parent[0], '?') if parent else '-')
    elif argv[1] == 'focus':
        entered = any(log.surface(t) in log.entered for t in log.toplevels(title))
        print('yes' if entered else 'no')
    elif argv[1] == 'input':
        rects = [log.input.get(log.surface(t)) for t in log.toplevels(title)]
        print(rects[-1] if rects and rects[-1] is not None else 0)
    elif argv[1] == 'sizes':
        def last(request, xdg_surface=False):
            if xdg_surface:
                mine = {x for t in log.toplevels(title) for x in [log.xdg_of_toplevel.get(t)]}
                sent = [a for kind, ident, req, a in log.requests
                        if kind == 'xdg_surface' and ident in mine and req == request]
            else:
                sent = log.sent(title, request)
            if not sent:
                return '-'
            numbers = re.findall(r'-?\d+', sent[-1])
            return 'x'.join(numbers[-2:])
        print(last('set_min_size'), last('set_max_size'), last('set_window_geometry', True))
    elif argv[1] == 'pointer':
        surfaces = {log.surface(t) for t in log.toplevels(title)}
        if log.pointer_on in surfaces and log.pointer_at:
            x, y = (round(float(v)) for v in log.pointer_at)
        else:
            x = y = '-'
        print(x, y, len(log.pings))
    elif argv[1] == 'requests':
        print(len(log.sent(title, argv[4])))
    else:
        raise SystemExit(f'unknown command {argv[1]}')


if __name__ == '__main__':
    main(sys.argv)
