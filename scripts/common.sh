# shellcheck shell=bash
# The set-up steps that the scripts beside this file share. Each step does nothing when its work is already done.

set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build

# What Debian 12's own Node.js 18 and npm 9 are replaced with: Vite needs Node.js 20.19 or 22.12, and npm 11.
pinned_node=20.20.2
pinned_npm=11.19.1

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# install_packages PACKAGE...
install_packages() {
  local package missing=()
  for package in "$@"; do
    [ "$(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null)" = installed ] || missing+=("$package")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "Installing ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -qq \
    --no-install-recommends "${missing[@]}"
}

# install_package_list NAME: installs what packages/NAME.txt lists.
install_package_list() {
  local packages
  mapfile -t packages < <(sed 's/#.*//' "$root/scripts/packages/$1.txt" | xargs -n 1)
  install_packages "${packages[@]}"
}

# version_at_least VERSION MINIMUM
version_at_least() {
  printf '%s\n' "$2" "$1" | sort --version-sort --check=quiet
}

node_is_recent() {
  local node npm minimum=22.12
  node=$(node -p process.versions.node 2>/dev/null) && npm=$(npm --version 2>/dev/null) || return 1
  [[ $node != 20.* ]] || minimum=20.19
  version_at_least "$node" "$minimum" && version_at_least "$npm" 11
}

# Leaves the machine's own Node.js alone: a newer one goes into the build tree, where CMake looks first.
provide_node() {
  export PATH=$build/node/node_modules/.bin:$PATH
  node_is_recent && return
  command -v npm >/dev/null || install_packages npm
  echo "Installing Node.js $pinned_node into $build/node"
  # The `node` package only wraps this one, which holds the binary and needs no install script.
  npm install --prefix "$build/node" --no-audit --no-fund --loglevel=error \
    "node-linux-$(node -p process.arch)@$pinned_node" "npm@$pinned_npm"
  hash -r
}

# set_up_and_build TARGET
set_up_and_build() {
  install_package_list build
  provide_node
  cmake -S "$root" -B "$build" -G Ninja -DVELMORA_BUILD_DESKTOP=ON --log-level=WARNING
  ninja -C "$build" "$1"
}
