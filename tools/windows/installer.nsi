; The Windows installer: the program, a Start-menu shortcut, an uninstaller and an entry in Apps
; and Features, for the current user (the default, no administrator rights needed) or for all
; users. makensis is given VERSION (and VERSION4, its four-number form), EXE, ICON, OUTFILE,
; SIZE_KB and LICENSE, and NOTICES where the third-party notices are made; the licence page shows
; the notices when there are some, the project's licence otherwise.
;
; Exit codes beside NSIS's own (0 done, 1 cancelled, 2 aborted):
;   3  Brindel Demo is running from the installation folder and was not closed: nothing changed;
;   4  a newer version is installed and a silent run does not downgrade it: nothing changed.
; Silent switches: /S, /CurrentUser (the default) or /AllUsers, /D=FOLDER (last, unquoted).
; A 64-bit installer for a 64-bit program, which also runs where no 32-bit layer is installed.
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
; A signed installer writes a signed uninstaller. package.sh compiles the installer twice: first
; with SIGN_COMMAND, which signs the uninstaller makensis makes and keeps what the signature
; changed (tools/windows/sign-uninstaller.sh), then with UNINSTALLER_HEADER and
; UNINSTALLER_SIGNATURE, those 2 kB, which SignUninstaller puts into the uninstaller the installer
; writes, the same bytes as the one signed but for the header. Carrying the signed uninstaller
; whole (!uninstfinalize alone) would cost a second copy of NSIS's stub, 47 kB.
!ifdef SIGN_COMMAND
  !uninstfinalize '${SIGN_COMMAND} "%1"'
!endif

!define NAME "Brindel Demo"
!define PUBLISHER "Brindel"
!define PROGRAM "brindel-demo.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\BrindelDemo"
!define EXIT_PROGRAM_RUNNING 3
!define EXIT_NEWER_INSTALLED 4
!define CLOSE_OR_KEEP "Select OK to close it and go on, or Cancel to leave everything as it is."
; PROCESS_QUERY_LIMITED_INFORMATION: enough to read another process's image path.
!define QUERY_LIMITED 0x1000

; Highest: an administrator is asked once by UAC and may choose either mode; anyone else runs
; without elevation and installs for themselves. A previous installation's mode and folder come
; from its Apps-and-Features entry, so that a reinstall lands where the first one did.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${NAME}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include WordFunc.nsh
!include WinMessages.nsh

Name "${NAME}"
OutFile "${OUTFILE}"
VIProductVersion "${VERSION4}"
VIAddVersionKey "ProductName" "${NAME}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${NAME} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!ifdef NOTICES
  !insertmacro MUI_PAGE_LICENSE "${NOTICES}"
!else
  !insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!endif
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE EnsureProgramClosed
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Run ${NAME}"
!define MUI_FINISHPAGE_RUN_FUNCTION RunInstalledProgram
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Functions the installer and the uninstaller both need, the latter's names prefixed with "un.".
!macro PROGRAM_FUNCTIONS UN
  ; Pushes 1 while the installed program cannot be replaced: Windows keeps a running program's
  ; file from being opened for writing.
  Function ${UN}ProgramInUse
    Push $0
    StrCpy $0 0
    ${If} ${FileExists} "$INSTDIR\${PROGRAM}"
      ClearErrors
      FileOpen $0 "$INSTDIR\${PROGRAM}" a
      ${If} ${Errors}
        StrCpy $0 1
      ${Else}
        FileClose $0
        StrCpy $0 0
      ${EndIf}
    ${EndIf}
    Exch $0
  FunctionEnd

  ; Asks each window captioned like the program, whose process runs the installed file, to close:
  ; the program takes WM_CLOSE as its ordinary quit. Windows of other copies stay open.
  Function ${UN}CloseProgramWindows
    Push $0
    Push $1
    Push $2
    Push $3
    StrCpy $0 0
    ${Do}
      FindWindow $0 "" "${NAME}" 0 $0
      ${IfThen} $0 = 0 ${|} ${ExitDo} ${|}
      System::Call 'user32::GetWindowThreadProcessId(p r0, *i .r1)'
      System::Call 'kernel32::OpenProcess(i ${QUERY_LIMITED}, i 0, i r1) p .r2'
      ${If} $2 P<> 0
        System::Call 'kernel32::QueryFullProcessImageNameW(p r2, i 0, w .r3, *i ${NSIS_MAX_STRLEN})'
        System::Call 'kernel32::CloseHandle(p r2)'
        ${If} $3 == "$INSTDIR\${PROGRAM}"
          System::Call 'user32::PostMessageW(p r0, i ${WM_CLOSE}, p 0, p 0)'
        ${EndIf}
      ${EndIf}
    ${Loop}
    Pop $3
    Pop $2
    Pop $1
    Pop $0
  FunctionEnd

  ; Returns once the installed program is not running. Interactively the user is asked, and the
  ; program closed for them; a silent run, and a user who declines, end here with nothing changed.
  Function ${UN}EnsureProgramClosed
    Push $0
    Push $1
    ${Do}
      Call ${UN}ProgramInUse
      Pop $0
      ${IfThen} $0 = 0 ${|} ${ExitDo} ${|}
      ${If} ${Silent}
        SetErrorLevel ${EXIT_PROGRAM_RUNNING}
        Quit
      ${EndIf}
      MessageBox MB_OKCANCEL|MB_ICONEXCLAMATION \
        "${NAME} is running. ${CLOSE_OR_KEEP}" \
        IDOK close
      SetErrorLevel ${EXIT_PROGRAM_RUNNING}
      Quit
      close:
      Call ${UN}CloseProgramWindows
      ; Up to 10 s for its orderly exit.
      ${For} $1 1 40
        Sleep 250
        Call ${UN}ProgramInUse
        Pop $0
        ${IfThen} $0 = 0 ${|} ${ExitFor} ${|}
      ${Next}
      ${IfThen} $0 = 0 ${|} ${ExitDo} ${|}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "${NAME} is still running. Close it, then select Retry." IDRETRY retry
      SetErrorLevel ${EXIT_PROGRAM_RUNNING}
      Quit
      retry:
    ${Loop}
    Pop $1
    Pop $0
  FunctionEnd
!macroend
!insertmacro PROGRAM_FUNCTIONS ""
!insertmacro PROGRAM_FUNCTIONS "un."

!ifdef UNINSTALLER_SIGNATURE
; Copies every byte of the file whose path is on the stack to the open file $0, from its
; position on.
Function CopyBytesToUninstaller
  Exch $1
  Push $2
  Push $3
  FileOpen $2 $1 r
  ${Do}
    ClearErrors
    FileReadByte $2 $3
    ${IfThen} ${Errors} ${|} ${ExitDo} ${|}
    FileWriteByte $0 $3
  ${Loop}
  FileClose $2
  Pop $3
  Pop $2
  Pop $1
FunctionEnd

; Makes the uninstaller just written the signed one: the signed header over its own, the
; signature after its end.
Function SignUninstaller
  Push $0
  InitPluginsDir
  File "/oname=$PLUGINSDIR\uninstaller-header.bin" "${UNINSTALLER_HEADER}"
  File "/oname=$PLUGINSDIR\uninstaller-signature.bin" "${UNINSTALLER_SIGNATURE}"
  FileOpen $0 "$INSTDIR\uninstall.exe" a
  FileSeek $0 0 SET
  Push "$PLUGINSDIR\uninstaller-header.bin"
  Call CopyBytesToUninstaller
  FileSeek $0 0 END
  Push "$PLUGINSDIR\uninstaller-signature.bin"
  Call CopyBytesToUninstaller
  FileClose $0
  Pop $0
FunctionEnd
!endif

; A newer installed version is replaced only when the user says so; silently, never.
Function RefuseSilentDowngrade
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "DisplayVersion"
  ${IfThen} $0 == "" ${|} Return ${|}
  ${VersionCompare} $0 "${VERSION}" $1
  ${If} $1 = 1
    ${If} ${Silent}
      SetErrorLevel ${EXIT_NEWER_INSTALLED}
      Quit
    ${EndIf}
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
      "${NAME} $0 is installed, newer than this version, ${VERSION}. Replace it with ${VERSION}?" \
      IDYES +3
    SetErrorLevel ${EXIT_NEWER_INSTALLED}
    Quit
  ${EndIf}
FunctionEnd

Function .onInit
  SetRegView 64
  ; /D= sets the folder before this runs; MultiUser would put its default over it.
  StrCpy $R9 $INSTDIR
  !insertmacro MULTIUSER_INIT
  ${IfThen} $R9 != "" ${|} StrCpy $INSTDIR $R9 ${|}
  Call RefuseSilentDowngrade
FunctionEnd

; An elevated installer would hand its rights to the program; Explorer starts it as the user.
Function RunInstalledProgram
  ${If} $MultiUser.Privileges == "Admin"
  ${OrIf} $MultiUser.Privileges == "Power"
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\${PROGRAM}"'
  ${Else}
    Exec '"$INSTDIR\${PROGRAM}"'
  ${EndIf}
FunctionEnd

Section "Install"
  Call EnsureProgramClosed
  SetOutPath "$INSTDIR"
  ; Should the program have started since, the old file stays and nothing is recorded.
  ClearErrors
  File "/oname=${PROGRAM}" "${EXE}"
  ${If} ${Errors}
    SetErrorLevel ${EXIT_PROGRAM_RUNNING}
    Quit
  ${EndIf}
  !ifdef LICENSE
    File "/oname=LICENSE.txt" "${LICENSE}"
  !endif
  !ifdef NOTICES
    File "/oname=NOTICES.txt" "${NOTICES}"
  !endif
  WriteUninstaller "$INSTDIR\uninstall.exe"
  !ifdef UNINSTALLER_SIGNATURE
    Call SignUninstaller
  !endif
  CreateShortCut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\${PROGRAM}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM},0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  ; The uninstaller is told the mode: both kinds of installation may exist side by side.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" \
    '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" \
    '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Function un.onInit
  SetRegView 64
  ; The uninstaller removes the folder it was installed into, whatever the registry says.
  StrCpy $R9 $INSTDIR
  !insertmacro MULTIUSER_UNINIT
  StrCpy $INSTDIR $R9
FunctionEnd

Section "Uninstall"
  Call un.EnsureProgramClosed
  ; The entry and the shortcut go only once the program has: they are the way back to its files.
  Delete "$INSTDIR\${PROGRAM}"
  ${If} ${FileExists} "$INSTDIR\${PROGRAM}"
    SetErrorLevel ${EXIT_PROGRAM_RUNNING}
    Quit
  ${EndIf}
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\NOTICES.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${NAME}.lnk"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
