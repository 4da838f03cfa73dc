#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Pipes the random source's raw stream, reseeded from the clock as the program reseeds it, into
# the dieharder battery. Not part of CI: a full run takes tens of minutes.
#
#   bench/dieharder.sh [DRAWS_PER_RESEED] [DIEHARDER ARGS...]
#
# DRAWS_PER_RESEED defaults to 8; the battery defaults to all tests (-a). Examples:
#   bench/dieharder.sh                 all tests, reseed every 8 draws
#   bench/dieharder.sh 0 -d 0          birthdays test only, never reseeded
# The stream is unbounded; dieharder reads what each test needs, and the stream program prints
# the number of bytes it delivered when dieharder closes the pipe.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
reseed="${1:-8}"
shift || true
args=("$@")
if [ ${#args[@]} -eq 0 ]; then args=(-a); fi

if ! command -v dieharder >/dev/null 2>&1; then
  sudo_cmd=""
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
  $sudo_cmd apt-get update
  $sudo_cmd apt-get install -y dieharder
fi

# The stream program is a target of the main project, built with its release preset.
(cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release \
  --target sortilex-rawstream >/dev/null)
"$root/build/release/sortilex-rawstream" "$reseed" | dieharder -g 200 "${args[@]}"
