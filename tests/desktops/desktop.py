#!/usr/bin/env python3
# Reads what a desktop's compositor tells the desktop tests about its windows.
# Usage:
#   desktop.py gnome < REPLY       the reply of GNOME Shell's Eval (as gdbus prints it) to the
#                                  tests' question: its lines, or status 1 when it failed
#   desktop.py kde LOG TOKEN       the lines KWin's script printed to its log under TOKEN
#   desktop.py sway < TREE         the windows of sway's tree (swaymsg -t get_tree)
#   desktop.py sway-area < SPACES  "X Y W H" of the focused workspace (swaymsg -t get_workspaces)
# The lines are the tests' own: "ID KIND X Y W H FOCUS TITLE" per window.
import ast
import json
import sys


def gnome(text):
    # gdbus prints a tuple: (success, 'result as JSON'), the string in GVariant's quoting,
    # which reads as Python's.
    text = text.strip()
    if not text.startswith('(true, '):
        raise SystemExit(1)
    result = json.loads(ast.literal_eval(text[len('(true, '):-1]))
    return [line for line in str(result).split('\n') if line]


def kde(path, token):
    # The script prints each line as "js: TOKEN line" and "js: TOKEN" at its end.
    lines, done = [], False
    with open(path, encoding='utf-8', errors='replace') as f:
        for line in f:
            line = line.rstrip('\n')
            if line == f'js: {token}':
                done = True
            elif line.startswith(f'js: {token} '):
                lines.append(line[len(f'js: {token} '):])
    if not done:
        raise SystemExit(1)
    return lines


def sway(tree):
    # Every window is a container with a shell; floating ones hang off their workspace apart
    # from the tiled ones. Its rectangle holds the window and any border sway draws round it.
    lines, todo = [], [tree]
    while todo:
        node = todo.pop(0)
        todo += node.get('nodes', []) + node.get('floating_nodes', [])
        if 'shell' not in node or node.get('type') not in ('con', 'floating_con'):
            continue
        r = node['rect']
        kind = 'x11' if node['shell'] == 'xwayland' else 'wayland'
        lines.append(' '.join(str(v) for v in (node['id'], kind, r['x'], r['y'], r['width'],
                                              r['height'], 1 if node.get('focused') else 0,
                                              node.get('name') or '')))
    return lines


def sway_area(spaces):
    r = next(s['rect'] for s in spaces if s.get('focused'))
    return [f"{r['x']} {r['y']} {r['width']} {r['height']}"]


def main(argv):
    if argv[1] == 'gnome':
        lines = gnome(sys.stdin.read())
    elif argv[1] == 'kde':
        lines = kde(argv[2], argv[3])
    elif argv[1] == 'sway':
        lines = sway(json.load(sys.stdin))
    elif argv[1] == 'sway-area':
        lines = sway_area(json.load(sys.stdin))
    else:
        raise SystemExit(f'unknown command {argv[1]}')
    for line in lines:
        print(line)


if __name__ == '__main__':
    main(sys.argv)
