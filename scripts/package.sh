#!/usr/bin/env bash
# Builds the Debian package: installs what is missing, configures a release build without
# tests or benchmarks in build/package with Debian's own build flags (hardening included),
# builds, packs with CPack, prints the package's path and checks it with lintian.
#
#   ./scripts/package.sh
#
# QUENLITH_PACKAGE_JOBS sets the build's parallel jobs (2 by default: the build machines are
# shared two-core ones).
set -euo pipefail
cd "$(dirname "$0")/.."
# What the package holds gets the modes Debian wants (0755 folders, 0644 files) whatever the
# caller's umask, as dpkg-buildpackage sets it too: under umask 002 the staged folders would be
# 0775 and lintian refuses them.
umask 022
./scripts/install-deps.sh

build=build/package
# The flags a Debian package build gets, given in full so that a second run uses them too.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

# GoogleTest and Google Benchmark are kept out of sight: the package must build without them
# (and, unused, the two switches would only draw a warning).
# Configured for /usr, where the package installs: GNUInstallDirs then gives Debian's multiarch
# library folder, under which the window's module has its private folder.
cmake --no-warn-unused-cli -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DBUILD_TESTING=OFF -DQUENLITH_BUILD_BENCH=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" --parallel "${QUENLITH_PACKAGE_JOBS:-2}"
rm -f "$build"/quenlith_*.deb
(cd "$build" && cpack)

debs=("$build"/quenlith_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "package: expected one package in $build, found: ${debs[*]}" >&2
  exit 1
fi
deb=$PWD/${debs[0]}
echo "package: $deb"
# Warnings fail too: the package has none today, and a new one is easier fixed at once.
lintian --display-info --pedantic --fail-on error,warning "$deb"
echo "lintian: no errors or warnings"
