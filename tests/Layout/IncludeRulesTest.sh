#!/usr/bin/env bash
# The include checker on small trees of one file each: it must refuse every
# kind of include that breaks the layers (not only pass the real tree, which a
# checker that sees nothing would do too) and accept the allowed ones.
# Usage: IncludeRulesTest.sh <checker>
set -u
checker="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# check | file under the tree | its include line | expected: pass or fail
cases='
layers|src/MediaLibrary/A.cpp|#include "Graphics/KivBitmap.h"|fail
layers|src/MediaLibrary/A.cpp|#include <Graphics/KivBitmap.h>|fail
layers|src/MediaLibrary/A.cpp|#include "../Graphics/KivBitmap.h"|fail
layers|src/MediaLibrary/A.cpp|#include "KivMediaCommunication/KivUtils.h"|pass
layers|src/MediaLibrary/A.cpp|#include "MusicTables.h"|pass
layers|src/Graphics/A.h|  #  include "SharedIpc/KivIPC.h"|fail
layers|src/SharedIpc/A.cpp|#include "MediaLibrary/DbId.h"|fail
layers|src/KivMediaCommunication/A.cpp|#include "SharedIpc/KivIPC.h"|fail
layers|src/KivMediaCommunication/A.cpp|#include "Platform/Registry/Registry.h"|pass
layers|src/Platform/System/A.cpp|#include "Platform/Registry/Registry.h"|fail
layers|src/Platform/Gdi/A.cpp|#include "Platform/Windowing/Windowing.h"|fail
layers|src/Platform/Windowing/A.cpp|#include "Platform/Gdi/Gdi.h"|pass
layers|src/Platform/Text/A.cpp|#include "Platform/Classes/Strings.h"|fail
layers|src/Platform/Text/A.cpp|#include "Platform/Classes/Exception.h"|pass
layers|src/Platform/Classes/A.cpp|#include "KivMediaCommunication/KivUtils.h"|fail
layers|src/Tray/Sync/A.cpp|#include "Browser/Form/BrowserForm.h"|fail
layers|src/Tray/A.cpp|#include "Photo/PhotoGUI/App/PhotoMain.h"|fail
layers|src/Tray/A.cpp|#include "Player/App/PlayerMain.h"|fail
layers|src/Tray/App/A.cpp|#include "MediaLibrary/MusicStringList.h"|pass
layers|src/Browser/Pane/A.cpp|#include "Player/Nodes/Node.h"|fail
layers|src/Player/Nodes/A.cpp|#include "Browser/Form/BrowserForm.h"|pass
layers|src/Player/Nodes/A.cpp|#include "Photo/PhotoGUI/App/PhotoMain.h"|fail
layers|src/Photo/PhotoGUI/App/A.cpp|#include "Photo/KivPhotoInfo/Panel.h"|pass
layers|apps/KivTray/main.cpp|#include "Browser/Form/BrowserForm.h"|fail
layers|apps/KivTray/main.cpp|#include "Tray/App/TrayMain.h"|pass
layers|apps/KivPlayer/main.cpp|#include "Photo/PhotoGUI/App/PhotoMain.h"|fail
layers|src/Unknown/A.cpp|#include <string>|fail
os-headers|src/Graphics/A.cpp|#include <unistd.h>|fail
os-headers|src/MediaLibrary/A.cpp|#include <sqlite3.h>|fail
os-headers|src/Platform/System/A.cpp|#include <unistd.h>|pass
os-headers|src/Player/Nodes/A.cpp|#include <alsa/asoundlib.h>|fail
os-headers|src/Platform/Audio/A.cpp|#include <alsa/asoundlib.h>|pass
os-headers|src/Photo/A.cpp|#include <libavcodec/avcodec.h>|fail
os-headers|src/Platform/Video/A.cpp|#include <libswscale/swscale.h>|pass
layers|src/Platform/Audio/A.cpp|#include "Platform/Messaging/Messaging.h"|pass
layers|src/Platform/Audio/A.cpp|#include "Platform/Registry/Registry.h"|fail
layers|src/Player/App/A.cpp|#include "Platform/Audio/MasterVolume.h"|pass
'

while IFS='|' read -r check file line expected; do
    [ -z "$check" ] && continue
    rm -rf "$work/tree"
    mkdir -p "$work/tree/src" "$(dirname "$work/tree/$file")"
    printf '%s\n' "$line" >"$work/tree/$file"
    if "$checker" "$work/tree" "$check" >"$work/out" 2>&1; then got=pass; else got=fail; fi
    if [ "$got" != "$expected" ]; then
        echo "FAILED: $check, $file with '$line': expected $expected, got $got"
        sed 's/^/    /' "$work/out"
        failures=$((failures + 1))
    fi
done <<<"$cases"

if [ $failures -ne 0 ]; then
    echo "$failures case(s) failed"
    exit 1
fi
echo "all include rule cases behave"
