#!/usr/bin/env bash
# A release is the same bytes whoever builds it, wherever and whenever: tools/release.sh runs in
# two clones of the commit at different paths, a few seconds apart, under different umasks, time
# zones and locales, and both SHA256SUMS must be equal (diffoscope says why where they are not).
# Both builds sign with the same throwaway key and no timestamp server, as CI does: that proves
# the signatures check against the key's CA (the program in the .zip, the installer, and the
# uninstaller that the installer writes, installed under Wine) and that signing, too, keeps the
# bytes reproducible. The Windows libraries come from this machine's cached prefix for both.
#   release_test.sh REPOSITORY OUTPUT_DIR
set -euo pipefail
repo=$1 out=$2
rm -rf "$out"
mkdir -p "$out"
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
commit=$(git -C "$repo" rev-parse HEAD)

# A certificate authority made for this run and a code-signing certificate it issues, whose
# key has a password, as a real one would.
key=$out/key
mkdir -m 700 "$key"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$key/ca.key" -out "$key/ca.pem" -days 2 \
  -subj "/CN=Brindel throwaway CA" -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign" 2>"$key/openssl.log"
openssl rand -hex 16 >"$key/password"
openssl req -newkey rsa:2048 -keyout "$key/signer.key" -passout "file:$key/password" \
  -out "$key/signer.csr" -subj "/CN=Brindel throwaway signer" 2>>"$key/openssl.log"
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' \
  >"$key/signer.ext"
openssl x509 -req -in "$key/signer.csr" -CA "$key/ca.pem" -CAkey "$key/ca.key" -CAcreateserial \
  -days 2 -extfile "$key/signer.ext" -out "$key/signer.pem" 2>>"$key/openssl.log"
export BRINDEL_SIGN_CERT=$key/signer.pem BRINDEL_SIGN_KEY=$key/signer.key
export BRINDEL_SIGN_PASSWORD_FILE=$key/password
unset BRINDEL_SIGN_TIMESTAMP_URL SOURCE_DATE_EPOCH

# Clones the commit into DIR and makes its release there, with the given umask, time zone and
# locale; sets $release to the release folder.
#   build_release DIR UMASK TZ LOCALE
build_release() {
  local dir=$1
  git clone --quiet --no-hardlinks "$repo" "$dir"
  git -C "$dir" checkout --quiet --detach "$commit"
  local started=$SECONDS
  release=$(cd "$dir" && umask "$2" && TZ=$3 LC_ALL=$4 bash tools/release.sh 2>"$dir.log" |
    tail -n 1) || fail "tools/release.sh failed in $dir: $(tail -n 30 "$dir.log")"
  echo "built in $dir ($((SECONDS - started)) s; umask $2, TZ=$3, LC_ALL=$4)"
}
build_release "$out/first" 022 UTC C.UTF-8
first=$release
# Another second on the clock, a longer path and other settings.
sleep 2
build_release "$out/second/clone-at-another-depth" 002 Pacific/Kiritimati POSIX
second=$release

echo "SHA256SUMS:"
sed 's/^/  /' "$first/SHA256SUMS"
for kind in '_amd64\.deb$' '-windows-x64\.zip$' '-setup\.exe$'; do
  grep -q -- "$kind" "$first/SHA256SUMS" || fail "the release holds nothing matching $kind"
done
if ! cmp -s "$first/SHA256SUMS" "$second/SHA256SUMS"; then
  diff "$first/SHA256SUMS" "$second/SHA256SUMS" >&2 || true
  while read -r line; do
    grep -qxF -- "$line" "$second/SHA256SUMS" && continue
    name=${line#*  }
    report=$out/diffoscope-$(basename "$name").txt
    diffoscope --text "$report" "$first/$name" "$second/$name" >/dev/null 2>&1 || true
    echo "$name differs; diffoscope says:" >&2
    head -n 40 "$report" >&2
  done <"$first/SHA256SUMS"
  fail "two builds of $commit differ (reports in $out)"
fi
echo "two clones built identical releases"

# No path of either clone or of the machine's cache in the program.
exe_of_first=$out/first/build-release/windows/package/brindel-demo.exe
leaks=$(strings -a "$exe_of_first" | grep -E "$out|/var/cache|/tmp/" | head -n 5 || true)
[ -z "$leaks" ] || fail "the program holds build paths: $leaks"

# The signatures, against the throwaway CA.
verify() {
  osslsigncode verify -CAfile "$key/ca.pem" -in "$1" >"$out/verify.log" 2>&1 ||
    fail "$2 is not signed by the throwaway key: $(tail -n 5 "$out/verify.log")"
  echo "signed and verified: $2"
}
grep -q "^signed: CN=Brindel throwaway signer" "$out/first.log" ||
  fail "the release did not say it was signed: $(tail -n 5 "$out/first.log")"
setup=$(ls "$first"/*-setup.exe)
verify "$setup" "the installer"
# What the download may weigh, signed.
setup_size=$(stat -c %s "$setup")
[ "$setup_size" -le 1500000 ] ||
  fail "the signed installer is $setup_size bytes, over its budget of 1500000"
echo "the signed installer: $setup_size bytes"
mkdir "$out/zip"
/usr/bin/python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' \
  "$(ls "$first"/*-windows-x64.zip)" "$out/zip"
verify "$out/zip/brindel-demo.exe" "the program in the .zip"
start_wine "$out"
boot_wine "$out"
"$wine" "$setup" /S >"$out/setup.log" 2>&1 || fail "the installer failed: $(cat "$out/setup.log")"
wineserver -w
installed=$(find "$WINEPREFIX/drive_c" -name uninstall.exe -path '*Brindel Demo*' | head -n 1)
[ -n "$installed" ] || fail "the installer wrote no uninstall.exe"
verify "$installed" "the uninstaller the installer wrote"
echo "1 passed, 0 failed"
