#!/usr/bin/env bash
# Builds the game for release and prints its speed figures: start-up to the first painted frame
# under a private X server, peak memory, processor time at rest, one move from release to
# repaint, and reading layouts files of growing size. Figures only; nothing is judged.
#
# Environment: HOPLET_BENCH_BUILD (build folder, default build-bench), HOPLET_BENCH_RUNS (start-up
# runs, default 20), HOPLET_BENCH_IDLE (seconds at rest, default 30), HOPLET_BENCH_MOVES (timed
# moves, default 1000).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${HOPLET_BENCH_BUILD:-$root/build-bench}
runs=${HOPLET_BENCH_RUNS:-20}
idle=${HOPLET_BENCH_IDLE:-30}
moves=${HOPLET_BENCH_MOVES:-1000}

"$root/scripts/deps.sh" test
echo "== building (Release) in $build =="
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHOPLET_TESTS=OFF \
    -DHOPLET_BENCH=ON >/dev/null
cmake --build "$build" --target hoplet firstpaint bench_move bench_loadmaps >/dev/null
game=$build/hoplet
firstpaint=$build/bench/firstpaint

T=$(mktemp -d "${TMPDIR:-/tmp}/hoplet-bench.XXXXXX")
export XDG_RUNTIME_DIR=$T/run HOME=$T/home XDG_CONFIG_HOME=$T/config
mkdir -m 0700 "$XDG_RUNTIME_DIR" "$HOME" "$XDG_CONFIG_HOME"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR QT_ENABLE_HIGHDPI_SCALING \
    QT_SCREEN_SCALE_FACTORS QT_FONT_DPI SESSION_MANAGER SDL_AUDIODRIVER PULSE_SERVER 2>/dev/null || true

PIDS=()       # our own children, ended at exit (the X server last)
GAME_PID=     # a game left running by firstpaint -k: not our child, so ended by its pid
Cleanup() {
    local i
    [ -z "$GAME_PID" ] || StopGame
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do kill "${PIDS[i]}" 2>/dev/null || true; done
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do wait "${PIDS[i]}" 2>/dev/null || true; done
    rm -rf "$T"
}
trap Cleanup EXIT
trap 'exit 143' TERM INT

Median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print "n/a" }'; }
Min() { sort -g | head -n 1; }
Max() { sort -g | tail -n 1; }
# Field KEY LINE: the value of key=value in a line of firstpaint's output.
Field() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<<"$2"; }
Ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
Status() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status"; }
Mib() { awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }
tick=$(getconf CLK_TCK)
TicksMs() { awk -v t="$1" -v hz="$tick" 'BEGIN { printf "%.0f", t * 1000 / hz }'; }

StartX() {
    local n=
    mkfifo "$T/displayfd"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$T/displayfd" \
        >"$T/xvfb.log" 2>&1 &
    PIDS+=($!)
    read -r -t 20 n <"$T/displayfd" || { echo "Xvfb did not start" >&2; exit 1; }
    export DISPLAY=:$n
}

# StartGame: the game left running after its first drawing; sets GAME_PID, WX, WY.
StartGame() {
    local line config=$T/config-kept-$RANDOM
    mkdir -m 0700 "$config"
    XDG_CONFIG_HOME=$config "$firstpaint" -k "$game" >"$T/kept.out" 2>>"$T/game.log"
    line=$(grep '^map_ms=' "$T/kept.out" | tail -n 1)
    GAME_PID=$(Field pid "$line")
    WX=$(Field x "$line")
    WY=$(Field y "$line")
}

StopGame() {
    local i
    kill "$GAME_PID" 2>/dev/null || true
    for ((i = 0; i < 100; i++)); do
        kill -0 "$GAME_PID" 2>/dev/null || break
        sleep 0.02
    done
    kill -KILL "$GAME_PID" 2>/dev/null || true
    GAME_PID=
}

# Real pointer drags through the X server, a few jumps of the first layout of the shipped file.
Step() { sleep 0.04; }
MoveTo() { xdotool mousemove $((WX + $1)) $((WY + $2)); Step; }
CellX() { echo $((($1 % 7) * 50 + 74 + 3 + 16)); }
CellY() { echo $((($1 / 7) * 50 + 44 + 40 + 16)); }
DragCell() {
    local x1 y1 x2 y2 k
    x1=$(CellX "$1") y1=$(CellY "$1") x2=$(CellX "$2") y2=$(CellY "$2")
    MoveTo "$x1" "$y1"
    xdotool mousedown 1; Step
    for k in 1 2 3 4; do MoveTo $((x1 + (x2 - x1) * k / 4)) $((y1 + (y2 - y1) * k / 4)); done
    xdotool mouseup 1; Step
}
# Jumps: "FROM TO" cell pairs, found by playing the first legal jump of the first layout, up to
# six times, so that every drag is a real move whatever that layout is.
Jumps() {
    tr -d '\r' <"$build/Hoplet.dat" | awk '
        { sub(/^ +/, ""); sub(/ +$/, "") } $0 == "" { next }
        grid < 0 && toupper(substr($0, 1, 4)) == "MAP:" { grid = 0; next }
        grid >= 0 && grid < 7 { row[grid++] = $0; if (grid == 7) exit }
        BEGIN { grid = -1 }
        function playable(r, c) { return r >= 0 && r < 7 && c >= 0 && c < 7 && \
                                         ((c >= 2 && c <= 4) || (r >= 2 && r <= 4)) }
        END {
            if (grid < 7) exit
            for (r = 0; r < 7; r++) for (c = 0; c < 7; c++)
                m[r, c] = playable(r, c) && substr(row[r], c + 1, 1) == "1"
            split("1 0 -1 0 0 1 0 -1", d, " ")
            for (n = 0; n < 6; n++) {
                found = 0
                for (r = 0; r < 7 && !found; r++) for (c = 0; c < 7 && !found; c++)
                    for (k = 1; k <= 8 && !found; k += 2) {
                        r2 = r + 2 * d[k]; c2 = c + 2 * d[k + 1]
                        if (m[r, c] && m[r + d[k], c + d[k + 1]] && playable(r2, c2) && !m[r2, c2]) {
                            m[r, c] = 0; m[r + d[k], c + d[k + 1]] = 0; m[r2, c2] = 1
                            print r * 7 + c, r2 * 7 + c2; found = 1
                        }
                    }
                if (!found) exit
            }
        }'
}
PlayJumps() {
    local from to count=0
    while read -r from to; do
        DragCell "$from" "$to"
        count=$((count + 1))
    done < <(Jumps)
    JUMPS=$count
}

cpu=$(grep -m 1 '^model name' /proc/cpuinfo | sed 's/^[^:]*: *//')
qt=$(pkg-config --modversion Qt6Core 2>/dev/null || qtpaths6 --qt-version 2>/dev/null || echo "?")
echo "== machine: $cpu, $(nproc) cores, Linux $(uname -r), Qt $qt =="

StartX

echo "== start-up: exec to map and to first drawing (1 warm-up run, then $runs) =="
: >"$T/firstpaint.out"
for ((i = 0; i <= runs; i++)); do
    config=$T/config-$i
    mkdir -m 0700 "$config"
    line=$(XDG_CONFIG_HOME=$config "$firstpaint" "$game" 2>>"$T/game.log" | grep '^map_ms=') || {
        echo "run $i failed: $(tail -n 3 "$T/game.log")" >&2
        continue
    }
    [ "$i" -eq 0 ] || echo "$line" >>"$T/firstpaint.out"
done
col() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" "$T/firstpaint.out"; }
map_med=$(col map_ms | Median) map_min=$(col map_ms | Min) map_max=$(col map_ms | Max)
paint_med=$(col paint_ms | Median) paint_min=$(col paint_ms | Min) paint_max=$(col paint_ms | Max)
counted=$(wc -l <"$T/firstpaint.out")
echo "exec -> map:         median $map_med ms (min $map_min, max $map_max) over $counted runs"
echo "exec -> first paint: median $paint_med ms (min $paint_min, max $paint_max)"

echo "== at rest and after real drags (no sound server) =="
StartGame
t0=$(Ticks "$GAME_PID")
sleep "$idle"
t1=$(Ticks "$GAME_PID")
idle_ticks=$((t1 - t0))
hwm_start=$(Status "$GAME_PID" VmHWM)
rss_start=$(Status "$GAME_PID" VmRSS)
PlayJumps
sleep 1
hwm_moves=$(Status "$GAME_PID" VmHWM)
echo "CPU in ${idle} s at rest:  $idle_ticks ticks ($(TicksMs "$idle_ticks") ms)"
echo "peak RSS after start-up: $(Mib "$hwm_start") MiB (RSS now $(Mib "$rss_start") MiB)"
echo "peak RSS after $JUMPS moves: $(Mib "$hwm_moves") MiB"
StopGame

echo "== after real drags with a sound server: the drop cue opens the audio device =="
# The first seconds after the last move include the device being let go again; the rest after
# them is timed on its own.
linger=10
after_ticks=n/a sound_ticks=n/a sound_hwm=n/a
if command -v pulseaudio >/dev/null; then
    pulseaudio --exit-idle-time=-1 --system=false --disallow-exit -n \
        -L module-native-protocol-unix -L "module-null-sink sink_name=nul norewinds=1" \
        -L module-always-sink >"$T/pulse.log" 2>&1 &
    PIDS+=($!)
    for ((i = 0; i < 100; i++)); do
        [ -S "$XDG_RUNTIME_DIR/pulse/native" ] && break
        sleep 0.05
    done
    pactl set-default-sink nul >/dev/null 2>&1 || true
    StartGame
    PlayJumps
    t0=$(Ticks "$GAME_PID")
    sleep "$linger"
    t1=$(Ticks "$GAME_PID")
    sleep "$idle"
    t2=$(Ticks "$GAME_PID")
    after_ticks=$((t1 - t0)) sound_ticks=$((t2 - t1))
    sound_hwm=$(Mib "$(Status "$GAME_PID" VmHWM)")
    echo "CPU in the ${linger} s after the last of $JUMPS moves: $after_ticks ticks ($(TicksMs "$after_ticks") ms)"
    echo "CPU in the ${idle} s at rest after those: $sound_ticks ticks ($(TicksMs "$sound_ticks") ms)"
    echo "peak RSS: $sound_hwm MiB"
    StopGame
else
    echo "pulseaudio is missing: skipped"
fi

# Headless runs; the offscreen platform's notes about masks and raising go to a log.
Headless() {
    QT_QPA_PLATFORM=offscreen "$@" 2>>"$T/headless.log" || {
        echo "$(basename "$1") failed:" >&2
        tail -n 20 "$T/headless.log" >&2
        exit 1
    }
}
echo "== one move, headless ($moves moves) =="
move_out=$(Headless "$build/bench/bench_move" "$moves")
echo "$move_out"

echo "== reading layouts files of 1000, 10000 and 100000 layouts, headless =="
maps_out=$(Headless "$build/bench/bench_loadmaps")

TicksText() { if [ "$1" = n/a ]; then echo n/a; else echo "$1 ticks ($(TicksMs "$1") ms)"; fi; }
move_line() { grep "^$1" <<<"$move_out" | awk '{ print $5 " us (p95 " $8 " us)" }'; }
echo
echo "== summary: $cpu, $(nproc) cores, Linux $(uname -r), Qt $qt =="
printf '%-50s %s\n' \
    "exec -> window mapped, median of $counted" "$map_med ms ($map_min-$map_max)" \
    "exec -> first painted frame, median of $counted" "$paint_med ms ($paint_min-$paint_max)" \
    "peak RSS after start-up" "$(Mib "$hwm_start") MiB" \
    "peak RSS after $JUMPS real drags" "$(Mib "$hwm_moves") MiB" \
    "CPU in ${idle} s at rest after start-up" "$(TicksText "$idle_ticks")" \
    "with sound: CPU in the ${linger} s after the last move" "$(TicksText "$after_ticks")" \
    "with sound: CPU in the ${idle} s at rest after those" "$(TicksText "$sound_ticks")" \
    "with sound: peak RSS after $JUMPS real drags" "$sound_hwm MiB" \
    "move: release -> repainted, median" "$(move_line 'release -> repainted')" \
    "pick-up: press -> repainted, median" "$(move_line 'press -> repainted')"
echo "$maps_out"
