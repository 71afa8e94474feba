// TVelmorIpc continued: the guide-language check.

#include <cstdlib>

#include "Platform/Registry/Registry.h"
#include "Player/Nodes/IpcVelmor.h"

namespace {

constexpr const char* GuideLanguageValue = "GuideLanguage";
constexpr const char* DefaultLanguage = "EN";

std::string Upper(const std::string& text) {
    std::string upper = text;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

}  // namespace

const std::vector<std::string>& TVelmorIpc::SupportedLanguages() {
    static const std::vector<std::string> languages{"EN", "DA", "DE", "NL", "FR", "IT",   "ES", "PT",
                                                    "SV", "NO", "FI", "IS", "PL", "CS",   "HU", "RU",
                                                    "EL", "TR", "JA", "KO", "ZH", "ZHHK", "AR", "HE"};
    return languages;
}

std::string TVelmorIpc::MatchLanguage(const std::string& text) {
    std::string code = Upper(text.substr(0, 2));
    if (code == "ZH")
        code = Upper(text.substr(0, 3)) == "ZHH" ? "ZHHK" : "ZH";
    for (const std::string& language : SupportedLanguages())
        if (language == code)
            return language;
    return "";
}

std::string TVelmorIpc::DesktopLanguage() {
    const char* locale = std::getenv("LC_MESSAGES");
    if (!locale || !*locale)
        locale = std::getenv("LANG");
    if (!locale || !*locale)
        return "";
    // language[_territory][.codeset][@modifier]
    const std::string text = locale;
    const size_t languageEnd = text.find_first_of("_.@");
    std::string result = Upper(text.substr(0, languageEnd));
    if (languageEnd != std::string::npos && text[languageEnd] == '_' && languageEnd + 1 < text.size())
        result += Upper(text.substr(languageEnd + 1, 1));
    return result;
}

void TVelmorIpc::CheckGuideLanguage() {
    try {
        Platform::TRegistry registry;
        if (!registry.OpenKey(BehaviourKey, true))
            return;
        const std::string value = registry.ReadStringDef(GuideLanguageValue, DefaultLanguage);
        if (value.empty()) {
            const std::string desktop = DesktopLanguage();
            const std::string matched = desktop.empty() ? "" : MatchLanguage(desktop);
            registry.WriteString(GuideLanguageValue, matched.empty() ? DefaultLanguage : matched);
        } else if (MatchLanguage(value).empty()) {
            registry.WriteString(GuideLanguageValue, DefaultLanguage);
        }
    } catch (const std::exception&) {
        // The guide keeps whatever language it had.
    }
}
