; The per-user installer of Kalkulo for Windows: no administrator rights,
; installed into %LOCALAPPDATA%\Programs\Kalkulo, a Start-menu entry
; "Veluna Kalkulo", an uninstaller listed under the installed apps, and a
; silent mode (/S) for the agency's administrator.
; makensis -DVERSION=2.5c -DFILES=<install.nsh> -DUNFILES=<uninstall.nsh> -DICON=<kalkulo.ico> -DOUT=<setup.exe>
; scripts/windows writes the two lists from the deployed folder: the files to
; install, and the same files and their folders to remove, so that the
; uninstaller removes nothing it did not install.
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define APP "Kalkulo"
!define MENU_NAME "Veluna Kalkulo"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VelunaKalkulo"

Name "${MENU_NAME} ${VERSION}"
OutFile "${OUT}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$LOCALAPPDATA\Programs\${APP}"
ShowInstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Kalkulo"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  !include "${FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${MENU_NAME}.lnk" "$INSTDIR\kalkulo.exe" "" "$INSTDIR\kalkulo.exe" 0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${MENU_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Veluna"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kalkulo.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${MENU_NAME}.lnk"
  ; Only what the installer put there: the user's kalkulo.ini and local copy
  ; live elsewhere (%APPDATA%, %LOCALAPPDATA%\Veluna) and stay.
  !include "${UNFILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
