# Shared by bench/whole-process and bench/vs-imagemagick (sourced, not run): whole processes
# timed in alternating pairs, and ImageMagick's nine-point fill of the same image.

# The seeds of the figures: every channel is zero at some point, so tesvel-render checks the
# rows for black; none appears.
checked=(ff0000 ffff00 00ff00 ff00ff 808080 00ffff 0000ff 101010 ffffff)

# Wall milliseconds of one run of the command, its output thrown away.
millis() {
    local start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1
    awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f\n", (b - a) * 1000 }'
}

# The minimum and the median of the numbers on standard input.
summary() { sort -g | awk '{ v[NR] = $1 } END { print v[1], (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# runs, then two commands as strings, run in turns: sets first_min, first_med, second_min and
# second_med, in milliseconds.
pair() {
    local runs=$1 first=() second=()
    for _ in $(seq "$runs"); do
        first+=("$(eval "millis $2")")
        second+=("$(eval "millis $3")")
    done
    read -r first_min first_med < <(printf '%s\n' "${first[@]}" | summary)
    read -r second_min second_med < <(printf '%s\n' "${second[@]}" | summary)
}

# ImageMagick 7 is `magick`, 6 is `convert`; another program of either name does not count.
find_imagemagick() {
    for candidate in magick /usr/bin/convert convert; do
        if "$candidate" -version 2>/dev/null | grep -q '^Version: ImageMagick'; then
            echo "$candidate"
            return
        fi
    done
}

# WxH, then nine colours: ImageMagick's -sparse-color points for them at tesvel-render's nine
# points, in its reading order.
sparse_points() {
    local size=$1 width height xs ys points="" row column
    shift
    local colours=("$@")
    width=${size%x*}
    height=${size#*x}
    xs=(0 $(((width - 1) / 2)) $((width - 1)))
    ys=(0 $(((height - 1) / 2)) $((height - 1)))
    for row in 0 1 2; do
        for column in 0 1 2; do
            points+="${xs[$column]},${ys[$row]} #${colours[$((row * 3 + column))]} "
        done
    done
    echo "$points"
}
