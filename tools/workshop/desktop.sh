#!/usr/bin/env bash
# Runs a command in a private desktop of its own: an X server, a window manager, a compositor,
# a tray, a session bus and a sound server with a speaker and a microphone. Everything it starts
# ends with it.
set -euo pipefail

[ $# -gt 0 ] || { echo "usage: desktop.sh CMD…" >&2; exit 2; }

root="$(mktemp -d "${TMPDIR:-/tmp}/lumiaro-desktop-XXXXXX")"
chmod 700 "$root"
started=()

finish() {
    local pid
    for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$root"
}
trap finish EXIT
trap 'exit 130' INT TERM

start() { "$@" </dev/null >>"$root/desktop.log" 2>&1 & started+=($!); }

# The X server picks a free display and tells us which.
exec 3>"$root/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -ac +extension GLX +render -noreset \
    </dev/null >>"$root/desktop.log" 2>&1 &
started+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$root/display" ] && break; sleep 0.05; done
[ -s "$root/display" ] || { cat "$root/desktop.log" >&2; echo "desktop: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$root/display")"

export XDG_RUNTIME_DIR="$root/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

eval "$(dbus-launch --sh-syntax)"
started+=("$DBUS_SESSION_BUS_PID")

start openbox
# Tests that play a busy desktop hold the window manager back for a moment.
export LUMIARO_WINDOW_MANAGER_PID="$!"
# A window mapped before the window manager runs may never be exposed: wait until it is there.
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done
start xcompmgr -n

# Qt lists no monitor sources, so the microphone is a remapped source over a null sink's monitor.
cat >"$root/pulse.pa" <<PULSE
load-module module-native-protocol-unix socket=$XDG_RUNTIME_DIR/pulse/native auth-anonymous=1
load-module module-null-sink sink_name=speakers sink_properties=device.description=Speakers
load-module module-null-sink sink_name=microphone_feed sink_properties=device.description=Microphone_Feed
load-module module-remap-source master=microphone_feed.monitor source_name=microphone source_properties=device.description=Microphone
set-default-sink speakers
set-default-source microphone
PULSE
mkdir -p "$XDG_RUNTIME_DIR/pulse"
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
start pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n -F "$root/pulse.pa" \
    --log-target=stderr
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/pulse/native" ] && break; sleep 0.05; done

command -v trayer >/dev/null && start trayer --edge top --align right --widthtype request

# The session's notification service; every bubble it shows is written, one line each, to the
# file that LUMIARO_NOTIFY_LOG names, for tests and screenshots to read.
if command -v dunst >/dev/null; then
    export LUMIARO_NOTIFY_LOG="$root/notifications.log"
    : >"$LUMIARO_NOTIFY_LOG"
    cat >"$root/notify-log.sh" <<'HOOK'
#!/bin/sh
# appname summary body icon urgency
printf '%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$5" >>"$LUMIARO_NOTIFY_LOG"
HOOK
    chmod +x "$root/notify-log.sh"
    cat >"$root/dunstrc" <<DUNST
[global]
    font = Noto Sans CJK SC 10
    markup = full
[log]
    summary = "*"
    script = $root/notify-log.sh
DUNST
    start dunst -config "$root/dunstrc"
    for _ in $(seq 100); do
        dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null \
            | grep -q 'boolean true' && break
        sleep 0.05
    done
fi

status=0
"$@" || status=$?
exit "$status"
