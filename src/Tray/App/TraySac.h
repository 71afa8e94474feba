#pragma once
// Unit TraySac: TKivTraySac, KivTray's channel with the music centre, and
// the reader of the centre's file notices.
//
// The centre reports a file it changed on its share as "NetMusicFileChanged"
// or "PhotoFileChanged": a string list of one line, the file as the centre
// names it (below its own root "E:\zq-share"). ReadDeviceFileChange turns it
// into the path the PC reaches; anything else (no line, two lines, another
// property) is no change. The value is outside input: a path the sync
// database does not pair is dropped by the caller, and the copy engine
// refuses anything but an absolute drive path without "..".

#include <optional>
#include <string>

#include "KivMediaCommunication/KivLinkMediaAccess.h"
#include "Platform/Classes/Stream.h"
#include "Tray/Sync/DbCommand.h"

// The properties KivTray subscribes to, in order.
inline constexpr const char* TraySacProperties[] = {
    "SoftwareVersionsEx",  "ClientConnected",  "ClientDisconnected",     "ClientAlive",         "MacIPAdress",
    "NetMusicFileChanged", "PhotoFileChanged", "NetMusicFileCollection", "PhotoFileCollection",
};

// The centre's own name of its share's root, replaced without regard to case.
inline constexpr const char* CentreShareRoot = "E:\\ZQ-SHARE";

struct TDeviceFileChange {
    TSyncSection Section = TSyncSection::Music;
    std::string DevicePath;
};

// The change a file notice names: for "NetMusicFileChanged" (music) and
// "PhotoFileChanged" (photo) holding exactly one line, that line with its
// first CentreShareRoot replaced by mediaPath (the share's root as the PC
// reaches it; a trailing "\" of it is not doubled). Nothing otherwise.
std::optional<TDeviceFileChange> ReadDeviceFileChange(const std::string& name, TStream& stream,
                                                      const std::string& mediaPath);

class TKivTraySac : public TKivLinkMediaSac {
public:
    using TKivLinkMediaSac::TKivLinkMediaSac;
    // Subscribes to TraySacProperties in order.
    void SubscribeAll();
};
