#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders the application icon's PNG sizes from its SVG with rsvg-convert. The PNGs are
# committed, so building and packaging need no SVG renderer; run this after changing
# the SVG, and commit what it writes.
set -euo pipefail
cd "$(dirname "$0")"
# shellcheck source=tools/deps.sh
. ../../tools/deps.sh
ardelume_install "${ARDELUME_ICON_PACKAGES[@]}"
id=io.github.ardelume.Ardelume
for size in 16 32 48 64 128 256; do
    mkdir -p "hicolor/${size}x${size}/apps"
    rsvg-convert --width "$size" --height "$size" "$id.svg" --output "hicolor/${size}x${size}/apps/$id.png"
done
