#pragma once
// KivPlayer's own settings: the values under "\Software\Arvelon\KivPlayer" of
// the current user's registry (the panel options, the keyboard-hook switch,
// the source configuration blobs), its shared data folder, and the removal of
// the platform's native-media-player entries of its keys.
//
// Each call opens its own registry cursor and swallows registry failures:
// they give the empty or false answer, and the caller applies its default.
// Readers create "\Software\Arvelon" when it is missing but never the player
// key; writers create both. Booleans are stored as one-byte binary values
// (0 or 1), not as integers.
//
// The store has one root, the current user's; every caller used that root,
// so the routines take no root argument.

#include <string>

// The string value; "" when the key or value is missing or not a string.
std::string ReadPlayerString(const std::string& name);
// Copies the binary value into buffer; true only when it holds exactly size
// bytes (the buffer is left alone otherwise).
bool ReadPlayerBinary(const std::string& name, void* buffer, int size);
// Writes size bytes as a binary value, creating the player key; true when
// written.
bool WritePlayerBinary(const std::string& name, const void* buffer, int size);
// Writes a string value, creating the player key; true when written.
bool WritePlayerString(const std::string& name, const std::string& value);
// ReadPlayerBinary of one byte: value := the byte is not 0.
bool ReadPlayerBool(const std::string& name, bool& value);
// WritePlayerBinary of one byte, 1 or 0.
bool WritePlayerBool(const std::string& name, bool value);
// Deletes the value; false when the player key does not open or the value
// is not there.
bool DeletePlayerValue(const std::string& name);
// The player's shared data folder as a drive path, without a trailing
// backslash ("C:\usr\local\share\Arvelon\KivPlayer"): "Arvelon/KivPlayer" under the
// first absolute folder of $XDG_DATA_DIRS (by default /usr/local/share). ""
// when that folder has no drive.
std::string GetPlayerDataFolder();
// Deletes the key "\Software\Microsoft\Keyboard\Native Media Players\<name>";
// true when it was there and is gone. A name that is empty or holds a
// backslash names no single entry and is refused.
bool RemoveNativeMediaPlayer(const std::string& name);
