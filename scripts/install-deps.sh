#!/usr/bin/env bash
# Installs, with apt-get, whatever Brenik needs to build, test and run that this machine lacks.
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config
      libgtest-dev libgmock-dev libbenchmark-dev
      libcairo2-dev libpango1.0-dev libgtk-3-dev fonts-dejavu-core
      clang libclang-rt-14-dev libsqlite3-dev
      xvfb xauth xdotool libxtst-dev x11-utils openbox poppler-utils acl)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
