#!/usr/bin/env python3
# SPDX-License-Identifier: Zlib
"""Checks that the paths and names the docs give in backticks still exist.

    python3 -B tools/dev/check_docs.py [ROOT]

Reads README.md, ARCHITECTURE.md, HACKING.md and docs/*.md under ROOT (by
default the repository this script is in) and judges every `span` between
backticks on a line. The tree is the list of files git tracks; its sources
are its C++, CMake, shell, JavaScript, Python and `.in` files outside docs/,
this checker's own files aside.

1. A span without blanks that contains "/" or ends in a file extension is a
   path. When its first part is an entry at the top of the tree (`lib/...`,
   `test.sh`) it must be a tracked file, a folder of one, the program built
   from a tracked PATH.cpp (`tools/datagen/mkdemo`) or the file made from a
   tracked PATH.in. A part written `<like this>` stands for any name.
2. A bare source file name (`web_test.js`: no "/", a source extension) must
   be the name of a tracked file somewhere.
3. Other paths are outputs, install places or files of another folder
   (`build/...`, `build-test/...`, `share/morvit`, `out/...`, `demo.spr`)
   and are not checked.
4. A span that is an identifier (parts joined by "::" allowed), possibly
   followed by an argument list `(...)` or indexes `[...]`, is a name when
   it contains "_" or "::", is followed by `(...)`, is in capitals
   (`BITMAP`) or has a capital inside (`BuildRemapBanks`). Every part of it
   must occur as a whole word in the sources. A name ending in "_" is a
   prefix (`kit_`); NOT_NAMES are words of the house style.
5. In a span with blanks (a command line: `bash fuzz/campaign.sh [minutes]`)
   each word that contains "/" or ends in a file extension, options aside, is
   judged as a path by rules 1 to 3.
6. Anything else (plain words such as script commands, key names and
   ordinary words: `frames`, `esc`, `kit`) is not checked.

Prints "FILE:LINE: SPAN" for each span that names nothing and exits 1 when
there is any.
"""

import fnmatch
import os
import re
import subprocess
import sys

DOCS = ["README.md", "ARCHITECTURE.md", "HACKING.md"]
SOURCE_SUFFIXES = (".cpp", ".h", ".c", ".cmake", ".sh", ".js", ".py", ".in")
SOURCE_NAMES = ("CMakeLists.txt",)
FILE_EXTENSION = re.compile(r"\.[A-Za-z][A-Za-z0-9]{0,4}$")
NAME = re.compile(r"^((?:[A-Za-z_][A-Za-z0-9_]*::)*[A-Za-z_][A-Za-z0-9_]*)(\(.*\)|(?:\[[^\]]*\])+)?$")
WORD = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
SPAN = re.compile(r"`([^`]+)`")
NOT_NAMES = {"lower_snake_case", "UPPER_SNAKE", "CamelCase", "kCamelCase"}
OWN_FILES = {"tools/dev/check_docs.py", "tools/dev/check_docs_test.py"}


def tracked_files(root):
    out = subprocess.run(["git", "-C", root, "ls-files", "-z"], check=True, capture_output=True).stdout
    return [name for name in out.decode().split("\0") if name]


def doc_files(root, files):
    return [f for f in files if f in DOCS or (f.startswith("docs/") and f.count("/") == 1 and f.endswith(".md"))]


def source_words(root, files):
    words = set()
    for name in files:
        if name in OWN_FILES or name.startswith("docs/"):
            continue
        if not (name.endswith(SOURCE_SUFFIXES) or os.path.basename(name) in SOURCE_NAMES):
            continue
        with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
            words.update(WORD.findall(f.read()))
    return words


def folders_of(files):
    folders = set()
    for name in files:
        parts = name.split("/")
        for k in range(1, len(parts)):
            folders.add("/".join(parts[:k]))
    return folders


def path_exists(span, entries):
    pattern = re.sub(r"<[^>]*>", "*", span.rstrip("/"))
    return any(fnmatch.fnmatchcase(entry, pattern + suffix) for entry in entries for suffix in ("", ".cpp", ".in"))


def looks_like_path(word):
    return ("/" in word or FILE_EXTENSION.search(word)) and not word.startswith("-")


def path_found(span, top, entries):
    if "/" not in span and span.endswith(SOURCE_SUFFIXES) and span[0].isalnum():
        return path_exists("*/" + span, entries) or path_exists(span, entries)  # a source file's own name
    if span.split("/")[0] not in top:
        return True  # an output, an install place or a file elsewhere
    return path_exists(span, entries)


def stale_spans(root):
    """(doc, line number, span) of every span that names nothing in the tree."""
    files = tracked_files(root)
    entries = set(files) | folders_of(files)
    top = {entry.split("/")[0] for entry in entries}
    words = source_words(root, files)
    stale = []
    for doc in doc_files(root, files):
        with open(os.path.join(root, doc), encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                for span in SPAN.findall(line):
                    if not span_found(span, top, entries, words):
                        stale.append((doc, number, span))
    return stale


def span_found(span, top, entries, words):
    name = NAME.match(span)
    if not name:
        return all(path_found(word, top, entries) for word in span.split() if looks_like_path(word))
    if name.group(1) in NOT_NAMES:
        return True
    identifier, arguments = name.group(1), name.group(2) or ""
    if identifier.endswith("_") or not (
        "_" in identifier or "::" in identifier or arguments.startswith("(") or identifier.isupper() or
        re.search(r"[A-Z]", identifier[1:])
    ):
        return True  # a plain word or a prefix
    return all(part in words for part in identifier.split("::"))


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    stale = stale_spans(root)
    for doc, number, span in stale:
        print(f"{doc}:{number}: {span}")
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
