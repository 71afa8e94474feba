#pragma once
// The runtime library's 8-bit string helpers, on UTF-8 text.
//
// "Ansi" functions follow the user's language rules through ICU: case mapping
// is full Unicode case mapping, and comparison is collation with the root
// (CLDR) order, so "Äpfel" sorts before "Birne". AnsiCompareText compares at
// secondary strength: case is ignored, accents are not ("ÉCLAIR" equals
// "éclair", "Eclair" does not). AnsiCompareStr compares at tertiary strength
// and breaks collation ties by code points, so it answers 0 only for equal
// text. The root order is used instead of the process locale so that lists
// sort the same on every machine.
//
// The plain functions (CompareText, SameText, UpperCase, LowerCase) touch only
// ASCII letters, as in the runtime library; GUID and protocol texts use them.
//
// Bytes that are not valid UTF-8 never raise: they count as U+FFFD.
// Thread-safe; the collators are kept per thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A wide string at the places the suite meets UTF-16 APIs.
using WideString = std::u16string;

std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
// < 0, 0, > 0; case-insensitive collation.
int AnsiCompareText(std::string_view s1, std::string_view s2);
// The same comparison under its C-library name.
int AnsiStrIComp(std::string_view s1, std::string_view s2);
bool AnsiSameText(std::string_view s1, std::string_view s2);
// < 0, 0, > 0; case-sensitive collation (lower case before upper case).
int AnsiCompareStr(std::string_view s1, std::string_view s2);
bool AnsiSameStr(std::string_view s1, std::string_view s2);

// ASCII-only case: bytes 'a'..'z' / 'A'..'Z'; other bytes compare as bytes.
int CompareText(std::string_view s1, std::string_view s2);
bool SameText(std::string_view s1, std::string_view s2);
// Byte comparison.
int CompareStr(std::string_view s1, std::string_view s2);
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);

// Remove the characters up to ' ' (controls and blanks) at the ends.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// Decodes the UTF-8 character at pos and moves pos past it. A malformed or
// truncated sequence gives U+FFFD and moves pos by one byte. pos must be
// below s.size().
char32_t NextCodePoint(std::string_view s, size_t& pos);
// Appends the UTF-8 form of cp (U+FFFD for surrogates and values above U+10FFFF).
void AppendUtf8(std::string& out, char32_t cp);
bool IsValidUtf8(std::string_view s);

// The Windows-1252 code of a character (glyph fonts index their glyphs by it);
// characters outside that code page give fallback.
uint8_t CodePointToWin1252(char32_t cp, uint8_t fallback = '?');
// The character of a Windows-1252 code; the five unassigned codes (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) map to the C1 controls of the same value.
char32_t Win1252ToCodePoint(uint8_t code);
// Whole texts: UTF-8 to Windows-1252 bytes ('?' for what does not fit) and back.
std::string Utf8ToWin1252(std::string_view s);
std::string Win1252ToUtf8(std::string_view s);

// The longest prefix of s of at most maxBytes bytes that ends on a character
// boundary (a multi-byte character is never split).
std::string CutToBytes(std::string_view s, size_t maxBytes);

// UTF-8 <-> UTF-16. Malformed input becomes U+FFFD.
WideString Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);
