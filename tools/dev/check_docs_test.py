#!/usr/bin/env python3
# SPDX-License-Identifier: Zlib
"""The docs checker on a tiny git tree with a stale path and a stale name planted."""

import contextlib
import io
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_docs  # noqa: E402

FILES = {
    "lib/graph/graph.h": "int Graph_Init(int mode);\n#define GRAPH_MODES 4\nstruct BITMAP;\n",
    "lib/graph/graph.cpp": '#include "lib/graph/graph.h"\nint Graph_Init(int mode) { return mode; }\n',
    "tools/mkdemo.cpp": "int main() { return 0; }\n",
    "tests/web/web_test.js": "// host_start is what the page calls\n",
    "cmake/version.h.in": "#define VERSION @V@\n",
    "test.sh": "MORVIT_SCALE=2 build/app/morvit\n",
    "docs/notes.txt": "Gone_Function\n",  # docs are not sources
    "README.md": (
        "Start with `Graph_Init(mode)` in `lib/graph/graph.h`, or `lib/graph/`.\n"
        "`BITMAP`, `GRAPH_MODES`, `host_start`, `MORVIT_SCALE=2`, `kit_` and `lower_snake_case`.\n"
        "Built: `tools/mkdemo`, `cmake/version.h`, `build/app/morvit`, `share/morvit`, `demo.spr`.\n"
        "Keys `esc`, `kp-up`, `frames N`; files `lib/<name>/<name>.h` and `web_test.js`; `bash test.sh --fast`.\n"
    ),
    "docs/api.md": (
        "# API\n\n"
        "`Graph_Init` draws; `Gone_Function(x, y)` is gone, and so is `lib/graph/gone.cpp`.\n"
        "`GoneType` and `lib/<name>/gone.h` and `gone_test.js` too; run `bash tools/gone.sh -x out/a.png`.\n"
    ),
}


class CheckDocsTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.root = self.scratch.name
        for name, text in FILES.items():
            path = os.path.join(self.root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        subprocess.run(["git", "init", "-q", self.root], check=True)
        subprocess.run(["git", "-C", self.root, "add", "-A"], check=True)

    def tearDown(self):
        self.scratch.cleanup()

    def test_reports_each_stale_path_and_name_with_its_line(self):
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            status = check_docs.main(["check_docs.py", self.root])
        self.assertEqual(status, 1)
        self.assertEqual(
            out.getvalue().splitlines(),
            [
                "docs/api.md:3: Gone_Function(x, y)",
                "docs/api.md:3: lib/graph/gone.cpp",
                "docs/api.md:4: GoneType",
                "docs/api.md:4: lib/<name>/gone.h",
                "docs/api.md:4: gone_test.js",
                "docs/api.md:4: bash tools/gone.sh -x out/a.png",
            ],
        )

    def test_a_sound_tree_passes(self):
        os.remove(os.path.join(self.root, "docs/api.md"))
        subprocess.run(["git", "-C", self.root, "add", "-A"], check=True)
        with contextlib.redirect_stdout(io.StringIO()):
            self.assertEqual(check_docs.main(["check_docs.py", self.root]), 0)


if __name__ == "__main__":
    unittest.main()
