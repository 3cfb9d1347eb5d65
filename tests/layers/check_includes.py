#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fails on an include that runs against the layer order, or a cycle between headers.

The order is read from the README's "Code layout" section (the rows naming `src/<folder>/`,
lowest first): a folder may include itself and the folders before it, never one after it.
main.cpp wires everything and may include any folder; src/ never includes anything outside it.
The operating system's own interfaces (<unistd.h>, <sys/...>, <poll.h> and the like) are
included in platform/ only: the rest of the program reaches the system through it.

Every include is followed as the compiler finds it, the program's one include folder being
src/: "x.h" first beside the including file, then in src/; <x.h> in src/ (a name not there is
a system header). So "../ui/box.h", <ui/box.h>, "./box.h" and a bare "box.h" of the same
folder all count, and so do `# include`, #include_next, #import and directives continued over
lines with a backslash; comments and string literals are not read as directives. An include
whose name is computed by a macro cannot be followed and is refused.
"""
import argparse
import os
import pathlib
import re
import sys

DIRECTIVE = re.compile(r"^\s*#\s*(include_next|include|import)\b\s*(.*)$")
QUOTED = re.compile(r'^"([^"]+)"')
ANGLED = re.compile(r"^<([^>]+)>")
# Headers of the operating system's interfaces (system calls, not the C or C++ library).
SYSTEM_INTERFACE = re.compile(
    r"^(unistd|fcntl|poll|dirent|termios|grp|pwd|netdb|spawn|dlfcn|langinfo|signal)\.h$"
    r"|^(sys|arpa|netinet|net|linux)/")


def layer_order(readme):
    text = readme.read_text(encoding="utf-8")
    section = re.search(r"^## Code layout\n(.*?)(?=^## |\Z)", text, re.S | re.M)
    if not section:
        sys.exit(f"{readme}: no '## Code layout' section")
    order = re.findall(r"^\|\s*`src/([a-z_]+)/`", section.group(1), re.M)
    if not order:
        sys.exit(f"{readme}: the Code layout section names no src/<folder>/ rows")
    return order


def without_comments(text):
    """The text with comments and the insides of string and character literals blanked, line
    ends kept, so that line numbers stay and nothing quoted or commented reads as a directive.
    On a directive line literals stay as they are: an include's "name" is one."""
    out = []
    state = {"content": False, "directive": False}

    def emit(piece, blank=False):
        for ch in piece:
            if ch == "\n":
                # A line spliced with a backslash goes on as the same line.
                if not (out and out[-1] == "\\"):
                    state["content"] = state["directive"] = False
                out.append(ch)
            elif blank:
                out.append(" ")
            else:
                if not state["content"] and ch not in " \t":
                    state["content"] = True
                    state["directive"] = ch == "#"
                out.append(ch)

    i = 0
    n = len(text)
    while i < n:
        if text.startswith("//", i):
            end = i
            while end < n and text[end] != "\n":
                end += 2 if text.startswith("\\\n", end) else 1
            emit(text[i:end], blank=True)
            i = end
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            emit(text[i:end], blank=True)
            i = end
            continue
        raw = re.match(r'(?:u8|[uUL])?R"([^ ()\\\t\n]{0,16})\(', text[i:i + 40])
        starts_word = i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")
        if raw and starts_word and not state["directive"]:
            close = ")" + raw.group(1) + '"'
            end = text.find(close, i + raw.end())
            end = n if end < 0 else end + len(close)
            emit(text[i:end], blank=True)
            i = end
            continue
        c = text[i]
        if c in "\"'" and not state["directive"]:
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            end = min(j + 1, n)
            emit(c)
            emit(text[i + 1:end], blank=True)
            i = end
            continue
        emit(c)
        i += 1
    return "".join(out)


def directives(text):
    """(line number, directive text, operand) of every include-like directive."""
    lines = without_comments(text).split("\n")
    number = 0
    while number < len(lines):
        first = number + 1
        line = lines[number]
        while line.endswith("\\") and number + 1 < len(lines):
            number += 1
            line = line[:-1] + lines[number]
        number += 1
        m = DIRECTIVE.match(line)
        if m:
            yield first, " ".join(line.split()), m.group(2).strip()


def resolve(src, including, operand):
    """(kind, path): kind "file" with the path found in src/ or outside it, "system" for a
    header of the system, "computed" for a name made by a macro."""
    quoted = QUOTED.match(operand)
    angled = ANGLED.match(operand)
    if not quoted and not angled:
        return "computed", None
    name = (quoted or angled).group(1)
    places = [including.parent, src] if quoted else [src]
    for place in places:
        candidate = pathlib.Path(os.path.normpath(place / name))
        if candidate.is_file():
            return "file", candidate
    return ("missing" if quoted else "system"), None


def check(root):
    """The faults found under root (its README.md and src/), and the layer order."""
    root = root.resolve()
    src = root / "src"
    order = layer_order(root / "README.md")
    rank = {name: i for i, name in enumerate(order)}
    faults = []

    for name in sorted(p.name for p in src.iterdir() if p.is_dir()):
        if name not in rank:
            faults.append(f"src/{name}/: not in the README's Code layout")

    graph = {}
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".hpp", ".cpp", ".cc", ".inc") or not path.is_file():
            continue
        rel = path.relative_to(src)
        folder = rel.parts[0] if len(rel.parts) > 1 else None
        for number, line, operand in directives(path.read_text(encoding="utf-8", errors="replace")):
            where = f"src/{rel}:{number}: {line}"
            kind, target = resolve(src, path, operand)
            if kind == "system":
                name = ANGLED.match(operand)
                if (name and SYSTEM_INTERFACE.search(name.group(1)) and folder != "platform"
                        and folder is not None):
                    faults.append(f"{where}: the system is reached through platform/ only")
                continue
            if kind == "computed":
                faults.append(f"{where}: an include named by a macro, which cannot be followed")
                continue
            if kind == "missing":
                faults.append(f"{where}: names no file of src/ (system headers take <...>)")
                continue
            try:
                target_rel = target.relative_to(src)
            except ValueError:
                faults.append(f"{where}: includes outside src/")
                continue
            graph.setdefault(str(rel), set()).add(str(target_rel))
            top = target_rel.parts[0] if len(target_rel.parts) > 1 else None
            if folder is None or folder not in rank:
                continue  # main.cpp; an unknown folder is reported above
            if top is None:
                faults.append(f"{where}: src/{target_rel} belongs to no layer")
            elif top in rank and rank[top] > rank[folder]:
                faults.append(f"{where}: {folder}/ is below {top}/ in the layer order")

    cycle = find_cycle(graph)
    if cycle:
        faults.append("include cycle: " + " -> ".join(cycle))
    return faults, order


def find_cycle(graph):
    """One include cycle as a list of files, or None."""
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
    faults, order = check(args.root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"layer order (README, lowest first): {', '.join(order)}")
        return 1
    print(f"includes follow the layer order: {', '.join(order)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
