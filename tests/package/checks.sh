# Sourced by the packaging tests: named checks, counted, and the closing tally.
passed=0
failed=0

# check NAME COMMAND...: runs COMMAND; its output is shown only when it fails.
check() {
  local name=$1 output
  shift
  if output=$("$@" 2>&1); then
    passed=$((passed + 1))
    echo "ok   $name"
  else
    failed=$((failed + 1))
    echo "FAIL $name"
    [ -n "$output" ] && sed 's/^/     /' <<<"$output"
  fi
  return 0
}

# same WHAT EXPECTED ACTUAL: fails, saying both, when they differ.
same() {
  if [ "$2" != "$3" ]; then
    echo "$1: expected '$2', got '$3'"
    return 1
  fi
}

# The line that ends every packaging test: its exit status follows it.
tally() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# installed_files [LIBDIR]: the files an install puts under its prefix, apart from the Debian
# package's own docs; LIBDIR is the library folder under the prefix (lib unless given).
installed_files() {
  local id=org.quenlith.Quenlith size
  echo bin/quenlith
  echo "${1:-lib}/quenlith/quenlith-window.so"
  echo share/applications/$id.desktop
  echo share/doc/quenlith/CHANGELOG.md
  echo share/icons/hicolor/scalable/apps/$id.svg
  for size in 16 32 48 64 128 256; do echo share/icons/hicolor/${size}x${size}/apps/$id.png; done
  echo share/man/man1/quenlith.1.gz
  echo share/metainfo/$id.metainfo.xml
}

# file_list DIR: every file under DIR, relative to it, sorted.
file_list() {
  (cd "$1" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort)
}

# desktop_value FILE KEY: the value of KEY in the [Desktop Entry] group.
desktop_value() {
  awk -F= -v key="$2" '/^\[/ { group = $0 } group == "[Desktop Entry]" && $1 == key { print substr($0, length(key) + 2) }' "$1"
}

# release_version METAINFO: the version of the newest release the metainfo lists.
release_version() {
  grep -o '<release [^>]*version="[^"]*"' "$1" | head -n1 | sed 's/.*version="\([^"]*\)"/\1/'
}

# validate_desktop_files SHARE_DIR VERSION: the desktop entry and the metainfo under an
# installed share/ pass their validators, name what is installed beside them, and carry VERSION.
validate_desktop_files() {
  local share=$1 version=$2 id=org.quenlith.Quenlith
  local desktop=$share/applications/$id.desktop metainfo=$share/metainfo/$id.metainfo.xml
  check "desktop-file-validate" desktop-file-validate "$desktop"
  check "appstreamcli validate --no-net" appstreamcli validate --no-net --pedantic "$metainfo"
  # A validator of a newer release may still pass a tag it has replaced, and say so only here.
  check "metainfo: no tag the validator calls deprecated" \
    sh -c "! appstreamcli validate --no-net --pedantic '$metainfo' 2>&1 | grep -- '-deprecated'"
  check "desktop entry: Exec names the installed program" \
    test -x "$share/../bin/$(desktop_value "$desktop" Exec | cut -d' ' -f1)"
  check "desktop entry: Icon names the installed icon" \
    test -f "$share/icons/hicolor/scalable/apps/$(desktop_value "$desktop" Icon).svg"
  check "metainfo: launchable is the desktop entry" \
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo"
  check "metainfo: newest release is $version" same "release" "$version" "$(release_version "$metainfo")"
  check "man page: version $version" sh -c "zcat '$share/man/man1/quenlith.1.gz' | grep -q '^\.TH QUENLITH 1 .*\"Quenlith $version\"'"
  # groff's own warnings (-ww), as man would show them: a macro or escape it cannot read.
  check "man page: groff reads it without a warning" \
    sh -c "out=\$(zcat '$share/man/man1/quenlith.1.gz' | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1); [ -z \"\$out\" ] || { echo \"\$out\"; exit 1; }"
  check "no placeholder left unconfigured" \
    sh -c "! grep -l '@[A-Z_]*@' '$desktop' '$metainfo' && ! zcat '$share/man/man1/quenlith.1.gz' | grep '@[A-Z_]*@'"
}
