#!/usr/bin/env bash
# Signs the uninstaller makensis made (NSIS's !uninstfinalize gives its path) and keeps, in
# OUT_DIR, what the signature changed: the first 512 bytes (header.bin: the checksum and the
# certificate table's entry) and what came after the file's end (signature.bin: the certificate
# table). The uninstaller an installer writes is the same bytes but for those two header fields,
# so an installer that carries these 2 kB can make its uninstaller the signed one, where carrying
# the signed uninstaller whole would cost 47 kB (tools/windows/installer.nsi). Leaves the
# uninstaller as it was.
#   sign-uninstaller.sh OUT_DIR UNINSTALLER
set -euo pipefail
out=$1 uninstaller=$2
header_size=512
mkdir -p "$out"
signed=$out/uninstall-signed.exe
cp "$uninstaller" "$signed"
bash "$(dirname "${BASH_SOURCE[0]}")/sign.sh" "$signed"
size=$(stat -c %s "$uninstaller")
# Everything the two parts leave out must be as the uninstaller has it.
cmp -s -i "$header_size" -n $((size - header_size)) "$uninstaller" "$signed" ||
  { echo "sign-uninstaller.sh: signing changed more than the header of $uninstaller" >&2; exit 1; }
head -c "$header_size" "$signed" >"$out/header.bin"
tail -c +$((size + 1)) "$signed" >"$out/signature.bin"
