# The piano keys on screen, shared by the tests that read them from
# screenshots. Set px and py (the main panel's top-left on a 1024x768 screen)
# before sourcing this file.

black_keys=" 2 4 6 9 11 14 16 18 21 23 26 28 30 33 35 "
# The screen x of a key's middle and the row to read it on: white keys low
# down, where no black key lies over them; black keys halfway down.
key_point() {
    local tag=$1 whites=0 t
    for ((t = 1; t < tag; t++)); do
        [[ $black_keys == *" $t "* ]] || whites=$((whites + 1))
    done
    if [[ $black_keys == *" $tag "* ]]; then
        echo "$((px + 16 + 32 * whites)) $((py + 240))"
    else
        echo "$((px + 32 + 32 * whites)) $((py + 300))"
    fi
}

# row_colours FILE Y: "x r g b" for every pixel of one screen row.
row_colours() {
    timeout 20 convert "$1" -crop "1024x1+0+$2" +repage -depth 8 txt:- |
        sed -n 's/^\([0-9]*\),0: *(\([0-9.]*\),\([0-9.]*\),\([0-9.]*\).*/\1 \2 \3 \4/p'
}

# "tag x row" for every key, worked out once.
key_table=$(for ((tag = 1; tag <= 36; tag++)); do
    read -r x y <<<"$(key_point "$tag")"
    echo "$tag $x $y"
done)
