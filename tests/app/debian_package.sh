#!/bin/sh
# Makes the Debian package from the build folder and checks it: its file list, its control
# fields, lintian (no errors), the desktop entry and the AppStream file. On CI, as root, it also
# installs the package, runs both programs from the PATH and removes the package again.
#
#   debian_package.sh BUILD_FOLDER VERSION APP_ID NPLANK_SYX
set -eu
build=$1 version=$2 app_id=$3 syx=$4
work=$(mktemp -d)
installed=""
cleanup() {
    [ -z "$installed" ] || DEBIAN_FRONTEND=noninteractive apt-get purge -y -q nplank-editor >/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; fail "cpack could not make the package"; }
deb=$(ls "$work"/out/nplank-editor_*.deb)
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# Every file the package must carry, and nothing outside /usr/bin and /usr/share.
dpkg-deb -c "$deb" | awk '{print $6}' >"$work/files"
for f in /usr/bin/nplank-editor /usr/bin/nplank-syx \
         /usr/share/nplank-editor/presets/nplank.json \
         "/usr/share/applications/$app_id.desktop" "/usr/share/metainfo/$app_id.metainfo.xml" \
         "/usr/share/icons/hicolor/48x48/apps/$app_id.png" "/usr/share/icons/hicolor/256x256/apps/$app_id.png" \
         "/usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
         /usr/share/man/man1/nplank-editor.1.gz /usr/share/man/man1/nplank-syx.1.gz \
         /usr/share/doc/nplank-editor/copyright /usr/share/doc/nplank-editor/changelog.Debian.gz; do
    grep -qx "\.$f" "$work/files" || fail "the package lacks $f"
done
stray=$(grep -v -e '/$' -e '^\./usr/bin/' -e '^\./usr/share/' "$work/files" || true)
[ -z "$stray" ] || fail "files outside /usr/bin and /usr/share: $stray"

# Control fields; Depends comes from dpkg-shlibdeps plus the interface font.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = nplank-editor ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version-1" ] || fail "Version is $(field Version), not $version-1"
echo "$(field Maintainer)" | grep -q '^[^<]\+ <[^@>]\+@[^>]\+>$' || fail "Maintainer is '$(field Maintainer)'"
for dependency in libc6 libqt5widgets5 libasound2 fonts-league-spartan; do
    field Depends | grep -q "\(^\|, \)$dependency\b" || fail "Depends lacks $dependency: $(field Depends)"
done
[ "$(field Section)" = sound ] || fail "Section is $(field Section)"
[ -n "$(field Description)" ] || fail "no Description"
echo "Installed-Size: $(field Installed-Size) KiB"

# The factory preset is the store's own factory file, not the build tree's edited copy.
dpkg-deb -x "$deb" "$work/root"
"$syx" defaults -o "$work/factory.json"
cmp -s "$work/factory.json" "$work/root/usr/share/nplank-editor/presets/nplank.json" \
    || fail "the shipped preset is not the factory preset"

# Full RELRO: the dynamic relocations are made read-only once resolved at start.
for program in "$work"/root/usr/bin/*; do
    readelf -lW "$program" | grep -q GNU_RELRO || fail "$(basename "$program") has no RELRO segment"
    readelf -dW "$program" | grep -q 'BIND_NOW\|FLAGS_1.*NOW' || fail "$(basename "$program") is not bound at start"
done

echo "--- lintian"
lintian --fail-on error "$deb" || fail "lintian reports errors"
echo "--- desktop-file-validate"
desktop-file-validate "$work/root/usr/share/applications/$app_id.desktop" || fail "desktop-file-validate"
echo "--- appstreamcli validate"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/$app_id.metainfo.xml" || fail "appstreamcli validate"

if [ "${CI:-}" = true ] && [ "$(id -u)" -eq 0 ]; then
    echo "--- apt install"
    installed=yes
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >"$work/apt.log" 2>&1 \
        || { cat "$work/apt.log"; fail "apt could not install the package"; }
    [ "$(cd / && env PATH=/usr/bin:/bin nplank-editor --version)" = "nplank-editor $version" ] \
        || fail "nplank-editor --version from the PATH"
    [ "$(cd / && env PATH=/usr/bin:/bin nplank-syx --version)" = "nplank-syx $version" ] \
        || fail "nplank-syx --version from the PATH"
fi
echo "the package passes its checks"
