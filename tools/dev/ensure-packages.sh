# SPDX-License-Identifier: Zlib
# Sourced by demo.sh and test.sh: ensure_packages NAME PACKAGE... installs the
# Debian packages that are missing (as root), or prints the apt-get line to
# run and fails.
ensure_packages() {
  local who=$1; shift
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
  else
    echo "$who: missing packages. Run: sudo apt-get install -y ${missing[*]}" >&2
    return 1
  fi
}
