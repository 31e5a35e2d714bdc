#!/usr/bin/env bash
echo "morvit: the viewer is not built yet."
exit 0
