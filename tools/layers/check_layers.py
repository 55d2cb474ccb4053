#!/usr/bin/env python3
"""Holds the code to the layer table of docs/architecture.md.

  check_layers.py ROOT [LINKS]

Reads the table under "## Layers" of ROOT/docs/architecture.md and checks
  - every quoted #include of every C++ file under engine/, src/, server/, tools/, bench/ and tests/:
    it must resolve to a file, and that file's module must be the includer's own or one its row
    allows; GL, EGL and SDL headers only where the engine's internal headers are allowed;
  - with LINKS (written by CMake, see CMakeLists.txt): every link between the project's own
    libraries and programs follows the same rows, the libraries named in the table exist in the
    table's module, and the GL-free libraries link nothing that draws, not even through another
    library.
Prints every breach as FILE: problem and exits 1 if there is any.
"""

import os
import re
import sys

SOURCE_FOLDERS = ["engine", "src", "server", "tools", "bench", "tests"]
CPP = (".cpp", ".h", ".hpp", ".cc")
# Where a quoted include is looked for, after the includer's own folder.
INCLUDE_ROOTS = ["", "src", "tests"]
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
# GL, EGL and SDL themselves: only a module that may include the engine's internal headers may include
# them, so that no GL call is made outside the engine.
PLATFORM_INCLUDE = re.compile(r"^\s*#\s*include\s*<((?:GLES\d?|GL|EGL|KHR)/[^>]+|SDL[^>]*)>", re.MULTILINE)
# What a GL-free library must never reach: the drawing module's library, and GL or SDL themselves.
DRAWING = re.compile(r"^(engine_render|PkgConfig::GLESV2|PkgConfig::SDL2|PkgConfig::SDL2_IMAGE)$")


def cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def read_table(doc):
    """Modules in table order: name -> {paths, allowed, libraries}; and the GL-free libraries."""
    text = open(doc, encoding="utf-8").read()
    section = text.split("\n## Layers", 1)
    if len(section) < 2:
        raise SystemExit(f"{doc}: no '## Layers' section")
    lines = section[1].split("\n## ", 1)[0].splitlines()
    rows = [cells(l) for l in lines if l.strip().startswith("|")]
    header, rows = rows[0], [r for r in rows[2:]]
    if [h.lower() for h in header[:3]] != ["module", "files", "may include"]:
        raise SystemExit(f"{doc}: the layer table's columns must be Module | Files | May include | Libraries")
    modules = {}
    for row in rows:
        name = row[0]
        paths = re.findall(r"`([^`]+)`", row[1])
        libraries = re.findall(r"`([^`]+)`", row[3]) if len(row) > 3 else []
        modules[name] = {"paths": paths, "allowed_text": row[2], "libraries": libraries}
    for name, module in modules.items():
        allowed = module.pop("allowed_text")
        if allowed in ("", "—", "-"):
            names = set()
        elif allowed.startswith("every module but "):
            excluded = {n.strip() for n in allowed[len("every module but "):].split(",")}
            names = set(modules) - excluded - {name}
        else:
            names = {n.strip() for n in allowed.split(",")}
        unknown = names - set(modules)
        if unknown:
            raise SystemExit(f"{doc}: row {name} allows unknown modules {sorted(unknown)}")
        module["allowed"] = names
    glfree = []
    for match in re.finditer(r"GL-free (?:libraries|programs):(.*?)\.\s", section[1], re.DOTALL):
        glfree += re.findall(r"`([^`]+)`", match.group(1))
    return modules, glfree


def covers(prefix, path):
    """A folder ("engine/ui/") covers what is below it; a file stem ("engine/network/WebView") covers
    that stem's files (WebView.h, WebView.cpp), not WebViewNavigator.cpp."""
    if prefix.endswith("/"):
        return path.startswith(prefix)
    return path.startswith(prefix) and path[len(prefix):len(prefix) + 1] == "."


def module_of(path, modules):
    """The module whose path is the longest start of `path` (relative, with '/'), or None."""
    best, length = None, -1
    for name, module in modules.items():
        for prefix in module["paths"]:
            if covers(prefix, path) and len(prefix) > length:
                best, length = name, len(prefix)
    return best


def check_includes(root, modules):
    problems = []
    for folder in SOURCE_FOLDERS:
        for directory, subdirs, files in os.walk(os.path.join(root, folder)):
            # Fixtures are inputs of tests (the layer check's own breaches among them), not code.
            subdirs[:] = [d for d in subdirs if not d.startswith(".") and d != "fixtures"]
            for file in sorted(files):
                if not file.endswith(CPP):
                    continue
                path = os.path.relpath(os.path.join(directory, file), root).replace(os.sep, "/")
                own = module_of(path, modules)
                if own is None:
                    problems.append(f"{path}: in no module of the layer table")
                    continue
                text = open(os.path.join(root, path), encoding="utf-8", errors="replace").read()
                if own != "internal" and "internal" not in modules[own]["allowed"]:
                    for header in PLATFORM_INCLUDE.findall(text):
                        problems.append(f"{path}: {own} may not include <{header}> (only the engine draws)")
                for included in INCLUDE.findall(text):
                    candidates = [os.path.join(os.path.dirname(path), included)]
                    candidates += [os.path.join(r, included) for r in INCLUDE_ROOTS]
                    found = next((os.path.normpath(c).replace(os.sep, "/") for c in candidates
                                  if os.path.isfile(os.path.join(root, c))), None)
                    if found is None:
                        problems.append(f'{path}: #include "{included}" is no file of the project')
                        continue
                    target = module_of(found, modules)
                    if target is None:
                        problems.append(f'{path}: #include "{included}" is in no module of the layer table')
                    elif target != own and target not in modules[own]["allowed"]:
                        problems.append(f'{path}: {own} may not include {target} ("{included}")')
    return problems


def read_links(links):
    """target -> (module folder of its sources, [linked names])."""
    targets = {}
    for line in open(links, encoding="utf-8"):
        line = line.rstrip("\n")
        if not line:
            continue
        name, source_dir, sources, linked = line.split("|")
        targets[name] = (source_dir, [s for s in sources.split(";") if s], [l for l in linked.split(";") if l])
    return targets


def check_links(root, links, modules, glfree):
    problems = []
    targets = read_links(links)
    target_module = {}
    for name, (source_dir, sources, _) in targets.items():
        owners = set()
        for source in sources:
            folder = source_dir if os.path.isabs(source_dir) else os.path.join(root, source_dir)
            full = source if os.path.isabs(source) else os.path.join(folder, source)
            relative = os.path.relpath(full, root).replace(os.sep, "/")
            if relative.startswith(".."):
                continue  # generated outside the tree
            owners.add(module_of(relative, modules))
        owners.discard(None)
        if len(owners) > 1:
            problems.append(f"{name}: its sources belong to several modules {sorted(owners)}")
        if owners:
            target_module[name] = owners.pop()
    def expanded(linked, seen=None):
        # A library of no module (the `engine` interface library) stands for what it links.
        seen = seen if seen is not None else set()
        for library in linked:
            if library in seen:
                continue
            seen.add(library)
            if library in targets and library not in target_module:
                yield from expanded(targets[library][2], seen)
            else:
                yield library

    for name, (_, _, linked) in targets.items():
        own = target_module.get(name)
        if own is None:
            continue
        for library in expanded(linked):
            other = target_module.get(library)
            if other is not None and other != own and other not in modules[own]["allowed"]:
                problems.append(f"{name}: {own} may not link {library} ({other})")
    for module_name, module in modules.items():
        for library in module["libraries"]:
            if library not in targets:
                problems.append(f"docs/architecture.md: {module_name} names the library {library}, which the build lacks")
            elif target_module.get(library) not in (None, module_name):
                problems.append(f"docs/architecture.md: {library} is in {target_module[library]}, not {module_name}")

    def reaches(name, seen):
        for library in targets.get(name, (None, None, []))[2]:
            if library in seen:
                continue
            seen.add(library)
            reaches(library, seen)
        return seen

    for library in glfree:
        if library not in targets:
            problems.append(f"docs/architecture.md: the GL-free {library} does not exist")
            continue
        drawing = sorted(l for l in reaches(library, set()) if DRAWING.match(l))
        if drawing:
            problems.append(f"{library}: is to be GL-free but links {', '.join(drawing)}")
    return problems


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = os.path.abspath(sys.argv[1])
    modules, glfree = read_table(os.path.join(root, "docs", "architecture.md"))
    problems = check_includes(root, modules)
    if len(sys.argv) == 3:
        problems += check_links(root, sys.argv[2], modules, glfree)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} breaches of the layer table (docs/architecture.md)", file=sys.stderr)
        return 1
    print("layers: every include and link follows docs/architecture.md")
    return 0


if __name__ == "__main__":
    sys.exit(main())
