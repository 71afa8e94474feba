#pragma once
// The name of the source that the panel hid to make room for another (a
// music source hidden while photos show): the player key's string value
// "HiddenSourceName", empty when none. The source control stores it when it
// hides a source and reopens that source when the one in front closes.

#include <string>

std::string GetHiddenSourceName();
// An empty name clears it.
void SaveHiddenSourceName(const std::string& name);
