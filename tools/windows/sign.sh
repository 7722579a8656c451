#!/usr/bin/env bash
# Signs Windows executables in place with Authenticode, when a code-signing key is given through
# the environment (never as arguments, which logs and ps would show):
#   BRINDEL_SIGN_CERT           the certificate chain, PEM (the signer's first)
#   BRINDEL_SIGN_KEY            its private key, PEM
#   BRINDEL_SIGN_PASSWORD_FILE  optional: a file holding the key's password
#   BRINDEL_SIGN_TIMESTAMP_URL  optional: an RFC 3161 timestamp server
#   sign.sh FILE...             signs each FILE; without BRINDEL_SIGN_CERT, does nothing
#   sign.sh --status            says whether files will be signed, and with what
# Without a timestamp server the signing time is SOURCE_DATE_EPOCH, so that the same key signs
# the same bytes the same way: signed builds stay reproducible. A timestamp makes every signing
# different, as it must.
set -euo pipefail

if [ -z "${BRINDEL_SIGN_CERT:-}" ]; then
  [ "${1:-}" = --status ] && echo "unsigned: no code-signing key given (BRINDEL_SIGN_CERT)"
  exit 0
fi
[ -n "${BRINDEL_SIGN_KEY:-}" ] ||
  { echo "sign.sh: BRINDEL_SIGN_CERT is set but BRINDEL_SIGN_KEY is not" >&2; exit 1; }
for file in "$BRINDEL_SIGN_CERT" "$BRINDEL_SIGN_KEY" ${BRINDEL_SIGN_PASSWORD_FILE:+"$BRINDEL_SIGN_PASSWORD_FILE"}; do
  [ -r "$file" ] || { echo "sign.sh: cannot read $file" >&2; exit 1; }
done
if [ "${1:-}" = --status ]; then
  subject=$(openssl x509 -in "$BRINDEL_SIGN_CERT" -noout -subject -nameopt RFC2253 2>/dev/null) ||
    { echo "sign.sh: $BRINDEL_SIGN_CERT holds no PEM certificate" >&2; exit 1; }
  echo "signed: ${subject#subject=}${BRINDEL_SIGN_TIMESTAMP_URL:+, timestamped by $BRINDEL_SIGN_TIMESTAMP_URL}"
  exit 0
fi

options=(-certs "$BRINDEL_SIGN_CERT" -key "$BRINDEL_SIGN_KEY" -h sha256 -n "Brindel Demo")
[ -z "${BRINDEL_SIGN_PASSWORD_FILE:-}" ] || options+=(-readpass "$BRINDEL_SIGN_PASSWORD_FILE")
if [ -n "${BRINDEL_SIGN_TIMESTAMP_URL:-}" ]; then
  options+=(-ts "$BRINDEL_SIGN_TIMESTAMP_URL")
else
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  options+=(-time "${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}")
fi
for file in "$@"; do
  # osslsigncode writes only a file that is not there yet.
  scratch=$(mktemp -d "$file.XXXXXX")
  osslsigncode sign "${options[@]}" -in "$file" -out "$scratch/signed" >"$scratch/log" 2>&1 ||
    { cat "$scratch/log" >&2; rm -rf "$scratch"; echo "sign.sh: cannot sign $file" >&2; exit 1; }
  # Keeps the file's own time and mode.
  chmod --reference="$file" "$scratch/signed"
  touch --reference="$file" "$scratch/signed"
  mv "$scratch/signed" "$file"
  rm -rf "$scratch"
done
