#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders the Close button's check mark from its SVG at 16 pixels and at twice that, for
# screens of double density, with rsvg-convert. The PNGs are committed, so building needs
# no SVG renderer; run this after changing the SVG, and commit what it writes.
set -euo pipefail
cd "$(dirname "$0")"
# shellcheck source=tools/deps.sh
. ../../tools/deps.sh
ardelume_install "${ARDELUME_ICON_PACKAGES[@]}"
for size in 16 32; do
    rsvg-convert --width "$size" --height "$size" check.svg --output "check-$size.png"
done
