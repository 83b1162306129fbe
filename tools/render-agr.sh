#!/usr/bin/env bash
# render-agr.sh AGR_FILE OUT_BASENAME [DPI]
#
# Renders a Grace project file, such as the ferund.agr that ferund writes, to
# OUT_BASENAME.png and OUT_BASENAME.eps with gracebat.  No X display is
# needed.  The PNG has DPI dots per inch (144 unless given: 1584 x 1224
# pixels for the program's 11 x 8.5 inch page); the EPS is vector output.
# Debian's Grace has no PDF device; run epstopdf on the EPS for a PDF.
#
# Set GRACEBAT to use another gracebat than the one on PATH.  Grace's
# messages are shown; apart from the two harmless ones ("Failed mapping a
# font" for fonts missing from the installed set, "Output is truncated" for
# labels off the page) they mean that Grace could not read part of the file,
# and the script then exits with status 1 after rendering.
set -u -o pipefail

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: $0 AGR_FILE OUT_BASENAME [DPI]" >&2
    exit 2
fi
agr=$1 out=$2 dpi=${3:-144}
gracebat=${GRACEBAT:-gracebat}

if ! command -v -- "$gracebat" >/dev/null 2>&1; then
    echo "$0: $gracebat not found; install Grace (Debian: apt-get install grace)" >&2
    exit 2
fi
if [ ! -r "$agr" ]; then
    echo "$0: cannot read $agr" >&2
    exit 2
fi
case $dpi in
    '' | *[!0-9]*) echo "$0: DPI must be a whole number, not '$dpi'" >&2; exit 2 ;;
esac

export LC_ALL=C
unset DISPLAY
messages=$(mktemp "${TMPDIR:-/tmp}/render-agr.XXXXXX") || exit 2
trap 'rm -f -- "$messages"' EXIT

status=0
render() {  # render DEVICE FILE [-pexec SETTING]...
    local device=$1 file=$2
    shift 2
    rm -f -- "$file"
    if ! "$gracebat" -noask -hdevice "$device" "$@" -printfile "$file" "$agr" \
            </dev/null >"$messages" 2>&1; then
        echo "$0: gracebat failed on $agr" >&2
        status=1
    fi
    if grep -v -x -e 'Failed mapping a font' \
            -e 'Output is truncated - tune device dimensions' -e '' "$messages" >&2; then
        echo "$0: Grace reported the errors above for $agr" >&2
        status=1
    fi
    if [ ! -s "$file" ]; then
        echo "$0: no $device output in $file" >&2
        status=1
    else
        echo "$file"
    fi
}

mkdir -p -- "$(dirname -- "$out")" || exit 2
render PNG "$out.png" -pexec "DEVICE \"PNG\" DPI $dpi" \
    -pexec 'DEVICE "PNG" FONT ANTIALIASING on'
render EPS "$out.eps"
exit $status
