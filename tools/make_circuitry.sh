#!/bin/sh
# Renders the circuit picture of the main window from its drawing (needs rsvg-convert, Debian
# package librsvg2-bin). The PNG is kept in the repository, so building never needs this tool.
set -e
cd "$(dirname "$0")/.."
rsvg-convert -w 466 -h 306 data/src/Circuitry.svg -o data/Graphics/Circuitry.png
