#!/usr/bin/env bash
# Trust in the stand-in service's throwaway CA for one run of scripts/run.sh,
# for the two readers the program's own setting (KESTROVATV_EXTRA_CA_FILE)
# does not reach:
#   system-add <ca.pem> <owner pid>   the system's bundle, which the media
#                                     backend (GStreamer, GIO) reads; root
#   system-remove <owner pid>
#   web-add <ca.pem> <owner pid>      the NSS database in $HOME/.pki/nssdb,
#                                     which the web view (Chromium) reads
#   web-remove <owner pid>
# Each entry is named after the process that owns it and taken out by the
# matching remove; entries whose owner no longer runs (a run that was killed)
# are taken out by the next add, and so are copies of the bundle that a
# change killed outright left beside it. The bundle entry is a block between the same
# marks the tests' SystemTrust writes, changed under the same lock (the
# bundle's folder) and replaced whole (a new file renamed over it), so runs
# and tests that do this at the same time keep each other's blocks.
set -euo pipefail

bundle=/etc/ssl/certs/ca-certificates.crt
folder=/etc/ssl/certs
mark="# kestrovatv-test-ca"
nick_prefix="kestrovatv-run-ca-"

runs() { [ -n "$1" ] && [ "$1" -gt 0 ] && [ -d "/proc/$1" ]; }

# The bundle on stdin without the blocks of $1 and of owners that have ended.
without_blocks() {
  local text owners script="" pid
  text=$(cat; printf x)
  text=${text%x}
  owners=$(printf '%s' "$text" | sed -n "s/^$mark \([0-9][0-9]*\) begin\$/\1/p" | sort -u)
  for pid in $owners; do
    if [ "$pid" = "$1" ] || ! runs "$pid"; then
      script+="/^$mark $pid begin\$/,/^$mark $pid end\$/d;"
    fi
  done
  if [ -z "$script" ]; then
    printf '%s' "$text"
  else
    printf '%s' "$text" | sed "$script"
  fi
}

# Copies of the bundle that a change killed outright left beside it. Only
# a change under the lock writes one, and the caller holds the lock now.
remove_stale_copies() {
  local copy
  for copy in "$folder"/.ca-certificates.crt.??????; do
    [ -f "$copy" ] && [ ! -L "$copy" ] && rm -f -- "$copy"
  done
  return 0
}

# Writes stdin as the new bundle: a file beside it, renamed over it.
replace_bundle() {
  local tmp
  tmp=$(mktemp "$folder/.ca-certificates.crt.XXXXXX")
  cat >"$tmp"
  chmod 0644 "$tmp"
  mv -f "$tmp" "$bundle"
}

# Sets current to the bundle as it stands and cleaned to it without the
# blocks of owner (and of owners that no longer run), trailing line ends kept.
read_bundle() {
  current=$(cat "$bundle"; printf x)
  current=${current%x}
  cleaned=$(printf '%s' "$current" | without_blocks "$1"; printf x)
  cleaned=${cleaned%x}
}

system_add() {
  local ca=$1 owner=$2 pem current cleaned
  pem=$(cat "$ca")
  case "$pem" in
    *"-----BEGIN CERTIFICATE-----"*) ;;
    *) echo "standin-trust: $ca holds no certificate" >&2; return 1 ;;
  esac
  exec 9<"$folder"
  flock 9
  remove_stale_copies
  read_bundle "$owner"
  if [ -n "$cleaned" ] && [ "${cleaned: -1}" != $'\n' ]; then
    cleaned+=$'\n'
  fi
  printf '%s%s %s begin\n%s\n%s %s end\n' "$cleaned" "$mark" "$owner" "$pem" "$mark" "$owner" | replace_bundle
  exec 9<&-
}

system_remove() {
  local owner=$1 current cleaned
  exec 9<"$folder"
  flock 9
  remove_stale_copies
  read_bundle "$owner"
  if [ "$cleaned" != "$current" ]; then
    printf '%s' "$cleaned" | replace_bundle
  fi
  exec 9<&-
}

nssdb() { echo "sql:$HOME/.pki/nssdb"; }

# The nicknames this script gave (in the database of this HOME).
own_nicknames() {
  certutil -L -d "$(nssdb)" 2>/dev/null | sed -n "s/^\($nick_prefix[0-9][0-9]*\) .*/\1/p"
}

web_remove_nick() { certutil -D -d "$(nssdb)" -n "$1" >/dev/null 2>&1 || true; }

web_add() {
  local ca=$1 owner=$2 nick pid
  mkdir -p "$HOME/.pki/nssdb"
  chmod 0700 "$HOME/.pki" "$HOME/.pki/nssdb"
  if ! certutil -L -d "$(nssdb)" >/dev/null 2>&1; then
    certutil -N -d "$(nssdb)" --empty-password
  fi
  for nick in $(own_nicknames); do
    pid=${nick#"$nick_prefix"}
    if [ "$pid" = "$owner" ] || ! runs "$pid"; then
      web_remove_nick "$nick"
    fi
  done
  nick="$nick_prefix$owner"
  certutil -A -d "$(nssdb)" -t "C,," -n "$nick" -i "$ca"
  # A certificate the database holds already keeps its own nickname: then it
  # was trusted before this run and stays as it was.
  if ! certutil -L -d "$(nssdb)" -n "$nick" >/dev/null 2>&1; then
    echo "standin-trust: $HOME/.pki/nssdb trusts that CA already, under a name of its own" >&2
  fi
}

web_remove() { web_remove_nick "$nick_prefix$1"; }

case "${1:-}" in
  system-add) [ $# -eq 3 ] && system_add "$2" "$3" ;;
  system-remove) [ $# -eq 2 ] && system_remove "$2" ;;
  web-add) [ $# -eq 3 ] && web_add "$2" "$3" ;;
  web-remove) [ $# -eq 2 ] && web_remove "$2" ;;
  *) echo "usage: $0 system-add|web-add <ca.pem> <owner pid> | system-remove|web-remove <owner pid>" >&2; exit 2 ;;
esac
