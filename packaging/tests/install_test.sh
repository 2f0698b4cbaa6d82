#!/usr/bin/env bash
# Installs a build into scratch trees and checks what a system gets: every
# file, the desktop entry and metainfo against their validators and each
# other, the icon's size, the man pages' rendering, the installed programs.
set -u
build=$1 version=$2 gui=$3
app_id=org.talvoren.Talvoren
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

expected=(bin/talvoren-cli
          share/doc/talvoren/copyright
          share/doc/talvoren/changelog.gz
          share/man/man1/talvoren-cli.1.gz
          share/bash-completion/completions/talvoren-cli)
if [ "$gui" = ON ]; then
  expected+=(bin/talvoren
             share/man/man1/talvoren.1.gz
             share/applications/$app_id.desktop
             share/metainfo/$app_id.metainfo.xml
             share/icons/hicolor/scalable/apps/$app_id.svg
             share/icons/hicolor/128x128/apps/$app_id.png
             share/mime/packages/$app_id.xml
             share/talvoren/lessons/01-padding-abc.talvoren)
fi

# A prefix install and a staged one (as the package is built) hold the same
# files, and the staged one writes nothing outside its prefix.
if ! cmake --install "$build" --prefix "$tmp/prefix" > "$tmp/log" 2>&1; then
  cat "$tmp/log" >&2
  echo "FAIL: cmake --install --prefix" >&2
  exit 1
fi
if ! DESTDIR="$tmp/stage" cmake --install "$build" --prefix /usr > "$tmp/log" 2>&1; then
  cat "$tmp/log" >&2
  echo "FAIL: DESTDIR cmake --install" >&2
  exit 1
fi
for f in "${expected[@]}"; do
  [ -f "$tmp/prefix/$f" ] || fail "prefix install lacks $f"
  [ -f "$tmp/stage/usr/$f" ] || fail "staged install lacks usr/$f"
done
for f in bin/talvoren-cli bin/talvoren; do
  if [ -e "$tmp/prefix/$f" ] && [ ! -x "$tmp/prefix/$f" ]; then fail "$f is not executable"; fi
done
outside=$(cd "$tmp/stage" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$outside" ] || fail "staged install writes outside the prefix: $outside"

root=$tmp/prefix

got=$("$root/bin/talvoren-cli" --version 2>&1) || fail "installed talvoren-cli --version: exit status $?"
[ "$(sed -n 1p <<< "$got")" = "talvoren-cli $version" ] ||
  fail "installed talvoren-cli --version says '$got', want 'talvoren-cli $version' first"
sed -n 2p <<< "$got" | grep -Eq '^lanes: (portable|avx2|avx512), [0-9]+ lanes$' ||
  fail "installed talvoren-cli --version names no lane variant on its second line: '$got'"

# Man pages render without a single groff warning.
for page in "$root"/share/man/man1/*.1.gz; do
  name=$(basename "$page" .1.gz)
  MANWIDTH=80 man -l --warnings "$page" > "$tmp/man.out" 2> "$tmp/man.err" || fail "man -l $name: exit status $?"
  [ -s "$tmp/man.err" ] && fail "man -l $name warns: $(cat "$tmp/man.err")"
  grep -q "^NAME" "$tmp/man.out" || fail "man -l $name: no NAME section"
  grep -q "^ *$name - " "$tmp/man.out" || fail "man -l $name: NAME does not start with '$name - '"
done

if [ "$gui" = ON ]; then
  desktop=$root/share/applications/$app_id.desktop
  metainfo=$root/share/metainfo/$app_id.metainfo.xml
  png=$root/share/icons/hicolor/128x128/apps/$app_id.png

  desktop-file-validate "$desktop" > "$tmp/out" 2>&1 || fail "desktop-file-validate: $(cat "$tmp/out")"
  [ -s "$tmp/out" ] && fail "desktop-file-validate reports: $(cat "$tmp/out")"
  appstreamcli validate --no-net "$metainfo" > "$tmp/out" 2>&1 || fail "appstreamcli validate: $(cat "$tmp/out")"

  # The pieces name each other: a menu entry whose program, icon or id
  # drifted from the installed files would show a blank icon or never start.
  exec_line=$(sed -n 's/^Exec=//p' "$desktop")
  program=${exec_line%% *}
  [ -x "$root/bin/$program" ] || fail "desktop Exec runs '$program', not an installed program"
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [ "$icon" = "$app_id" ] || fail "desktop Icon is '$icon', want $app_id"
  grep -q "<id>$app_id</id>" "$metainfo" || fail "metainfo id is not $app_id"
  grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "metainfo launchable is not $app_id.desktop"
  for binary in $(sed -n 's:.*<binary>\(.*\)</binary>.*:\1:p' "$metainfo"); do
    [ -x "$root/bin/$binary" ] || fail "metainfo provides binary '$binary', which is not installed"
  done
  grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo has no release entry for $version"

  # The PNG's header: signature, then IHDR width and height (big-endian).
  header=$(od -An -tx1 -N24 "$png" | tr -d ' \n')
  [ "${header:0:16}" = 89504e470d0a1a0a ] || fail "128 px icon is not a PNG"
  [ "${header:32:16}" = 0000008000000080 ] || fail "128 px icon is not 128x128 (IHDR ${header:32:16})"
fi

if [ "$failures" -eq 0 ]; then echo "install test: all checks passed"; fi
exit $((failures > 0))
