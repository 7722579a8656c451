#!/usr/bin/env bash
# Builds the Windows executable, checks that it needs no DLLs beyond Windows' own, is a GUI
# program and carries its icon, version and manifest, then runs it under Wine
# (tests/e2e/wine_test.sh), and checks its notices and bill of materials. Expects the Linux build
# in build/ for the headless reference frames.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
exe=$("$root/tools/windows/build.sh" | tail -n 1)

headers=$(x86_64-w64-mingw32-objdump -p "$exe")
dlls=$(grep 'DLL Name:' <<<"$headers" | awk '{print $3}' | sort -u)
echo "brindel-demo.exe: $(stat -c %s "$exe") bytes; imports: $(tr '\n' ' ' <<<"$dlls")"
foreign=$(grep -viE '^(kernel32|user32|gdi32|msvcrt|advapi32|shell32|ole32|oleaut32|imm32|version|winmm|setupapi|msimg32|cfgmgr32|hid|uuid|dinput8|api-ms-win-[a-z0-9-]+)\.dll$' <<<"$dlls" || true)
[ -z "$foreign" ] || { echo "FAIL: imports DLLs that Windows does not ship: $foreign" >&2; exit 1; }
grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || { echo "FAIL: not a GUI-subsystem program" >&2; exit 1; }
# A program exports nothing; the libraries it links would each like to (CMakeLists.txt).
! grep -q 'There is an export table' <<<"$headers" ||
  { echo "FAIL: the program has an export table" >&2; exit 1; }
# What a download may weigh: SDL with only video and events, no iostreams, Latin fonts.
budget=3500000
[ "$(stat -c %s "$exe")" -le "$budget" ] ||
  { echo "FAIL: brindel-demo.exe is over its budget of $budget bytes" >&2; exit 1; }

# The program's own terminate handler stands in for libstdc++'s, which would bring the C++
# demangler (toolkit/host/win32/process.cpp).
! grep -q 'libstdc++\.a(cp-demangle\.o)' "$(dirname "$exe")/brindel-demo.map" ||
  { echo "FAIL: the link took libstdc++'s demangler" >&2; exit 1; }

# The resources (app/brindel-demo.rc.in): the icon in every size as the first icon group, the
# version block and the manifest.
resources=$root/build/tests/output/windows-resources
rm -rf "$resources" && mkdir -p "$resources"
first_group=$(wrestool -l --type=14 "$exe" | head -n 1 |
  sed -n 's/.*--name=\([^ ]*\).*/\1/p')
[ "$first_group" = 1 ] || { echo "FAIL: the first icon group is '$first_group', not 1" >&2; exit 1; }
wrestool -x --type=14 --name=1 "$exe" -o "$resources/icon.ico"
icon_sizes=$(icotool -l "$resources/icon.ico" | sed -n 's/.*--width=\([0-9]*\).*/\1/p' |
  sort -n | tr '\n' ' ')
[ "$icon_sizes" = "16 20 24 32 40 48 64 128 256 " ] ||
  { echo "FAIL: the icon group holds sizes '$icon_sizes'" >&2; exit 1; }
# The version block's strings, UTF-16 in the file, one a line: each name, then its value.
version=$(wrestool -x --raw --type=16 "$exe" | strings -e l -n 3)
for field in "CompanyName=Brindel" "ProductName=Brindel Demo" "FileDescription=Brindel Demo"; do
  value=$(grep -x -A1 "${field%%=*}" <<<"$version" | tail -n 1)
  [ "$value" = "${field#*=}" ] ||
    { echo "FAIL: the version block's ${field%%=*} is '$value', not '${field#*=}'" >&2; exit 1; }
done
manifest=$(wrestool -x --raw --type=24 --name=1 "$exe")
for setting in '<dpiAwareness[^>]*>PerMonitorV2<' '<dpiAware [^>]*>true/pm<' \
  '<activeCodePage[^>]*>UTF-8<' 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' \
  'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"'; do
  grep -q "$setting" <<<"$manifest" || { echo "FAIL: the manifest lacks $setting" >&2; exit 1; }
done
echo "resources: icon group 1 at ${icon_sizes% } px; the version block of Brindel Demo;" \
  "the manifest (PerMonitorV2, UTF-8, Windows 10 and 11)"

bash "$root/tests/e2e/wine_test.sh" "$exe" "$root/build/tests/render-tool" \
  "$root/build/tests/close-window" "$root/build/tests/output/wine"

# Live resize, moves and DPI changes on Wine's virtual desktop, poked by a small Windows program.
probe=$(dirname "$exe")/windows-probe.exe
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror -static \
  -o "$probe" "$root/tests/support/windows_probe.cpp"
bash "$root/tests/e2e/wine_desktop_test.sh" "$exe" "$probe" "$root/build/tests/render-tool" \
  "$root/build/tests/output/wine-desktop"
# The first window fits a 1920x1080 desktop's work area at 100% and at 175%.
bash "$root/tests/e2e/wine_first_window_test.sh" "$exe" "$probe" "$root/build/tests/render-tool" \
  "$root/build/tests/output/wine-first-window"
# The text size chosen in Windows' settings, before the start and while the program runs.
bash "$root/tests/e2e/wine_preferences_test.sh" "$exe" "$probe" "$root/build/tests/render-tool" \
  "$root/build/tests/close-window" "$root/build/tests/output/wine-preferences"

# Screen readers: a UI Automation client in another process reads the program's elements, the
# providers, linked from the program's own libraries, are called in process, and a recording
# stand-in of UIAutomationCore.dll sees the events the program raises.
client=$(dirname "$exe")/uia-client.exe
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror -static \
  -o "$client" "$root/tests/support/uia_client.cpp" -loleaut32
libraries=$(dirname "$exe")/toolkit
provider_check=$(dirname "$exe")/uia-provider-check.exe
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror -static \
  -I"$root/toolkit/host" -I"$root/toolkit/layout/include" \
  -I"$root/toolkit/geometry/include" -I"$root/toolkit/graphics/include" \
  -o "$provider_check" "$root/tests/support/uia_provider_check.cpp" \
  "$libraries/host/libbrindel_uia.a" "$libraries/host/libbrindel_uia_mapping.a" \
  "$libraries/libbrindel_semantics.a" -loleaut32 -lole32
# The stand-in carries the type library of Wine's DLL, for which the registry names the file:
# COM reads it there to carry Wine's client interfaces to another process.
recorder_dir=$(dirname "$exe")/uia-recorder
recorder=$recorder_dir/uiautomationcore.dll
wines_core=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/uiautomationcore.dll
mkdir -p "$recorder_dir"
wrestool -x --raw --type=TYPELIB --name=1 "$wines_core" >"$recorder_dir/uiautomationcore.tlb" ||
  { echo "FAIL: no type library in $wines_core" >&2; exit 1; }
echo "1 TYPELIB \"$recorder_dir/uiautomationcore.tlb\"" >"$recorder_dir/recorder.rc"
x86_64-w64-mingw32-windres "$recorder_dir/recorder.rc" -O coff -o "$recorder_dir/recorder.res"
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror -shared -static \
  -o "$recorder" "$root/tests/support/uia_recorder.cpp" "$recorder_dir/recorder.res" \
  -loleaut32 -lole32
bash "$root/tests/e2e/wine_uia_test.sh" "$exe" "$client" "$provider_check" "$recorder" \
  "$root/build/tests/close-window" "$root/build/tests/output/wine-uia"

# The installer and the portable .zip, round-tripped under Wine, with an older release made from
# the same script to update and to refuse: version 0.0.1, its program file told apart by a byte
# past its end, which Windows never loads.
packages=$("$root/tools/windows/package.sh")
setup_size=$(stat -c %s "$(tail -n 1 <<<"$packages")")
[ "$setup_size" -le 1500000 ] ||
  { echo "FAIL: the installer is $setup_size bytes, over its budget of 1500000" >&2; exit 1; }
echo "the installer: $setup_size bytes"
older=$(dirname "$exe")/older-release
mkdir -p "$older"
cp "$exe" "$older/brindel-demo.exe"
printf '\0' >>"$older/brindel-demo.exe"
makensis -V2 -DVERSION=0.0.1 -DVERSION4=0.0.1.0 -DEXE="$older/brindel-demo.exe" \
  -DICON="$root/assets/icons/brindel-demo.ico" -DOUTFILE="$older/brindel-demo-0.0.1-setup.exe" \
  -DLICENSE="$root/packaging/copyright" -DSIZE_KB=1 "$root/tools/windows/installer.nsi" >&2
bash "$root/tests/e2e/wine_installer_test.sh" "$(tail -n 1 <<<"$packages")" \
  "$older/brindel-demo-0.0.1-setup.exe" "$(head -n 1 <<<"$packages")" \
  "$root/build/tests/close-window" "$root/build/tests/output/wine-installer"

# The licence and the notices in the zip, cairo's source beside it, and the bill of materials
# against what the link took.
/usr/bin/python3 "$root/tests/e2e/bill_of_materials_test.py" "$(dirname "$exe")" \
  "$(head -n 1 <<<"$packages")"
