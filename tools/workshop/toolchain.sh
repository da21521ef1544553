# shellcheck shell=bash
# Provides the Debian 13 toolchain: the machine itself on Debian 13, and elsewhere a root in the
# user's cache folder that all checkouts share. Sourced by ./dev, which sets $checkout.

cache="${LUMIARO_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lumiaro-dev}"
toolchain="$cache/debian-13"
installed_list="$toolchain/var/lib/lumiaro-packages"

say() { printf '\033[1m==> %s\033[0m\n' "$*" >&2; }
die() { printf 'dev: %s\n' "$*" >&2; exit 1; }

wanted_packages() { sed 's/#.*//' "$checkout/tools/workshop/packages.txt" | xargs -n1 | sort -u; }

host_is_debian_13() { grep -qsx 'VERSION_CODENAME=trixie' /etc/os-release; }

install_on_host() {
    local missing=() sudo=() package
    command -v apt-get >/dev/null || die "install these with your package manager, then retry: $*"
    for package; do
        [ "$(dpkg-query -Wf '${db:Status-Status}' "$package" 2>/dev/null)" = installed ] ||
            missing+=("$package")
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    [ "$(id -u)" = 0 ] || sudo=(sudo)
    say "Installing ${missing[*]}"
    "${sudo[@]}" apt-get update || say "Some package lists are out of date; trying with them"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
        -o DPkg::Lock::Timeout=900 "${missing[@]}" ||
        die "apt-get failed; check the network and run this again"
}

# The root gets its name only when complete, so an interrupted run leaves nothing to trip over.
create_root() {
    command -v mmdebstrap >/dev/null || install_on_host mmdebstrap uidmap debian-archive-keyring
    say "Making a Debian 13 root in $toolchain (once; a few minutes and about 2.5 GB)"
    rm -rf "$toolchain.partial"
    mkdir -p "$toolchain.partial"
    mmdebstrap --variant=apt --include=fakeroot --format=tar trixie - |
        tar -x --exclude='./dev/*' -C "$toolchain.partial" ||
        die "mmdebstrap failed; check the network and the free space in $cache, then retry"
    mv "$toolchain.partial" "$toolchain"
}

install_in_root() {
    local as_root=() fake=()
    [ "$(id -u)" = 0 ] || { as_root=(--unshare-user --uid 0 --gid 0); fake=(fakeroot); }
    say "Installing $# packages into the toolchain"
    cp -L --remove-destination /etc/resolv.conf /etc/hosts "$toolchain/etc/"
    bwrap "${as_root[@]}" --bind "$toolchain" / --dev /dev --proc /proc --tmpfs /tmp --clearenv \
        --setenv PATH /usr/sbin:/usr/bin --setenv DEBIAN_FRONTEND noninteractive \
        --setenv http_proxy "${http_proxy:-}" --die-with-parent "${fake[@]}" sh -ec '
            apt="apt-get -y -o APT::Sandbox::User=root -o DPkg::Options::=--force-unsafe-io"
            dpkg --configure -a || true
            $apt update
            $apt install --fix-broken --no-install-recommends "$@"
            $apt clean' sh "$@" ||
        die "installing into the toolchain failed; retry, or delete $toolchain to start over"
    printf '%s\n' "$@" >>"$installed_list"
}

missing_in_root() { wanted_packages | comm -23 - <(sort -u "$installed_list" 2>/dev/null); }

ensure_root() {
    command -v bwrap >/dev/null || install_on_host bubblewrap
    [ -n "$(missing_in_root)" ] || return 0
    (
        flock -n 9 || { say "Waiting for another ./dev to finish the toolchain"; flock 9; }
        [ -d "$toolchain" ] || create_root
        mapfile -t missing < <(missing_in_root)
        [ ${#missing[@]} = 0 ] || install_in_root "${missing[@]}"
    ) 9>"$cache/toolchain.lock"
}

exec_in_root() {
    local args=(--die-with-parent --clearenv --dev /dev --proc /proc --tmpfs /dev/shm) name path
    for path in usr etc var; do args+=(--ro-bind "$toolchain/$path" "/$path"); done
    for path in bin sbin lib lib64; do args+=(--symlink "usr/$path" "/$path"); done
    for path in /sys /etc/passwd /etc/group /etc/hosts /etc/resolv.conf; do
        args+=(--ro-bind-try "$path" "$path")
    done
    args+=(--dev-bind-try /dev/dri /dev/dri --tmpfs /run --dir "$HOME")
    for path in /tmp "${TMPDIR:-}" "${XDG_RUNTIME_DIR:-}" "${XAUTHORITY:-}" /run/dbus "$cache" \
        "$(git -C "$checkout" rev-parse --path-format=absolute --git-common-dir 2>/dev/null)" \
        "$checkout"; do
        [ -z "$path" ] || args+=(--bind-try "$path" "$path")
    done
    for name in HOME USER TERM CI TMPDIR DISPLAY XAUTHORITY XDG_RUNTIME_DIR XMODIFIERS \
        DBUS_SESSION_BUS_ADDRESS PULSE_SERVER \
        $(compgen -e | grep -E '^(LUMIARO|GRSDK|GTEST|CCACHE)_'); do
        [ -z "${!name:-}" ] || args+=(--setenv "$name" "${!name}")
    done
    case "$PWD/" in "$checkout"/* | /tmp/*) path="$PWD" ;; *) path="$checkout" ;; esac
    exec bwrap "${args[@]}" --setenv PATH /usr/bin:/usr/sbin --setenv LANG C.UTF-8 \
        --chdir "$path" "$@"
}

# Replaces this process with the command, run in the toolchain.
exec_in_toolchain() {
    mkdir -p "$cache"
    export LUMIARO_IN_TOOLCHAIN=1 CCACHE_DIR="${CCACHE_DIR:-$cache/ccache}"
    if host_is_debian_13; then
        # shellcheck disable=SC2046
        install_on_host $(wanted_packages)
        PATH="/usr/bin:$PATH" exec "$@"
    fi
    ensure_root
    exec_in_root "$@"
}
