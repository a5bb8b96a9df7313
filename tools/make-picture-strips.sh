#!/usr/bin/env bash
# Draws the kesptools picture strips and small bitmaps into scanplugin/resources/ with ImageMagick.
# Each strip holds four faces of equal width side by side: normal, brighter (hover), darker (pressed)
# and grey (disabled), on the strip's transparent colour. Run it again after changing a picture; the
# PNG files are kept in the repository.
set -euo pipefail
cd "$(dirname "$0")/../scanplugin/resources"
font=DejaVu-Sans-Bold
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One face drawn on a transparent canvas: kind, width, height, colour, label.
face() {
  local kind=$1 w=$2 h=$3 colour=$4 label=$5 out=$6
  local r=$(( (w < h ? w : h) / 2 - 2 ))
  local cx=$(( w / 2 )) cy=$(( h / 2 ))
  # The longest line of the label, for a font size that keeps it inside the face.
  local len=1 line
  while IFS= read -r line; do (( ${#line} > len )) && len=${#line}; done < <(printf '%b\n' "$label")
  fit() { local a=$1 b=$(( $2 * 5 / (4 * len) )); local p=$(( a < b ? a : b )); echo $(( p > 5 ? p : 5 )); }
  case $kind in
    round)
      convert -size ${w}x${h} xc:none -fill "$colour" -stroke '#202020' -strokewidth 2 \
        -draw "circle $cx,$cy $cx,$(( cy - r ))" -fill '#ffffff80' -stroke none \
        -draw "ellipse $cx,$(( cy - r / 2 )) $(( r * 2 / 3 )),$(( r / 4 )) 0,360" \
        -fill white -stroke none -font $font -pointsize $(fit $(( r / 3 )) $(( 2 * r - 8 ))) -gravity center \
        -annotate +0+0 "$label" "$out" ;;
    pill)
      convert -size ${w}x${h} xc:none -fill "$colour" -stroke '#202020' -strokewidth 1 \
        -draw "roundrectangle 1,1 $(( w - 2 )),$(( h - 2 )) $(( h / 2 )),$(( h / 2 ))" \
        -fill white -stroke none -font $font -pointsize $(fit $(( h * 5 / 12 )) $(( w - h ))) -gravity center \
        -annotate +0+0 "$label" "$out" ;;
    camera)
      local bh=$(( h * 6 / 10 ))
      convert -size ${w}x${h} xc:none -fill "$colour" -stroke '#202020' -strokewidth 2 \
        -draw "roundrectangle $(( w / 5 )),$(( bh / 5 )) $(( w * 4 / 5 )),$bh 6,6" \
        -draw "rectangle $(( w * 2 / 5 )),$(( bh / 10 )) $(( w * 3 / 5 )),$(( bh / 5 ))" \
        -fill '#303040' -draw "circle $cx,$(( bh * 3 / 5 )) $cx,$(( bh * 3 / 5 - bh / 4 ))" \
        -fill '#101010' -stroke none -font $font -pointsize $(fit $(( h / 9 )) $(( w - 4 ))) -gravity south \
        -annotate +0+2 "$label" "$out" ;;
    widecamera)
      convert -size ${w}x${h} xc:none -fill "$colour" -stroke '#202020' -strokewidth 2 \
        -draw "roundrectangle 3,$(( h / 5 )) $(( h + 3 )),$(( h - 4 )) 5,5" \
        -fill '#303040' -draw "circle $(( h / 2 + 3 )),$(( h * 3 / 5 )) $(( h / 2 + 3 )),$(( h * 3 / 5 - h / 5 ))" \
        -fill '#101010' -stroke none -font $font -pointsize $(fit $(( h / 4 )) $(( w - h - 14 ))) -gravity west \
        -annotate +$(( h + 10 ))+0 "$label" "$out" ;;
    arrow)
      local pts
      case $label in
        right) pts="4,$(( h / 3 )) $(( w - h )),$(( h / 3 )) $(( w - h )),2 $(( w - 3 )),$cy $(( w - h )),$(( h - 3 )) $(( w - h )),$(( h * 2 / 3 )) 4,$(( h * 2 / 3 ))" ;;
        left) pts="$(( w - 4 )),$(( h / 3 )) $h,$(( h / 3 )) $h,2 3,$cy $h,$(( h - 3 )) $h,$(( h * 2 / 3 )) $(( w - 4 )),$(( h * 2 / 3 ))" ;;
        up) pts="$(( cx - h / 3 )),$(( h - 3 )) $(( cx - h / 3 )),$cy $(( cx - h / 2 - 4 )),$cy $cx,2 $(( cx + h / 2 + 4 )),$cy $(( cx + h / 3 )),$cy $(( cx + h / 3 )),$(( h - 3 ))" ;;
        down) pts="$(( cx - h / 3 )),2 $(( cx - h / 3 )),$cy $(( cx - h / 2 - 4 )),$cy $cx,$(( h - 3 )) $(( cx + h / 2 + 4 )),$cy $(( cx + h / 3 )),$cy $(( cx + h / 3 )),2" ;;
      esac
      convert -size ${w}x${h} xc:none -fill "$colour" -stroke '#202020' -strokewidth 1 -draw "polygon $pts" "$out" ;;
    small)
      convert -size ${w}x${h} xc:none -fill "$colour" -stroke '#202020' -strokewidth 1 \
        -draw "roundrectangle 1,1 $(( w - 2 )),$(( h - 2 )) 5,5" \
        -fill white -stroke none -font $font -pointsize $(( h * 6 / 10 )) -gravity center \
        -annotate +0+0 "$label" "$out" ;;
    magnifier)
      convert -size ${w}x${h} xc:none -fill "$colour" -stroke '#202020' -strokewidth 1 \
        -draw "circle $cx,$cy $cx,$(( cy - r ))" -fill none -stroke white -strokewidth 3 \
        -draw "circle $(( cx - 3 )),$(( cy - 3 )) $(( cx - 3 )),$(( cy - 3 - r / 2 ))" \
        -draw "line $(( cx + r / 4 )),$(( cy + r / 4 )) $(( cx + r * 2 / 3 )),$(( cy + r * 2 / 3 ))" "$out" ;;
  esac
}

# A strip: id, strip width, height, transparent colour, kind, colour, label.
strip() {
  local id=$1 sw=$2 h=$3 key=$4 kind=$5 colour=$6 label=$7
  local w=$(( sw / 4 ))
  face "$kind" $w $h "$colour" "$label" "$tmp/f.png"
  convert "$tmp/f.png" "$tmp/f0.png"
  convert "$tmp/f.png" -modulate 125,100,100 "$tmp/f1.png"
  convert "$tmp/f.png" -modulate 70,100,100 "$tmp/f2.png"
  convert "$tmp/f.png" -colorspace Gray -modulate 110,0,100 "$tmp/f3.png"
  # The faces get the key colour behind them and no alpha; a leftover column pads odd widths.
  convert "$tmp/f0.png" "$tmp/f1.png" "$tmp/f2.png" "$tmp/f3.png" +repage +append +repage \
    -background "$key" -alpha remove -gravity west -extent ${sw}x${h} -alpha off -depth 8 "PNG24:PIC/$id.png"
}

blue='#0000ff' red='#ff0000' black='#000000'
strip 11000 376 94 $blue round '#20a030' 'NEXT'
strip 11001 376 94 $blue round '#d02020' 'QUIT'
strip 11002 376 94 $red camera '#b0b0c0' 'CAMERA SETTINGS'
strip 11003 376 94 $blue round '#c03030' 'GO BACK'
strip 11004 388 27 $blue pill '#d03030' 'SET 1st POINT'
strip 11005 388 27 $red pill '#3040c0' 'SET 2nd POINT'
strip 11006 412 106 $red round '#20b040' 'START'
strip 11007 376 94 $red camera '#b0b0c0' 'TAKE THE SNAPSHOT'
strip 11008 388 48 $red pill '#20a040' 'MOVE AXIS'
strip 11009 376 95 $red round '#2050d0' 'SEE SCAN\nRESULT'
strip 11010 376 94 $blue round '#c020c0' 'DO ANOTHER\nSCAN'
strip 11011 376 96 $red round '#2050d0' 'SET START\nPOINT'
strip 11012 116 29 $red arrow '#3060c0' right
strip 11013 120 30 $red arrow '#3060c0' left
strip 11014 120 30 $red arrow '#3060c0' up
strip 11015 120 30 $red arrow '#3060c0' down
strip 11016 372 30 $red pill '#3060c0' 'GO TO PREVIOUS START POINT'
strip 11017 620 57 $red widecamera '#b0b0c0' 'CAMERA SETTINGS'
strip 11018 192 28 $red small '#4060a0' 'X'
strip 11019 192 28 $red small '#4060a0' 'Y'
strip 11020 192 28 $red small '#4060a0' 'O'
strip 11021 157 40 $red magnifier '#3070c0' ''
strip 11022 388 48 $black pill '#20a040' 'CLICK'
strip 11023 192 28 $red small '#4060a0' 'Z'

# Small bitmaps: the zoom buttons (16 x 16 on magenta) and the empty picture's placeholder.
zoom() {
  convert -size 16x16 xc:'#ff00ff' -fill '#e0e0ff' -stroke '#000040' -strokewidth 1 -draw "circle 6,6 6,1" \
    -stroke '#000040' -strokewidth 2 -draw "line 10,10 14,14" -strokewidth 1 -draw "$1" \
    -alpha off -type TrueColor "BMP3:BITMAP/$2.bmp"
}
zoom "line 4,6 8,6 line 6,4 6,8" 4023
zoom "line 4,6 8,6" 4022
zoom "line 3,6 9,6 line 6,3 6,9 point 3,5 point 3,7 point 9,5 point 9,7" 4024
convert -size 150x100 xc:white -fill '#3060c0' -stroke '#102040' -strokewidth 2 \
  -draw "roundrectangle 30,30 120,85 8,8" -draw "rectangle 60,20 90,30" \
  -fill '#c0d0f0' -draw "circle 75,57 75,40" -fill '#102040' -draw "circle 75,57 75,50" \
  -alpha off -type TrueColor "BMP3:BITMAP/4054.bmp"
