#!/usr/bin/env python3
"""The #include graph of the sources, read from the files themselves.

  include_graph.py cycles [ROOT] [FOLDER...]
      Prints every include cycle between modules (a module is a file pair,
      folder/Name.h with folder/Name.cpp) as a strongly connected component
      of more than one module, within the folders given (every folder of
      ROOT that holds sources when none are). Exits 1 when there is any.

  include_graph.py layers [ROOT]
      Checks that each layer folder includes only its own headers and those
      of the folders it may use; prints each offending include with its file
      and line, and exits 1 when there is any.
"""
import os
import re
import sys

# What each layer folder may include besides itself.
MAY_USE = {
    "cli": set(),
    "host": set(),
    # The BBS's files as plain Linux code: nothing of the virtual PC.
    "bbsfiles": {"host"},
    "machine": {"host"},
    "dos": {"machine", "host", "bbsfiles"},
    "common": {"bbsfiles", "dos", "machine"},
    "local": {"bbsfiles", "dos", "machine"},
    "comm": {"dos", "machine"},
    "runtime": {"bbsfiles", "comm", "local", "common", "dos", "machine"},
    "door": {"runtime", "bbsfiles", "common", "dos", "machine", "cli"},
    "setup": {"common", "dos", "machine", "cli"},
    "demo": {"door"},
    "preview": {"demo", "door", "runtime", "bbsfiles", "common", "dos", "machine", "host", "cli"},
    # A plain Linux tool: the BBS's files, never the virtual PC.
    "callers": {"bbsfiles", "common", "host", "cli"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def sources(root, folders):
    for folder in folders:
        base = os.path.join(root, folder)
        for directory, _, names in sorted(os.walk(base)):
            for name in sorted(names):
                if name.endswith((".h", ".cpp")):
                    yield os.path.relpath(os.path.join(directory, name), root)


def includes(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            found = INCLUDE.match(line)
            if found:
                yield number, found.group(1)


def module(path):
    return os.path.splitext(path)[0]


def strongly_connected(graph):
    index, low, stack, on_stack, components = {}, {}, [], set(), []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for target in sorted(graph.get(node, ())):
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            components.append(sorted(component))

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if node not in index:
            visit(node)
    return components


def cycles(root, folders):
    graph = {}
    for path in sources(root, folders):
        edges = graph.setdefault(module(path), set())
        for _, target in includes(root, path):
            if os.path.exists(os.path.join(root, target)) and module(target) != module(path):
                edges.add(module(target))
    found = [c for c in strongly_connected(graph) if len(c) > 1]
    print(f"{len(graph)} modules in {' '.join(folders)}; {len(found)} include cycle(s)")
    for component in found:
        print(f"  cycle of {len(component)}: {' '.join(component)}")
    return 1 if found else 0


def source_folders(root):
    folders = []
    for name in sorted(os.listdir(root)):
        if name.startswith(".") or name.startswith("build") or not os.path.isdir(os.path.join(root, name)):
            continue
        if any(True for _ in sources(root, [name])):
            folders.append(name)
    return folders


def layers(root):
    faults = 0
    for path in sources(root, MAY_USE):
        folder = path.split(os.sep)[0]
        for number, target in includes(root, path):
            used = target.split("/")[0]
            if used == folder or used not in MAY_USE or used in MAY_USE[folder]:
                continue
            print(f"{path}:{number}: {folder}/ may not include {target}"
                  f" ({folder}/ may use: {', '.join(sorted(MAY_USE[folder])) or 'nothing'})")
            faults += 1
    if faults:
        print(f"{faults} include(s) across a forbidden layer edge")
        return 1
    print("every include stays within the layers")
    return 0


def main(arguments):
    if not arguments or arguments[0] not in ("cycles", "layers"):
        print(__doc__)
        return 2
    root = arguments[1] if len(arguments) > 1 else os.path.join(os.path.dirname(__file__), "..")
    if arguments[0] == "layers":
        return layers(root)
    return cycles(root, arguments[2:] or source_folders(root))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
