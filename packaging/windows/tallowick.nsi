; Tallowick's Windows installer, built by makensis on Linux (the Windows
; build's `installer` target, cmake/installer.cmake), which defines:
;   VERSION, PROGRAM (tallowick.exe), LOADER (loader.exe), FONT_SANS (Noto Sans),
;   FONT_CJK (the Noto Sans CJK collection, Japanese first face),
;   FONT_SANS_LICENSE, FONT_CJK_LICENSE (their copyright and SIL Open Font
;   License texts), IMGUI_LICENSE, OUTFILE.
;
; A per-user install: no administrator rights are asked for or needed.
;  - The program goes to %LOCALAPPDATA%\Programs\Tallowick, with a
;    Start-menu shortcut whose working folder is that folder: Play looks for
;    loader.exe in the program's current directory, so the loader belongs
;    beside tallowick.exe.
;  - Our loader.exe goes there unless a loader.exe this installer did not
;    put there is already there: the user's own is kept, and the last page
;    says so. The registry remembers ours (InstalledLoader, with its size in
;    InstalledLoaderSize), so an upgrade replaces our own, and a loader the
;    user copied over ours since counts as the user's.
;  - The fonts go straight into the program's data directory,
;    %APPDATA%\Quornhal\tallowick\fonts, where the program reads them. A
;    "fonts" folder beside the program would be moved there at every first
;    start instead (out of the installed files, so the uninstaller would lose
;    track of it), and in a machine-wide folder that move needs rights the
;    user lacks. Fonts already there are the user's and are left alone.
;  - "Open with" offers Tallowick for the archive types mods come in
;    (OpenWithProgids of each type, and SupportedTypes of the application),
;    without making it the default program of any of them.
;  - The uninstaller removes what was installed (the fonts only when this
;    installer put them there) and leaves the user's data: games, packs,
;    mods, the settings file, and a loader.exe the user added.

; A 64-bit installer for the 64-bit program (it also runs where Windows
; has no 32-bit layer, as in a 64-bit-only Wine).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tallowick"
!define DATA_DIR "$APPDATA\Quornhal\tallowick"
!define CLASSES "Software\Classes"
!define PROGID "Quornhal.Tallowick.ModArchive"
!define APP_KEY "${CLASSES}\Applications\tallowick.exe"

Name "Tallowick"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Tallowick"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Tallowick"
VIAddVersionKey "CompanyName" "Quornhal"
VIAddVersionKey "FileDescription" "Tallowick installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Quornhal"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; InstallFont NAME SOURCE FLAG: copies SOURCE to the data directory's
; fonts\NAME unless a file of that name is there, and remembers (FLAG) that
; the uninstaller may remove it.
!macro InstallFont NAME SOURCE FLAG
    IfFileExists "${DATA_DIR}\fonts\${NAME}" +3 0
    File "/oname=${NAME}" "${SOURCE}"
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "${FLAG}" 1
!macroend

; RemoveFont NAME FLAG: removes fonts\NAME if this installer put it there.
!macro RemoveFont NAME FLAG
    ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "${FLAG}"
    StrCmp $0 "1" 0 +2
    Delete "${DATA_DIR}\fonts\${NAME}"
!macroend

; OfferOpenWith EXT: Tallowick among the programs "Open with" lists for EXT;
; the type's own default is left as it is.
!macro OfferOpenWith EXT
    WriteRegStr HKCU "${CLASSES}\${EXT}\OpenWithProgids" "${PROGID}" ""
    WriteRegStr HKCU "${APP_KEY}\SupportedTypes" "${EXT}" ""
!macroend

; WithdrawOpenWith EXT: takes back what OfferOpenWith wrote, and the keys it
; made when nothing else is left in them.
!macro WithdrawOpenWith EXT
    DeleteRegValue HKCU "${CLASSES}\${EXT}\OpenWithProgids" "${PROGID}"
    DeleteRegKey /ifnosubkeys /ifnovalues HKCU "${CLASSES}\${EXT}\OpenWithProgids"
    DeleteRegKey /ifnosubkeys /ifnovalues HKCU "${CLASSES}\${EXT}"
!macroend

; LoaderIsOurs: leaves "1" in $0 when $INSTDIR\loader.exe is the one this
; installer put there (remembered, and of the size remembered), else "0".
!macro LoaderIsOurs UN
    Function ${UN}LoaderIsOurs
        ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "InstalledLoader"
        StrCmp $0 "1" 0 not_ours
        ReadRegDWORD $1 HKCU "${UNINSTALL_KEY}" "InstalledLoaderSize"
        ClearErrors
        FileOpen $2 "$INSTDIR\loader.exe" r
        IfErrors not_ours
        FileSeek $2 0 END $3
        FileClose $2
        StrCmp $1 $3 0 not_ours
        StrCpy $0 "1"
        Return
    not_ours:
        StrCpy $0 "0"
    FunctionEnd
!macroend
!insertmacro LoaderIsOurs ""
!insertmacro LoaderIsOurs "un."

Section "Tallowick"
    SetShellVarContext current

    SetOutPath "$INSTDIR"
    File "/oname=tallowick.exe" "${PROGRAM}"

    ; Our loader, unless the user's own is there.
    StrCpy $0 "1"
    IfFileExists "$INSTDIR\loader.exe" 0 +2
    Call LoaderIsOurs
    StrCmp $0 "1" 0 keep_users_loader
    File "/oname=loader.exe" "${LOADER}"
    FileOpen $2 "$INSTDIR\loader.exe" r
    FileSeek $2 0 END $3
    FileClose $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "InstalledLoader" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "InstalledLoaderSize" $3
    Goto loader_done
keep_users_loader:
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "InstalledLoader" 0
    DetailPrint "A loader.exe of your own is in $INSTDIR: it is kept, and Play uses it."
    DetailPrint "Tallowick's loader was not installed. To use it, remove yours and run this installer again."
loader_done:
    SetOutPath "$INSTDIR\licenses"
    File "/oname=NotoSans-LICENSE.txt" "${FONT_SANS_LICENSE}"
    File "/oname=NotoSansCJK-LICENSE.txt" "${FONT_CJK_LICENSE}"
    File "/oname=imgui-LICENSE.txt" "${IMGUI_LICENSE}"

    CreateDirectory "${DATA_DIR}\fonts"
    SetOutPath "${DATA_DIR}\fonts"
    !insertmacro InstallFont "NotoSans-Regular.ttf" "${FONT_SANS}" "InstalledNotoSans"
    !insertmacro InstallFont "NotoSansJP-Regular.ttf" "${FONT_CJK}" "InstalledNotoSansJP"

    WriteUninstaller "$INSTDIR\uninstall.exe"
    ; The shortcut's working folder is the current output folder.
    SetOutPath "$INSTDIR"
    CreateShortcut "$SMPROGRAMS\Tallowick.lnk" "$INSTDIR\tallowick.exe" "" "$INSTDIR\tallowick.exe" 0

    ; "Open with": the files go to the program as its arguments, and wait
    ; there for a pack.
    WriteRegStr HKCU "${CLASSES}\${PROGID}" "" "Mod archive"
    WriteRegStr HKCU "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\tallowick.exe" "%1"'
    WriteRegStr HKCU "${APP_KEY}" "FriendlyAppName" "Tallowick"
    WriteRegStr HKCU "${APP_KEY}\shell\open\command" "" '"$INSTDIR\tallowick.exe" "%1"'
    !insertmacro OfferOpenWith ".zip"
    !insertmacro OfferOpenWith ".7z"
    !insertmacro OfferOpenWith ".rar"
    !insertmacro OfferOpenWith ".tar"
    !insertmacro OfferOpenWith ".gz"
    !insertmacro OfferOpenWith ".tgz"
    !insertmacro OfferOpenWith ".bz2"
    !insertmacro OfferOpenWith ".xz"
    !insertmacro OfferOpenWith ".zst"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Tallowick"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Quornhal"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tallowick.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext current

    Delete "$SMPROGRAMS\Tallowick.lnk"
    Delete "$INSTDIR\tallowick.exe"
    Call un.LoaderIsOurs
    StrCmp $0 "1" 0 +2
    Delete "$INSTDIR\loader.exe"
    Delete "$INSTDIR\licenses\NotoSans-LICENSE.txt"
    Delete "$INSTDIR\licenses\NotoSansCJK-LICENSE.txt"
    Delete "$INSTDIR\licenses\imgui-LICENSE.txt"
    RMDir "$INSTDIR\licenses"
    Delete "$INSTDIR\uninstall.exe"
    ; Only when empty: a loader.exe of the user's own stays, with its folder.
    RMDir "$INSTDIR"

    !insertmacro RemoveFont "NotoSans-Regular.ttf" "InstalledNotoSans"
    !insertmacro RemoveFont "NotoSansJP-Regular.ttf" "InstalledNotoSansJP"
    ; Each only when empty: the user's games, packs and settings stay.
    RMDir "${DATA_DIR}\fonts"
    RMDir "${DATA_DIR}"
    RMDir "$APPDATA\Quornhal"

    !insertmacro WithdrawOpenWith ".zip"
    !insertmacro WithdrawOpenWith ".7z"
    !insertmacro WithdrawOpenWith ".rar"
    !insertmacro WithdrawOpenWith ".tar"
    !insertmacro WithdrawOpenWith ".gz"
    !insertmacro WithdrawOpenWith ".tgz"
    !insertmacro WithdrawOpenWith ".bz2"
    !insertmacro WithdrawOpenWith ".xz"
    !insertmacro WithdrawOpenWith ".zst"
    DeleteRegKey HKCU "${APP_KEY}"
    DeleteRegKey HKCU "${CLASSES}\${PROGID}"

    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
