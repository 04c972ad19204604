#!/usr/bin/env bash
# Draws the window's logo (at one and two times its size) and the program icons into app/window/resources/.
# The PNGs are committed; run this again only to change the artwork.
# Needs ImageMagick (/usr/bin/convert) and the DejaVu fonts.
set -euo pipefail
cd "$(dirname "$0")/.."
out=app/window/resources
red='#b31515'
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
# No time stamps in the files, so the same run gives the same bytes.
strip=(-strip -define png:exclude-chunks=date,time)

# The logo at the window's size and at twice it, for screens that double
# every pixel: drawn again at that size, not enlarged.
for scale in 1 2; do
    name=logo.png
    [ "$scale" -eq 1 ] || name=logo@${scale}x.png
    /usr/bin/convert -size "$((499 * scale))x$((111 * scale))" "xc:$red" -font "$font" \
        -pointsize "$((64 * scale))" -fill white -gravity center -annotate +0+0 'Tessaly' \
        "${strip[@]}" PNG32:"$out/$name"
done

for size in 256 48 32 16; do
    radius=$((size / 8))
    points=$((size * 3 / 4))
    /usr/bin/convert -size "${size}x${size}" xc:none -fill "$red" \
        -draw "roundrectangle 0,0,$((size - 1)),$((size - 1)),$radius,$radius" \
        -font "$font" -pointsize "$points" -fill white -gravity center -annotate +0+0 'T' \
        "${strip[@]}" PNG32:"$out/icon-$size.png"
done
