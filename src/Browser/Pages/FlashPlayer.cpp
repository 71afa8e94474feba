#include "Browser/Pages/FlashPlayer.h"

#include <algorithm>
#include <exception>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"

namespace {

constexpr const char* LanguageClip = "_root.language";
// Frames of the language page that stand for a language: 0 to 8 for the
// indexes 1 to 9.
constexpr int32_t LanguageFrames = 9;

}  // namespace

const std::array<const char*, TFlashPlayer::LanguageCount> TFlashPlayer::LanguageCodes = {
    "", "UK", "DK", "SV", "D", "NL", "F", "E", "I", "POR"};

TFlashPlayer::TFlashPlayer(TKivObjects* objects) : TPresentKivBitmap(objects) {
    SetColor(0);
}

TFlashPlayer::~TFlashPlayer() = default;

void TFlashPlayer::BeforeDestruction() {
    TPresentKivBitmap::BeforeDestruction();
    m_Flash.reset();
}

void TFlashPlayer::Log(const std::string& operation, const std::exception& error) const {
    DWriteLn(this, operation + ": " + error.what());
}

std::unique_ptr<TMoviePlayer> TFlashPlayer::CreateMoviePlayer() {
    return std::make_unique<TDesktopMoviePlayer>();
}

void TFlashPlayer::AfterConstruction() {
    try {
        m_Flash = CreateMoviePlayer();
    } catch (const std::exception& e) {
        Log("Create", e);
    }
    try {
        const std::string code = TKivLinkMediaRegistry().ReadString(GuideLanguageSetting);
        m_Language = 0;
        for (uint8_t index = 0; index < LanguageCount; ++index)
            if (code == LanguageCodes[index])
                m_Language = index;
    } catch (const std::exception& e) {
        Log("Create", e);
    }
    try {
        LoadGuide();
    } catch (const std::exception& e) {
        Log("Create", e);
    }
}

void TFlashPlayer::LoadGuide() {
    std::string name;
    GetGuideName(name);
    if (!name.empty() && m_Flash)
        m_Flash->LoadMovie(0, GetGuideFile(m_Language));
}

std::string TFlashPlayer::GuideFolder() {
    return GetApplicationPath() + "Guide/";
}

std::string TFlashPlayer::LanguagePageFile() {
    return GuideFolder() + "language.swf";
}

std::string TFlashPlayer::GetGuideFile(uint8_t index) {
    if (index == 0 || index >= LanguageCount)
        return LanguagePageFile();
    std::string name;
    GetGuideName(name);
    const std::string code = LanguageCodes[index];
    return GuideFolder() + code + "/" + code + "_" + name;
}

void TFlashPlayer::SetFlashVariable(const std::string& name, const std::string& value) {
    if (!m_Flash)
        throw EMoviePlayerUnsupported("SetFlashVariable: no movie player");
    m_Flash->SetVariable(name, "-" + value);
    m_Flash->SetVariable(name, value);
}

void TFlashPlayer::FlashCommand(const std::string& value) {
    try {
        SetFlashVariable("flashCommand", value);
    } catch (const std::exception& e) {
        Log("FlashCommand", e);
    }
}

void TFlashPlayer::ShowLanguagePage() {
    if (!m_Flash)
        return;
    try {
        m_Flash->LoadMovie(0, LanguagePageFile());
        if (m_Language != 0)
            m_Flash->GotoFrame(LanguageClip, m_Language - 1);
    } catch (const std::exception& e) {
        Log("ShowLanguagePage", e);
    }
}

void TFlashPlayer::SelectLanguage() {
    if (!m_Flash)
        return;
    try {
        const int32_t frame = m_Flash->CurrentFrame(LanguageClip);
        // The frame comes from the movie: only the language frames choose.
        if (frame < 0 || frame >= LanguageFrames)
            return;
        SetLanguage(static_cast<uint8_t>(frame + 1));
        LoadGuide();
    } catch (const std::exception& e) {
        Log("SelectLanguage", e);
    }
}

void TFlashPlayer::SetLanguage(uint8_t index) {
    if (index >= LanguageCount) {
        DWriteLn(this, "SetLanguage: no language " + std::to_string(index));
        return;
    }
    m_Language = index;
    try {
        if (!TKivLinkMediaRegistry().WriteString(GuideLanguageSetting, LanguageCodes[index]))
            DWriteLn(this, "SetLanguage: the language could not be stored");
    } catch (const std::exception& e) {
        Log("SetLanguage", e);
    }
}

void TFlashPlayer::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    if (m_Flash)
        m_Flash->SetBounds(0, 0, 0, 0);
    TPresentKivBitmap::SetBounds(left, top, width, height);
    if (!m_Flash)
        return;
    const int32_t movieHeight = std::min(MaxMovieHeight, height);
    if (width > MaxMovieWidth)
        m_Flash->SetBounds((width - MaxMovieWidth) / 2, 0, MaxMovieWidth, movieHeight);
    else
        m_Flash->SetBounds(0, 0, width, movieHeight);
}

void TFlashPlayer::ChangePresent(bool value) {
    TPresentKivBitmap::ChangePresent(value);
    if (!m_Flash)
        return;
    try {
        m_Flash->SetShown(value);
    } catch (const std::exception& e) {
        Log("ChangePresent", e);
    }
}
