#!/usr/bin/env python3
# SPDX-License-Identifier: Zlib
"""The layer checker on a tiny tree and a file API reply written by hand."""

import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

# name: (type, folder, sources, linked libraries)
TARGETS = {
    "base": ("STATIC_LIBRARY", "base", ["base/base.cpp"], []),
    "side": ("STATIC_LIBRARY", "side", ["side/side.cpp"], []),
    "upper": ("STATIC_LIBRARY", "upper", ["upper/upper.cpp"], ["base"]),
    "upper_test": ("EXECUTABLE", "tests/upper", ["tests/upper/upper_test.cpp"], ["upper", "base"]),
}

FILES = {
    "CMakeLists.txt": "set(MORVIT_LAYERS\n  base side # same level\n  upper)\n",
    "base/base.h": "#pragma once\n",
    "base/base.cpp": '#include "base/base.h"\n#include <cstdio>\n\n#include "upper/upper.h"\n',
    "side/side.h": "#pragma once\n",
    "side/side.cpp": '#include "side/side.h"\n',
    "upper/upper.h": '#include "base/base.h"\n',
    "upper/upper.cpp": '#include "upper/upper.h"\n#include "side/side.h"\n',
    "tests/upper/fixture.h": "#pragma once\n",
    "tests/upper/upper_test.cpp": '#include "upper/upper.h"\n#include "fixture.h"\n#include "side/side.h"\n',
}


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def write_reply(build_dir, source_dir):
    reply = os.path.join(build_dir, ".cmake", "api", "v1", "reply")
    entries = []
    for name, (kind, folder, sources, links) in TARGETS.items():
        detail = {
            "name": name,
            "type": kind,
            "paths": {"source": folder, "build": folder},
            "sources": [{"path": s} for s in sources],
            "dependencies": [{"id": f"{link}::@1"} for link in links],
        }
        json_file = f"target-{name}.json"
        write(os.path.join(reply, json_file), json.dumps(detail))
        entries.append({"id": f"{name}::@1", "name": name, "jsonFile": json_file})
    model = {"paths": {"source": source_dir, "build": build_dir}, "configurations": [{"targets": entries}]}
    write(os.path.join(reply, "codemodel-v2-1.json"), json.dumps(model))
    index = {"objects": [{"kind": "codemodel", "jsonFile": "codemodel-v2-1.json"}]}
    write(os.path.join(reply, "index-1.json"), json.dumps(index))


class CheckLayersTest(unittest.TestCase):
    def test_reports_a_higher_layer_and_an_unlinked_module_and_nothing_else(self):
        with tempfile.TemporaryDirectory() as top:
            source_dir = os.path.join(top, "src")
            build_dir = os.path.join(top, "build")
            for path, text in FILES.items():
                write(os.path.join(source_dir, path), text)
            write_reply(build_dir, source_dir)

            found_source, targets = check_layers.read_code_model(build_dir)
            layers = check_layers.read_layers(found_source)
            found = check_layers.Checker(found_source, targets, layers).violations()

        self.assertEqual(layers, ["base", "side", "upper"])
        self.assertEqual(found, [
            "base/base.cpp:4: includes upper/upper.h: upper is a higher layer than base (of base)",
            "tests/upper/upper_test.cpp:3: includes side/side.h: upper_test does not link side",
            "upper/upper.cpp:2: includes side/side.h: upper does not link side",
        ])


if __name__ == "__main__":
    unittest.main()
