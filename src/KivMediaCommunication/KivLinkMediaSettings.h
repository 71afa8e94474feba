#pragma once
// The runtime package's connection settings: the music centre's server and
// share, the user of the share, the centre's addresses (the IP/MAC pool) and
// the address the user entered last.
//
// Everything but the password lives in the registry under KivLinkMediaKey:
//   "ServerName"     string  the server (an IP address or a name)
//   "ShareName"      string  the share on that server
//   "UserName"       string  the share's user
//   "IpMacPool"      string  "<MAC> <IP>" lines, newest first, at most
//                            KivLinkIpMacPoolLimit
//   "LastEnteredIP"  string  the address typed last into the address dialog
// The password is kept only in the user's secret store (Platform/System/
// SecretStore.h) under KivLinkPasswordKey: never in the registry, never in a
// trace.
//
// Thread: any; the secret store is used under a lock.

#include <memory>
#include <string>

#include "Platform/Classes/Strings.h"
#include "Platform/System/SecretStore.h"

inline constexpr int KivLinkIpMacPoolLimit = 16;
extern const char* const KivLinkPasswordKey;

// False (and both '') when no server is configured.
bool GetServerInformation(std::string& server, std::string& share);
bool SetServerInformation(const std::string& server, const std::string& share);

// The password comes from the secret store; '' when none is kept or the store
// cannot be opened. False when no user is configured.
bool GetUserInformation(std::string& user, std::string& password);
// An empty password removes the kept one. False when the user could not be
// written or the password could not be kept (it is then kept nowhere).
bool SetUserInformation(const std::string& user, const std::string& password);

// The store SetUserInformation and GetUserInformation use: by default
// Platform::OpenSecretStore(), opened at first use. Tests hand in their own;
// nullptr returns to the default.
void SetKivSecretStore(std::unique_ptr<Platform::TSecretStore> store);

// The centre's addresses, pairwise: ips[i] belongs to macs[i].
void GetKivLinkMediaIpMacPool(TStrings& ips, TStrings& macs);
// Takes the lines of the centre's "MacIPAdress" property ("MAC=<mac>" each
// followed by "IP=<ip>"), puts the well-formed pairs first in the pool and
// drops older entries of the same MAC. Malformed lines are skipped. Answers
// how many pairs were taken.
int UpdateKivLinkMediaIpMacPool(TStrings& lines);

std::string LastEnteredIP();
void SetLastEnteredIP(const std::string& address);

// The share is reachable through drive (0 = the configured share drive): the
// drive is in the drive table and ready and the share's root folder exists
// on it.
bool ValidateMappedDrive(char drive);
// This installation is a PC that uses a networked music centre (product type 2).
bool IsKivLinkMediaClient();

// Syntax checks for addresses from the centre or the user.
bool IsIpAddressText(const std::string& text);
bool IsMacAddressText(const std::string& text);
