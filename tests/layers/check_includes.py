#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fails on an include that runs against the layer order, or a cycle between headers.

The order is read from the README's "Code layout" section (the rows naming `src/<folder>/`,
lowest first): a folder may include itself and the folders before it, never one after it.
main.cpp wires everything and may include any folder; src/ never includes tools/.
"""
import argparse
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_order(readme):
    text = readme.read_text(encoding="utf-8")
    section = re.search(r"^## Code layout\n(.*?)(?=^## |\Z)", text, re.S | re.M)
    if not section:
        sys.exit(f"{readme}: no '## Code layout' section")
    order = re.findall(r"^\|\s*`src/([a-z_]+)/`", section.group(1), re.M)
    if not order:
        sys.exit(f"{readme}: the Code layout section names no src/<folder>/ rows")
    return order


def includes(path):
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        m = INCLUDE.match(line)
        if m:
            yield number, line.strip(), m.group(1)


def find_cycle(graph):
    """One include cycle between headers as a list of names, or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 1:
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def main():
    here = pathlib.Path(__file__).resolve().parent
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--root", type=pathlib.Path, default=here.parent.parent)
    args = parser.parse_args()
    root = args.root
    src = root / "src"
    order = layer_order(root / "README.md")
    rank = {name: i for i, name in enumerate(order)}
    faults = []

    folders = sorted(p.name for p in src.iterdir() if p.is_dir())
    for name in folders:
        if name not in rank:
            faults.append(f"src/{name}/: not in the README's Code layout")

    headers = {}
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        rel = path.relative_to(src)
        folder = rel.parts[0] if len(rel.parts) > 1 else None
        for number, line, target in includes(path):
            where = f"src/{rel}:{number}: {line}"
            top = target.split("/")[0] if "/" in target else None
            if top is None:
                continue
            if top not in rank:
                if (src / top).is_dir():
                    continue  # reported above
                faults.append(f"{where}: includes outside src/")
                continue
            if folder is None:
                continue  # main.cpp
            if folder in rank and rank[top] > rank[folder]:
                faults.append(f"{where}: {folder}/ is below {top}/ in the layer order")
            if path.suffix == ".h":
                headers.setdefault(str(rel), set()).add(target)

    cycle = find_cycle(headers)
    if cycle:
        faults.append("include cycle between headers: " + " -> ".join(cycle))

    for fault in faults:
        print(fault)
    if faults:
        print(f"layer order (README, lowest first): {', '.join(order)}")
        return 1
    print(f"includes follow the layer order: {', '.join(order)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
