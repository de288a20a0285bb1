#!/bin/sh
# Runs a command against a private Secret Service: a fresh D-Bus session bus and a
# gnome-keyring-daemon whose login keyring is created and unlocked with a throw-away password,
# all under a temporary folder that is removed afterwards. The user's own keyring is never
# touched. CTest uses this as the launcher of tests that need a system keyring:
#   with-keyring.sh <test binary> [arguments...]
# Needs the Debian packages dbus (dbus-run-session) and gnome-keyring.
set -eu

for tool in dbus-run-session gnome-keyring-daemon; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "with-keyring.sh: $tool is missing (install the packages dbus and gnome-keyring)" >&2
        exit 1
    fi
done

root=$(mktemp -d "${TMPDIR:-/tmp}/qv-keyring.XXXXXX")
trap 'rm -rf "$root"' EXIT INT TERM
mkdir -m 700 "$root/data" "$root/runtime"

XDG_DATA_HOME="$root/data" XDG_RUNTIME_DIR="$root/runtime" QV_TEST_KEYRING=1 \
    dbus-run-session -- sh -c '
        # The password only guards this run'"'"'s keyring, which is deleted afterwards.
        printf "%s" "qv-throwaway-$$" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
        exec "$@"' with-keyring "$@"
