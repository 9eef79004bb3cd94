#!/usr/bin/env bash
# Builds the Debian package of a built tree with CPack, without installing it, and checks its
# control fields, that every file it promises is at its path, that its Depends names the
# package of every library the programs link (as dpkg-shlibdeps finds them), and that the
# packaged desktop entry and metainfo validate, and that the man pages read as man-db and
# lintian want.
# usage: check_package.sh CPACK BUILD_DIR OUT_DIR VERSION MAINTAINER HOMEPAGE WITH_UI(ON|OFF)
set -euo pipefail
cpack=$1 build=$2 out=$3 version=$4 maintainer=$5 homepage=$6 with_ui=$7

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

rm -rf "$out"
if ! log=$("$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" 2>&1); then
  echo "$log" >&2
  echo "FAIL: cpack could not build the package" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)
deb=$out/vesk-decoder_${version}_${arch}.deb
if [ ! -f "$deb" ]; then
  echo "FAIL: no $(basename "$deb"); cpack made: $(cd "$out" && echo *.deb)" >&2
  exit 1
fi

expect_field() {
  local got
  got=$(dpkg-deb --field "$deb" "$1")
  [ "$got" = "$2" ] || fail "$1 is '$got', not '$2'"
}
expect_field Package vesk-decoder
expect_field Version "$version"
expect_field Architecture "$arch"
expect_field Maintainer "$maintainer"
expect_field Homepage "$homepage"
expect_field Recommends fonts-liberation2

files=(
  usr/bin/vesk-decoder-cli
  usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/vesk-decoder/libvesk-postgres.so
  usr/share/man/man1/vesk-decoder-cli.1.gz
  usr/share/bash-completion/completions/vesk-decoder-cli
  usr/share/doc/vesk-decoder/copyright
  usr/share/doc/vesk-decoder/changelog.gz
)
programs=(vesk-decoder-cli)
if [ "$with_ui" = ON ]; then
  files+=(
    usr/bin/vesk-decoder
    usr/share/man/man1/vesk-decoder.1.gz
    usr/share/applications/vesk-decoder.desktop
    usr/share/icons/hicolor/scalable/apps/vesk-decoder.svg
    usr/share/metainfo/org.example.vesk.decoder.metainfo.xml
  )
  programs+=(vesk-decoder)
fi
contents=$(dpkg-deb --contents "$deb" | awk '{ print $6 }')
for f in "${files[@]}"; do
  grep -qxF "./$f" <<<"$contents" || fail "$f is not in the package"
done
# The program may be offered for text files, never made their default.
if grep -q 'mimeapps\.list$' <<<"$contents"; then fail "the package sets a default application"; fi

root=$out/root
dpkg-deb --extract "$deb" "$root"

# Every linked library's package must be in Depends.
depends=$(dpkg-deb --field "$deb" Depends)
[ -n "$depends" ] || fail "Depends is empty"
depend_names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for program in "${programs[@]}" "../lib/$multiarch/vesk-decoder/libvesk-postgres.so"; do
  for soname in $(objdump -p "$root/usr/bin/$program" | awk '$1 == "NEEDED" { print $2 }'); do
    owners=$(dpkg -S "*/$multiarch/$soname" 2>/dev/null | sed 's/: .*//' | tr ',' '\n' |
             sed 's/^ *//; s/:.*//')
    found=no
    for owner in $owners; do
      grep -qxF "$owner" <<<"$depend_names" && found=yes
    done
    [ $found = yes ] || fail "$program links $soname (from ${owners:-no package}), not in Depends: $depends"
  done
done
# The programs link no libpq: the PostgreSQL module alone does.
for program in "${programs[@]}"; do
  objdump -p "$root/usr/bin/$program" | grep -q 'NEEDED.*libpq' && fail "$program links libpq"
  # The stripped program still runs and knows its version.
  got=$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/$program" --version)
  [[ $got == "$program $version"* ]] || fail "$program --version says '$got'"
done

# The packaged batch tool loads the PostgreSQL module from its private folder when a server is
# named (a URI with a password is refused by the module's check), and says so when it is gone.
# The tests' own module, which ctest names, is not the package's.
unset VESK_POSTGRES_MODULE
cli=$root/usr/bin/vesk-decoder-cli
uri=postgresql://station:secret@localhost/archive
got=$("$cli" --archive "$uri" --passes 2>&1 || true)
[[ $got == *"holds a password"* ]] || fail "the packaged module is not used: '$got'"
mv "$root/usr/lib/$multiarch/vesk-decoder/libvesk-postgres.so" "$out/module-moved-away.so"
got=$("$cli" --archive "$uri" --passes 2>&1 || true)
[[ $got == *"PostgreSQL support cannot be loaded: "* ]] || fail "without the module: '$got'"

if [ "$with_ui" = ON ]; then
  desktop-file-validate "$root/usr/share/applications/vesk-decoder.desktop" ||
    fail "the desktop entry does not validate"
  appstreamcli validate --no-net "$root/usr/share/metainfo/org.example.vesk.decoder.metainfo.xml" ||
    fail "the metainfo does not validate"
fi

# The packaged man pages: whatis finds them, and man renders them without a warning.
for program in "${programs[@]}"; do
  man_page=$root/usr/share/man/man1/$program.1.gz
  lexgrog "$man_page" >/dev/null || fail "lexgrog finds no NAME line in $program.1.gz"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$man_page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns about $program.1.gz: $warnings"
done

# Lintian's errors and warnings, where it is installed (its notes on hardening and sections
# are for a package built by Debian's own tools).
if command -v lintian >/dev/null; then
  tags=$(lintian --tag-display-limit 0 "$deb" 2>/dev/null | grep -E '^[EW]: ' || true)
  [ -z "$tags" ] || fail "lintian: $tags"
else
  echo "lintian is not installed; its checks of the package were left out"
fi

if [ $failures -gt 0 ]; then
  echo "$failures check(s) of $(basename "$deb") failed" >&2
  exit 1
fi
echo "$(basename "$deb"): fields, files, Depends and metadata as expected"
