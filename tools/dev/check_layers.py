#!/usr/bin/env python3
# SPDX-License-Identifier: Zlib
"""Checks that every include respects the layers and the links of the build.

usage: check_layers.py BUILD_DIR

BUILD_DIR must have been configured with the CMake file API query
BUILD_DIR/.cmake/api/v1/query/codemodel-v2 in place. From its reply the
checker takes every target with its folder, its sources and the libraries
it links (directly or through their public links). The layer order is
MORVIT_LAYERS of the top CMakeLists.txt, bottom up.

A header belongs to the targets whose sources live in its folder (or, when
none do, in the nearest folder above). A file may include a header of its
own target, or of a library its target links, and never one of a higher
layer. Folders outside the layers (tests, benchmarks, fuzz harnesses) sit
above them all: they may include any layer, but only modules (libraries)
they link; their own helper headers, of no library, are free to share. Prints one line a violation
and exits with 1 when there is any.
"""

import glob
import json
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
HEADER_SUFFIXES = (".h", ".hpp")
LIBRARY_TYPES = ("STATIC_LIBRARY", "SHARED_LIBRARY", "MODULE_LIBRARY", "OBJECT_LIBRARY", "INTERFACE_LIBRARY")


class Target:
    def __init__(self, name, kind, folder, sources, links):
        self.name = name
        self.kind = kind
        self.folder = folder  # where the target is defined, from the top
        self.sources = sources  # paths from the top
        self.links = links  # names of the libraries it links, all the way down


def read_layers(source_dir):
    """The MORVIT_LAYERS folders of the top CMakeLists.txt, bottom up."""
    with open(os.path.join(source_dir, "CMakeLists.txt"), encoding="utf-8") as f:
        text = f.read()
    match = re.search(r"set\(\s*MORVIT_LAYERS\s+([^)]*)\)", text)
    if not match:
        raise SystemExit("check_layers: no set(MORVIT_LAYERS ...) in the top CMakeLists.txt")
    words = re.sub(r"#[^\n]*", "", match.group(1)).split()
    return [w.strip('"') for w in words]


def read_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def read_code_model(build_dir):
    """(source_dir, [Target]) from the file API reply in build_dir."""
    reply = os.path.join(build_dir, ".cmake", "api", "v1", "reply")
    indexes = sorted(glob.glob(os.path.join(reply, "index-*.json")))
    if not indexes:
        raise SystemExit(f"check_layers: no file API reply in {reply}; "
                         "write .cmake/api/v1/query/codemodel-v2 before configuring")
    objects = read_json(indexes[-1])["objects"]
    model_file = next(o["jsonFile"] for o in objects if o["kind"] == "codemodel")
    model = read_json(os.path.join(reply, model_file))
    config = model["configurations"][0]
    details = {t["id"]: read_json(os.path.join(reply, t["jsonFile"])) for t in config["targets"]}
    names = {id_: d["name"] for id_, d in details.items()}
    targets = []
    for d in details.values():
        links = [names[dep["id"]] for dep in d.get("dependencies", [])
                 if details[dep["id"]]["type"] in LIBRARY_TYPES]
        sources = [s["path"] for s in d.get("sources", [])
                   if not s.get("isGenerated") and not os.path.isabs(s["path"])]
        targets.append(Target(d["name"], d["type"], d["paths"]["source"], sources, links))
    return model["paths"]["source"], targets


def folder_of(path):
    folder = os.path.dirname(path)
    return folder if folder else "."


def layer_index(folder, layers):
    """Position of the layer that holds folder, or None outside the layers."""
    for index, layer in enumerate(layers):
        if folder == layer or folder.startswith(layer + "/"):
            return index
    return None


class Checker:
    def __init__(self, source_dir, targets, layers):
        self.source_dir = source_dir
        self.layers = layers
        self.by_name = {t.name: t for t in targets}
        self.owners_of_folder = {}
        for t in targets:
            for source in t.sources:
                self.owners_of_folder.setdefault(folder_of(source), set()).add(t.name)

    def layer_of_target(self, name):
        return layer_index(self.by_name[name].folder, self.layers)

    def owners(self, path):
        """The targets a file belongs to: those whose sources share its folder."""
        folder = folder_of(path)
        while folder not in self.owners_of_folder and folder != ".":
            folder = folder_of(folder)
        return sorted(self.owners_of_folder.get(folder, ()))

    def resolve(self, includer, quote, name):
        """The included file's path from the top, or None for a system header."""
        candidates = [name]
        if quote == '"':
            candidates.append(os.path.join(folder_of(includer), name))
        for candidate in candidates:
            path = os.path.normpath(candidate)
            if not path.startswith("..") and os.path.isfile(os.path.join(self.source_dir, path)):
                return path
        return None

    def why_not(self, target_name, header):
        """Why target_name may not include header, or None when it may."""
        owners = self.owners(header)
        if not owners or target_name in owners:
            return None
        own_layer = self.layer_of_target(target_name)
        if own_layer is not None:
            header_layers = [self.layer_of_target(o) for o in owners]
            if None in header_layers:
                return f"{folder_of(header)} is outside the layers, above {self.layers[own_layer]}"
            if min(header_layers) > own_layer:
                return (f"{self.layers[min(header_layers)]} is a higher layer than "
                        f"{self.layers[own_layer]} (of {target_name})")
        modules = [o for o in owners if self.by_name[o].kind in LIBRARY_TYPES]
        if modules and not set(self.by_name[target_name].links).intersection(modules):
            return f"{target_name} does not link {' or '.join(modules)}"
        return None

    def files_to_check(self):
        """Each source with the targets it is compiled in, and each header of
        their folders with the targets it belongs to."""
        files = {}
        for t in self.by_name.values():
            for source in t.sources:
                files.setdefault(source, set()).add(t.name)
        for folder in self.owners_of_folder:
            for entry in sorted(os.listdir(os.path.join(self.source_dir, folder))):
                path = os.path.normpath(os.path.join(folder, entry))
                if entry.endswith(HEADER_SUFFIXES) and path not in files:
                    files[path] = set(self.owners(path))
        return sorted(files.items())

    def violations(self):
        found = []
        for path, contexts in self.files_to_check():
            with open(os.path.join(self.source_dir, path), encoding="utf-8", errors="replace") as f:
                lines = f.read().splitlines()
            for number, line in enumerate(lines, 1):
                match = INCLUDE.match(line)
                header = match and self.resolve(path, match.group(1), match.group(2))
                if not header:
                    continue
                reasons = [self.why_not(t, header) for t in sorted(contexts)]
                if all(reasons):
                    found.append(f"{path}:{number}: includes {header}: {reasons[0]}")
        return found


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    source_dir, targets = read_code_model(argv[1])
    found = Checker(source_dir, targets, read_layers(source_dir)).violations()
    for line in found:
        print(line, file=sys.stderr)
    if found:
        print(f"check_layers: {len(found)} include(s) break the layers or the links", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
