#pragma once
// Unit FlashPlayer: TFlashPlayer, the on-screen guide of a browser: a black
// panel showing a guide movie in the user's language, chosen on a language
// page and kept in device setting 18 (the language code). The browser form
// owns one guide of a class derived from TFlashPlayer (TOnScreenGuide) and
// passes it the remote's keys while the guide is shown.
//
// Language codes by index: 0 "" (none chosen), 1 "UK", 2 "DK", 3 "SV", 4 "D",
// 5 "NL", 6 "F", 7 "E", 8 "I", 9 "POR".
//
// Movies live in the folder "Guide" of the program's folder (never the
// current folder): the language page "Guide/language.swf", the guide of a
// language "Guide/<code>/<code>_<guide name>" ("Guide/UK/UK_photo.swf").
//
// Life cycle: build with TFlashPlayer::Create<T>(...), which runs
// AfterConstruction: the player comes from CreateMoviePlayer, the language
// from setting 18, and the guide of that language is loaded when the class
// names a guide. The panel's Present flag tells the player that the guide is
// on screen. Errors of the player and of the setting are logged (DWriteLn)
// and never leave the panel's operations: a guide without movies stays an
// empty black panel.
//
// Ownership: the panel owns its player.
// Thread: main thread, like every node.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "Browser/Pages/MoviePlayer.h"
#include "Graphics/MusicDisplay.h"

class TFlashPlayer : public TPresentKivBitmap {
public:
    static constexpr int32_t MaxMovieHeight = 400;
    static constexpr int32_t MaxMovieWidth = 65535;
    static constexpr int32_t LanguageCount = 10;
    static const std::array<const char*, LanguageCount> LanguageCodes;
    // The device setting that keeps the chosen code.
    static constexpr int GuideLanguageSetting = 18;

    template <class T, class... TArgs>
    static T* Create(TArgs&&... args) {
        T* player = new T(std::forward<TArgs>(args)...);
        player->AfterConstruction();
        return player;
    }

    ~TFlashPlayer() override;
    void BeforeDestruction() override;
    // The second construction step: see the unit's comment. Never raises.
    virtual void AfterConstruction();

    TMoviePlayer* Flash() const { return m_Flash.get(); }
    uint8_t Language() const { return m_Language; }

    // The file name part of the browser's guide movie ("" for none).
    virtual void GetGuideName(std::string& name) = 0;
    // Sets the movie variable name to "-" + value, then to value, so the
    // movie sees a change even when the same value comes twice.
    virtual void SetFlashVariable(const std::string& name, const std::string& value);
    // SetFlashVariable("flashCommand", value); errors are logged.
    virtual void FlashCommand(const std::string& value);
    void CommandUp() { FlashCommand("up"); }
    void CommandDown() { FlashCommand("down"); }
    void CommandLeft() { FlashCommand("left"); }
    void CommandRight() { FlashCommand("right"); }
    // Loads the language page; with a language chosen, moves its clip
    // "_root.language" to that language's frame.
    void ShowLanguagePage();
    // Takes the language of the frame the language page shows (frames 0 to 8
    // stand for indexes 1 to 9; any other frame chooses nothing), stores it
    // and loads its guide.
    void SelectLanguage();
    // Stores index (0 to 9; others are refused) and writes its code into
    // setting 18.
    void SetLanguage(uint8_t index);
    // The native file of index's guide: the language page for 0 (and for an
    // index outside the table), else the language's guide of GetGuideName.
    std::string GetGuideFile(uint8_t index);
    // The folder of the movies, with a trailing separator.
    static std::string GuideFolder();
    static std::string LanguagePageFile();

    // The movie first collapses, the panel takes the bounds, then the movie
    // gets height min(MaxMovieHeight, height) at the top and the full width,
    // or MaxMovieWidth centred when the panel is wider.
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
    // Tells the player that the guide came on screen or left it.
    void ChangePresent(bool value) override;

protected:
    explicit TFlashPlayer(TKivObjects* objects = nullptr);
    // The player of the movies: the desktop player here; tests hand in their own.
    virtual std::unique_ptr<TMoviePlayer> CreateMoviePlayer();

private:
    void LoadGuide();
    void Log(const std::string& operation, const std::exception& error) const;

    std::unique_ptr<TMoviePlayer> m_Flash;
    uint8_t m_Language = 0;
};

// The browser form's own guide. It names no guide movie: a browser that wants
// one derives from it and answers GetGuideName.
class TOnScreenGuide : public TFlashPlayer {
public:
    // Build with TFlashPlayer::Create<TOnScreenGuide>().
    explicit TOnScreenGuide(TKivObjects* objects = nullptr) : TFlashPlayer(objects) {}
    void GetGuideName(std::string& name) override { name.clear(); }
};
