#!/usr/bin/env bash
# make_atlas --from beside gdalwarp (Debian's gdal-bin) on the same pictures, measured in one run:
# rounds alternate between the two, and each figure is the median of the rounds (wall time and
# peak resident memory, from GNU time).
#
#   bench/peers/picture_side_by_side.sh build/make_atlas/make_atlas [--rounds N] [--core C]
#
# The pictures are the Earth of Debian's xplanet-images upscaled by Pillow into a temp folder:
# a 21600x10800 JPEG (the size of NASA's Blue Marble), the same as PNG, and a 4096x2048 JPEG.
# gdalwarp reads each through a VRT that declares it equirectangular (EPSG:4326, -180..180 by
# 90..-90) and warps it into 2048x1024 pixels of the same projection with bilinear sampling (the
# JPEGs, which both decode at reduced scale) or with the mean of the pixels under each output
# pixel (-r average, the PNG, decoded whole): the same picture to the same number of output pixels
# as the atlas. "One core" pins both to
# core C (default 2) and gives gdalwarp one warping thread; "all cores" lets both use every core.
set -euo pipefail
makeAtlas=${1:?usage: picture_side_by_side.sh PATH/TO/make_atlas [--rounds N] [--core C]}
shift
rounds=3
core=2
while [ $# -gt 0 ]; do
    case $1 in
        --rounds) rounds=$2; shift 2 ;;
        --core) core=$2; shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
for tool in gdalwarp gdal_translate /usr/bin/time /usr/bin/python3; do
    command -v "$tool" >/dev/null || { echo "$tool not found: tools/install-deps.sh test" >&2; exit 1; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/polyorb_picture_peers.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
echo "making the pictures in $scratch" >&2
/usr/bin/python3 - "$scratch" <<'PY'
import sys
from PIL import Image
Image.MAX_IMAGE_PIXELS = None
folder = sys.argv[1]
earth = Image.open("/usr/share/xplanet/images/earth.jpg").convert("RGB")
large = earth.resize((21600, 10800), Image.BICUBIC)
large.save(f"{folder}/earth21600.jpg", quality=90)
large.save(f"{folder}/earth21600.png", compress_level=1)
earth.resize((4096, 2048), Image.BICUBIC).save(f"{folder}/earth4096.jpg", quality=90)
PY
for picture in earth21600.jpg earth21600.png earth4096.jpg; do
    gdal_translate -q -of VRT -a_srs EPSG:4326 -a_ullr -180 90 180 -90 \
        "$scratch/$picture" "$scratch/$picture.vrt"
done

# Runs a command, appends "seconds kilobytes" to the file named by $1.
measure() {
    local into=$1
    shift
    /usr/bin/time -f '%e %M' -o "$scratch/time.txt" "$@" >/dev/null 2>"$scratch/err.txt" || {
        cat "$scratch/err.txt" >&2
        exit 1
    }
    cat "$scratch/time.txt" >>"$into"
}
# The command lines: make_atlas PICTURE SIZE, and gdalwarp PICTURE THREADS [METHOD].
polyorb() { echo "$makeAtlas --from $scratch/$1 --size $2 $scratch/atlas.bmp"; }
gdal() {
    echo "gdalwarp -q -overwrite -t_srs EPSG:4326 -te -180 -90 180 90 -ts 2048 1024" \
        "-r ${3:-bilinear} -wo NUM_THREADS=$2 $scratch/$1.vrt $scratch/warped.tif"
}
pin="taskset -c $core"
# pair POLYORB_FILE GDAL_FILE COMMAND...: COMMAND and the gdalwarp command in pairSecond, make_atlas
# first in odd rounds and gdalwarp first in even ones, so that neither always follows the heavy
# 8192x4096 runs of the round before.
pair() {
    if [ $((round % 2)) -eq 1 ]; then
        measure "$scratch/$1" "${@:3}"
        measure "$scratch/$2" "${pairSecond[@]}"
    else
        measure "$scratch/$2" "${pairSecond[@]}"
        measure "$scratch/$1" "${@:3}"
    fi
}
for round in $(seq "$rounds"); do
    # Word splitting on purpose: no path here holds a space (mktemp's folder and ours).
    # shellcheck disable=SC2046,SC2086,SC2206,SC2207
    {
        pairSecond=($pin $(gdal earth21600.jpg 1))
        pair polyorb_one gdal_one $pin $(polyorb earth21600.jpg 2048x1024)
        pairSecond=($pin $(gdal earth21600.png 1 average))
        pair polyorb_png_one gdal_png_one $pin $(polyorb earth21600.png 2048x1024)
        pairSecond=($(gdal earth21600.jpg ALL_CPUS))
        pair polyorb_all gdal_all $(polyorb earth21600.jpg 2048x1024)
        pairSecond=($(gdal earth4096.jpg ALL_CPUS))
        pair polyorb_4096 gdal_4096 $(polyorb earth4096.jpg 2048x1024)
        measure "$scratch/polyorb_jpeg_8192" $(polyorb earth21600.jpg 8192x4096)
        measure "$scratch/polyorb_png_8192" $(polyorb earth21600.png 8192x4096)
    }
    echo "round $round of $rounds done" >&2
done

median() { # column 1 (seconds) or 2 (kilobytes) of a file
    sort -n -k"$2" "$1" | awk -v column="$2" '{ values[NR] = $column } END { print values[int((NR + 1) / 2)] }'
}
seconds() { median "$scratch/$1" 1; }
megabytes() { echo "$(( $(median "$scratch/$1" 2) / 1024 ))"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "Medians of $rounds alternating rounds; ratios below 1 mean make_atlas is faster."
echo "21600x10800 JPEG into 2048x1024, one core: make_atlas $(seconds polyorb_one) s," \
    "gdalwarp $(seconds gdal_one) s: $(ratio "$(seconds polyorb_one)" "$(seconds gdal_one)")x"
echo "21600x10800 PNG into 2048x1024, one core (gdalwarp -r average): make_atlas" \
    "$(seconds polyorb_png_one) s, gdalwarp $(seconds gdal_png_one) s:" \
    "$(ratio "$(seconds polyorb_png_one)" "$(seconds gdal_png_one)")x"
echo "21600x10800 JPEG into 2048x1024, all cores: make_atlas $(seconds polyorb_all) s," \
    "gdalwarp $(seconds gdal_all) s: $(ratio "$(seconds polyorb_all)" "$(seconds gdal_all)")x"
echo "4096x2048 JPEG into 2048x1024, all cores: make_atlas $(seconds polyorb_4096) s," \
    "gdalwarp $(seconds gdal_4096) s: $(ratio "$(seconds polyorb_4096)" "$(seconds gdal_4096)")x"
echo "peak memory, 21600x10800 into 2048x1024: make_atlas $(megabytes polyorb_all) MiB," \
    "gdalwarp $(megabytes gdal_all) MiB"
echo "peak memory, 21600x10800 JPEG into 8192x4096: make_atlas $(megabytes polyorb_jpeg_8192) MiB" \
    "($(seconds polyorb_jpeg_8192) s)"
echo "peak memory, 21600x10800 PNG into 8192x4096: make_atlas $(megabytes polyorb_png_8192) MiB" \
    "($(seconds polyorb_png_8192) s)"
