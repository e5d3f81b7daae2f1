# Sourced by test.sh, tools/screenshots.sh and bench/run.sh: a Wine session of their own.
# wine_session_begin NAME: a scratch folder (WINE_SESSION_WORK) with a fresh win32 prefix, Xvfb
# on a free display and a persistent wineserver, all stopped and removed when the script exits.
wine_session_begin() {
    WINE_SESSION_WORK=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    trap wine_session_end EXIT
    wine_session_start "$WINE_SESSION_WORK"
}

wine_session_end() {
    set +e
    wine_session_stop
    rm -rf "$WINE_SESSION_WORK"
}

# wine_session_start WORK [LOCALE] and wine_session_stop: the session without the scratch folder.
# LOCALE (ru_RU.UTF-8 unless given) is the Unix locale every Wine program of the session runs
# under: Wine takes the ANSI code page and the user's UI language from it, and its wineserver
# keeps the one it started with, so a session has exactly one.
wine_session_start() {
    local work=$1 locale=${2:-ru_RU.UTF-8}
    _wine_xvfb_pid=""
    export WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all
    # A locale that is not generated is no error to Wine: it silently runs under "C", whose
    # code page and language are not the ones asked for.
    wine_locale_available "$locale" ||
        { echo "the locale $locale is not generated here; as root run: bash -c '. .ci/packages.sh; ensure_packages test'" >&2; return 1; }
    export LANG=$locale LC_ALL=$locale
    # The folder browser's desktop is $HOME under Wine: keep what lands there inside WORK.
    export HOME=$work/home
    mkdir -p "$HOME" "$WINEPREFIX"
    # Xvfb picks a free display itself and names it on descriptor 3 once it listens there: two
    # sessions starting at once never take the same display.
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$work/xvfb.display" >"$work/xvfb.log" 2>&1 &
    _wine_xvfb_pid=$!
    local _
    for _ in $(seq 100); do
        [ -s "$work/xvfb.display" ] && break
        kill -0 "$_wine_xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    local n
    n=$(tr -dc 0-9 <"$work/xvfb.display" 2>/dev/null)
    if [ -n "$n" ] && kill -0 "$_wine_xvfb_pid" 2>/dev/null; then
        export DISPLAY=":$n"
        echo "$_wine_xvfb_pid" >"$work/xvfb.pid"
    else
        kill "$_wine_xvfb_pid" 2>/dev/null; wait "$_wine_xvfb_pid" 2>/dev/null; _wine_xvfb_pid=""
    fi
    [ -n "$_wine_xvfb_pid" ] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; return 1; }
    # A persistent wineserver keeps every Wine start short. Its output goes to a file, so it
    # holds no pipe of whoever runs the script.
    wineserver -p >"$work/wineserver.log" 2>&1 </dev/null || { cat "$work/wineserver.log" >&2; return 1; }
    timeout 300 wineboot -i >"$work/wineboot.log" 2>&1 </dev/null || { cat "$work/wineboot.log" >&2; return 1; }
}

# wine_locale_available LOCALE: whether `locale -a` lists it (it writes "ru_RU.utf8" for
# "ru_RU.UTF-8").
wine_locale_available() {
    local wanted
    wanted=$(printf '%s' "$1" | sed 's/\.UTF-\?8$/.utf8/I')
    locale -a 2>/dev/null | sed 's/\.UTF-\?8$/.utf8/I' | grep -qxF "$wanted"
}

# wine_session_use_desktop: every later program in Wine's own desktop window. Without a window
# manager, hiding a window the X server manages waits two seconds for a withdrawal that never
# comes, after every dialog; the benchmarks must not count that. (The tests run without it.)
wine_session_use_desktop() {
    local work=$WINE_SESSION_WORK
    timeout 60 wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1 </dev/null &&
        timeout 60 wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f \
            >/dev/null 2>&1 </dev/null || { echo "cannot set Wine's desktop" >&2; return 1; }
    # It takes effect with the next wineserver.
    timeout 60 wineserver -k 2>/dev/null
    wineserver -p >>"$work/wineserver.log" 2>&1 </dev/null || { cat "$work/wineserver.log" >&2; return 1; }
}

wine_session_stop() {
    timeout 30 wineserver -k 2>/dev/null
    if [ -n "${_wine_xvfb_pid:-}" ]; then
        kill "$_wine_xvfb_pid" 2>/dev/null
        wait "$_wine_xvfb_pid" 2>/dev/null
    fi
    _wine_xvfb_pid=""
}
