#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# run.sh BIN_DIR DATA_DIR: runs the program in the current directory.
set -euo pipefail
"$1/sprite_pcx" "$2/demo.spr" robot.pcx
test -s robot.pcx
