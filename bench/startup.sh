#!/usr/bin/env bash
# Start-up time to the first painted main window and peak resident memory of ohmbridge,
# against a minimal Qt Widgets program showing an empty window of the same size.
#   bench/startup.sh [BUILD_DIR] [RUNS] [SPLASH]
#     (default build-release, 20 runs, SPLASH "on"; needs xvfb-run)
# With SPLASH "off" the returning user has switched the splash screen off; "on" shows it, as
# by default. Either way the time ends at the main window's first paint, which must not
# wait for the splash.
# Both programs quit on their first paint when OHM_QUIT_AFTER_FIRST_PAINT is set and print
# their peak resident set size; the time is measured from launch to exit, so it includes
# what the dynamic loader and Qt cost before main().
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-release}
RUNS=${2:-20}
SPLASH=${3:-on}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$BUILD" "$RUNS" "$SPLASH"
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

measure() {  # name, program: prints the median time in ms and the median peak RSS in KiB
  local name=$1 prog=$2 times=() rss=() t0 t1 line
  export HOME=$WORK/home-$name XDG_CONFIG_HOME=$WORK/home-$name/.config
  export XDG_RUNTIME_DIR=$WORK/run-$name XDG_DATA_HOME=$WORK/home-$name/.local/share
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  if [ "$SPLASH" = off ]; then
    mkdir -p "$XDG_CONFIG_HOME/Torvek/Ohmbridge"
    printf '[Global Options]\r\nShowSplashScreenWhenApplicationStarts=0\r\n' >"$XDG_CONFIG_HOME/Torvek/Ohmbridge/Ohmbridge.ini"
  fi
  OHM_QUIT_AFTER_FIRST_PAINT=1 "$prog" >/dev/null 2>&1 || true   # first start: creates the options
  for _ in $(seq "$RUNS"); do
    t0=$(date +%s%N)
    line=$(OHM_QUIT_AFTER_FIRST_PAINT=1 "$prog" 2>&1 >/dev/null | grep -m1 '^first-paint' || true)
    t1=$(date +%s%N)
    times+=($(( (t1 - t0) / 1000 )))
    rss+=("$(echo "$line" | awk '{print $3}')")
  done
  local tmed rmed
  tmed=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  rmed=$(printf '%s\n' "${rss[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  printf '%-16s (splash %s) median start-up %8.1f ms   peak RSS %7s KiB\n' "$name" "$SPLASH" "$(awk -v t="$tmed" 'BEGIN {print t / 1000}')" "$rmed"
  echo "$tmed $rmed" >"$WORK/$name.result"
}

measure minimal_window "$BUILD/bench/minimal_window"
measure ohmbridge "$BUILD/ohmbridge"
read -r mt mr <"$WORK/minimal_window.result"
read -r ot orss <"$WORK/ohmbridge.result"
awk -v ot="$ot" -v mt="$mt" -v orss="$orss" -v mr="$mr" \
  'BEGIN {printf "ratio ohmbridge / minimal: time %.2f, memory %.2f (goal: at most 1.5 each)\n", ot / mt, orss / mr}'
