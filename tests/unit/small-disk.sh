#!/bin/bash
# A small file system for the tests of a full disk: a 1 MB tmpfs mounted at DIR (needs root, as CI
# runs). Without root, or where mounting is refused, nothing is mounted and the tests that need it
# skip themselves, saying why.
# usage: small-disk.sh mount|umount DIR
set -u
action=$1 dir=$2
case $action in
  mount)
    mkdir -p "$dir"
    mountpoint -q "$dir" && umount "$dir"
    if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=1m tovrin-small-disk "$dir" 2>/dev/null; then
      echo "small disk mounted at $dir"
    else
      echo "small disk not mounted (needs root): the full-disk tests will skip"
    fi ;;
  umount)
    mountpoint -q "$dir" && umount "$dir"
    true ;;
esac
