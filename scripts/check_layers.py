#!/usr/bin/env python3
"""Fails when an include runs against the layers.

Every include is seen, quoted or in angle brackets, indented or not:
- each core folder's README.md names the folders it may include
  ("May include: ..."); nothing else of the core is included from it;
- a family's folder (families/X, editor/X) never includes another family's,
  and a generic folder of the core never includes a family's folder (the
  registry, which puts the families together, excepted);
- the core includes no Qt header and nothing of the gui or the cli; the cli
  includes no Qt header and nothing of the gui; neither the gui nor the cli
  reaches into a family's folder (they go through the registry);
- no header includes itself through other headers (an include cycle).
"""
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
CORE = os.path.join(ROOT, "core")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
FAMILY = re.compile(r"^(families|editor)/([a-z0-9_]+)/")
SOURCE_EXT = (".h", ".hpp", ".cpp")

problems = []


def sources(folder):
    for base, _, files in os.walk(folder):
        for name in sorted(files):
            if name.endswith(SOURCE_EXT):
                yield os.path.join(base, name)


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1), m.group(2)


def rel(path, base=ROOT):
    return os.path.relpath(path, base).replace(os.sep, "/")


core_folders = sorted(d for d in os.listdir(CORE) if os.path.isdir(os.path.join(CORE, d)))


def is_qt(target):
    return re.match(r"^Q[A-Za-z]+(/|$)|^Qt[A-Za-z]*/", target) is not None


def resolve_core(path, target):
    """The core file an include names, or None."""
    for candidate in (os.path.join(CORE, target), os.path.join(os.path.dirname(path), target)):
        if os.path.isfile(candidate):
            return os.path.normpath(candidate)
    return None


# The core's folders against their README.
allowed = {}
for folder in core_folders:
    readme = os.path.join(CORE, folder, "README.md")
    line = ""
    if os.path.isfile(readme):
        with open(readme, encoding="utf-8") as f:
            for l in f:
                if l.startswith("May include:"):
                    line = l[len("May include:"):]
    if not line.strip():
        problems.append(f"core/{folder}/README.md has no 'May include:' line")
        continue
    allowed[folder] = {a.strip() for a in line.split(",") if a.strip()}

graph = {}
for path in sources(CORE):
    name = rel(path, CORE)
    folder = name.split("/")[0]
    own_family = FAMILY.match(name)
    edges = graph.setdefault(path, set())
    for number, bracket, target in includes(path):
        where = f"core/{name}:{number}"
        if is_qt(target):
            problems.append(f"{where} includes the Qt header {target} (the core has no Qt)")
            continue
        top = target.split("/")[0]
        if top in ("gui", "cli") or target.startswith(("gui/", "cli/")):
            problems.append(f"{where} includes {target} of the {top}")
            continue
        resolved = resolve_core(path, target)
        if resolved is not None:
            edges.add(resolved)
            target_name = rel(resolved, CORE)
        elif top in core_folders:
            target_name = target  # a core path, whether or not the file is there
        else:
            continue  # a system or library header
        target_top = target_name.split("/")[0]
        if folder in allowed and target_top != folder and target_top not in allowed[folder]:
            problems.append(f"{where} includes {target} "
                            f"(core/{folder} may include: {', '.join(sorted(allowed[folder]))})")
        target_family = FAMILY.match(target_name)
        if target_family:
            if own_family and own_family.group(2) != target_family.group(2):
                problems.append(f"{where} includes another family's {target}")
            elif not own_family and folder != "registry":
                problems.append(f"{where} (a generic folder) includes the family file {target}")

# The gui and the cli against the core.
for side in ("gui", "cli"):
    for path in sources(os.path.join(ROOT, side)):
        name = rel(path)
        for number, bracket, target in includes(path):
            where = f"{name}:{number}"
            if side == "cli" and is_qt(target):
                problems.append(f"{where} includes the Qt header {target} (the cli has no Qt)")
            if side == "cli" and target.startswith("gui/"):
                problems.append(f"{where} includes {target} of the gui")
            if side == "gui" and target.startswith("cli/"):
                problems.append(f"{where} includes {target} of the cli")
            if FAMILY.match(target) and os.path.isfile(os.path.join(CORE, target)):
                problems.append(f"{where} reaches into the family file {target} "
                                "(families are reached through the registry)")

# Include cycles among the core's files.
WHITE, GREY, BLACK = 0, 1, 2
state = {}
stack = []
seen_cycles = set()


def visit(node):
    state[node] = GREY
    stack.append(node)
    for nxt in sorted(graph.get(node, ())):
        s = state.get(nxt, WHITE)
        if s == WHITE:
            visit(nxt)
        elif s == GREY:
            cycle = stack[stack.index(nxt):]
            key = frozenset(cycle)
            if key not in seen_cycles:
                seen_cycles.add(key)
                problems.append("include cycle: " +
                                " -> ".join(rel(c) for c in cycle + [nxt]))
    stack.pop()
    state[node] = BLACK


sys.setrecursionlimit(10000)
for node in sorted(graph):
    if state.get(node, WHITE) == WHITE:
        visit(node)

for p in problems:
    print("check-layers: " + p)
if problems:
    sys.exit(1)
print("check-layers: the core, the gui and the cli include along the layers")
