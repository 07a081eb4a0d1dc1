#!/usr/bin/env bash
# Runs a command in a network namespace of its own, whose resolver knows only a hosts file of
# the run's own (localhost and this host's name) and a name server on its own loopback, so
# that no name query, answered or not, can leave the machine. Where no namespace can be made
# it exits with 77, which CTest reports as a skip, rather than run the command outside one.
set -u
if [ "${MIRE_OWN_NETWORK:-}" = 1 ]; then
  # Inside the namespace: the loopback up, then the files in place of the machine's own.
  files=$(mktemp -d)
  trap 'rm -rf "$files"' EXIT
  host=$(hostname)
  printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n127.0.1.1\t%s\n' \
    "$host" >"$files/hosts"
  printf 'nameserver 127.0.0.1\noptions timeout:1 attempts:1\n' >"$files/resolv.conf"
  ip link set lo up 2>/dev/null || true
  mount --bind "$files/hosts" /etc/hosts &&
    mount --bind "$files/resolv.conf" /etc/resolv.conf || exit 77
  "$@"
  exit $?
fi

as_user=()
[ "$(id -u)" -eq 0 ] || as_user=(--map-root-user)
if ! unshare "${as_user[@]}" --net --mount --propagation private true 2>/dev/null; then
  echo "own-network: this machine makes no network namespace here (it needs root or user" \
       "namespaces); not run, so that no name query can leave the machine" >&2
  exit 77
fi
MIRE_OWN_NETWORK=1 exec unshare "${as_user[@]}" --net --mount --propagation private \
  bash "$0" "$@"
