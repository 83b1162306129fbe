#!/usr/bin/env bash
# render-svg.sh SVG_FILE OUT.png
#
# Renders an SVG page that ferund writes (a plot file or a curve file named
# *.svg) to a PNG of 1056 x 816 pixels with headless Chromium, as a browser
# shows it. Set CHROMIUM to use another browser binary than the chromium on
# PATH.
set -u -o pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 SVG_FILE OUT.png" >&2
  exit 2
fi
svg=$(realpath "$1") || exit 2
out=$2
chromium=${CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
if [ -z "$chromium" ]; then
  echo "$0: chromium not found; install it (Debian: apt-get install chromium) or set CHROMIUM" >&2
  exit 2
fi
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --user-data-dir="$profile" --window-size=1056,816)
# Chromium refuses to start as root without its sandbox switched off.
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
shot=$profile/page.png
"$chromium" "${flags[@]}" --screenshot="$shot" "file://$svg" >/dev/null 2>&1
if [ ! -s "$shot" ]; then
  echo "$0: chromium rendered nothing for $1" >&2
  exit 1
fi
cp "$shot" "$out"
echo "$out"
