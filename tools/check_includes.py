#!/usr/bin/env python3
"""Checks the include graph of door/, league/, game/, editor/, app/, exchange/ and tools/ against the folders' declared order.

A unit is a source file together with the header of the same name beside it (x.cpp and x.h). The check
fails when a file includes a folder declared above its own (the order below, lowest first), when code
outside door/ includes one of the door's session headers, or when units include each other round in a
circle. Prints each fault with the files that make it.
"""
import pathlib
import re
import sys

# Lowest first. A folder may include its own folder and any folder before it in this list.
# league/ is the league's files, the leaf the door's game links; exchange/ is tt_league; tools/ holds
# the sysop's small programs beside them.
ORDER = [
    "door",
    "league",
    "game/common",
    "game/store",
    "game/crowd",
    "game/screen",
    "game/betting",
    "game/race",
    "game/session",
    "editor",
    "app",
    "exchange",
    "tools",
]
# Where quoted includes are looked for, after the including file's own folder.
INCLUDE_ROOTS = ["door/include_public", "door", "league", "game", "editor", "exchange"]
# Door headers that no code outside door/ includes: the session, its clock and its lines. The game,
# the editors, the programs and the league reach them only through door.h's calls (work with no
# caller, the data check's questions).
DOOR_OWN = {"door/session.h", "door/clock.h", "door/transport.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def folder_of(path):
    for folder in sorted(ORDER, key=len, reverse=True):
        if path == folder or path.startswith(folder + "/"):
            return folder
    return None


def unit_of(path):
    # door.h is the public face of the whole door folder, not the unit of any one .cpp.
    return str(pathlib.PurePosixPath(path).with_suffix(""))


def resolve(root, including, name):
    here = pathlib.PurePosixPath(including).parent
    for base in [str(here)] + INCLUDE_ROOTS:
        candidate = pathlib.PurePosixPath(base) / name
        if (root / candidate).is_file():
            return str(candidate)
    return None


def read_graph(root):
    edges = {}
    files = [p for top in ("door", "league", "game", "editor", "app", "exchange", "tools")
             for p in (root / top).rglob("*")
             if p.suffix in (".cpp", ".h")]
    for path in sorted(files):
        rel = str(path.relative_to(root).as_posix())
        for name in INCLUDE.findall(path.read_text(errors="replace")):
            target = resolve(root, rel, name)
            if target is not None and folder_of(target) is not None:
                edges.setdefault(rel, set()).add(target)
    return edges


def upward_includes(edges):
    faults = []
    for source, targets in edges.items():
        for target in targets:
            if ORDER.index(folder_of(target)) > ORDER.index(folder_of(source)):
                faults.append(f"{source} includes {target}, a folder above its own")
    return faults


def door_private_includes(edges):
    faults = []
    for source, targets in edges.items():
        for target in targets:
            if target in DOOR_OWN and folder_of(source) != "door":
                faults.append(f"{source} includes {target}, a door header it must not reach")
    return faults


def circles(edges):
    graph = {}
    witness = {}
    for source, targets in edges.items():
        for target in targets:
            a, b = unit_of(source), unit_of(target)
            if a != b:
                graph.setdefault(a, set()).add(b)
                witness.setdefault((a, b), f"{source} -> {target}")
    # Tarjan's strongly connected components; any component of two or more units is a circle.
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    sys.setrecursionlimit(10000)
    for v in sorted(graph):
        if v not in index:
            visit(v)
    faults = []
    for component in found:
        members = set(component)
        ties = sorted(text for (a, b), text in witness.items() if a in members and b in members)
        faults.append(f"circle of {len(component)} units: " + ", ".join(component) +
                      "\n    " + "\n    ".join(ties))
    return faults


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    edges = read_graph(root)
    faults = upward_includes(edges) + door_private_includes(edges) + circles(edges)
    for fault in faults:
        print(fault)
    if faults:
        print(f"include order: {' < '.join(ORDER)}")
        return 1
    print(f"includes follow the order {' < '.join(ORDER)}, with no circle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
