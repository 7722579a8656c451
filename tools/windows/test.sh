#!/usr/bin/env bash
# Builds the Windows executable, checks that it needs no DLLs beyond Windows' own and is a GUI
# program, then runs it under Wine (tests/e2e/wine_test.sh). Expects the Linux build in build/
# for the headless reference frames.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
exe=$("$root/tools/windows/build.sh" | tail -n 1)

headers=$(x86_64-w64-mingw32-objdump -p "$exe")
dlls=$(grep 'DLL Name:' <<<"$headers" | awk '{print $3}' | sort -u)
echo "brindel-demo.exe: $(stat -c %s "$exe") bytes; imports: $(tr '\n' ' ' <<<"$dlls")"
foreign=$(grep -viE '^(kernel32|user32|gdi32|msvcrt|advapi32|shell32|ole32|oleaut32|imm32|version|winmm|setupapi|msimg32|cfgmgr32|hid|uuid|dinput8|api-ms-win-[a-z0-9-]+)\.dll$' <<<"$dlls" || true)
[ -z "$foreign" ] || { echo "FAIL: imports DLLs that Windows does not ship: $foreign" >&2; exit 1; }
grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || { echo "FAIL: not a GUI-subsystem program" >&2; exit 1; }

bash "$root/tests/e2e/wine_test.sh" "$exe" "$root/build/tests/render-tool" \
  "$root/build/tests/close-window" "$root/build/tests/output/wine"
