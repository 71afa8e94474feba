#pragma once
// A concrete editable info panel for the tests: TTestTemplate with a body of
// three edit rows (kinds 1-3, values "abc", "def", "ghi") and a read-only
// row (kind 4, "fixed"); edits are recorded and stored in brackets. TLook
// holds what a view gives its panels: fonts 0, 16, 18 and 19 and the info
// panels' generated artwork.

#include <string>
#include <vector>

#include "Graphics/Assets/AssetFiles.h"
#include "Graphics/KivBitmaps.h"
#include "Graphics/KivFont.h"
#include "Graphics/KivFonts.h"
#include "Photo/KivPhotoInfo/KivMusicInfo.h"
#include "Platform/Classes/Component.h"

namespace KivMusicInfoFixture {

class TTestBody : public TKivMusicInfoBodyEditClass {
public:
    explicit TTestBody(TKivObjects* objects) : TKivMusicInfoBodyEditClass(objects) {
        const char* values[] = {"abc", "def", "ghi"};
        for (uint8_t kind = 1; kind <= 3; ++kind) {
            auto* row = new TKivMusicInfoEditItem(nullptr, this);
            row->SetKind(kind);
            row->SetValue(values[kind - 1]);
            AddItem(row);
        }
        auto* plain = new TKivMusicInfoItem(nullptr, this);
        plain->SetKind(4);
        plain->SetValue("fixed");
        AddItem(plain);
    }
    static TKivMusicInfoBodyClass* Make(TKivObjects* objects) { return new TTestBody(objects); }

    std::string GetKindCaption(uint8_t kind) override { return "kind " + std::to_string(kind); }
    TKivBitmap* GetKindIcon(uint8_t) override { return Bitmaps() ? Bitmaps()->Find("HideInfoR") : nullptr; }
    void ValueChanged(TKivMusicInfoItem*, const std::string& newText, std::string& result) override {
        Changes.push_back(newText);
        result = "[" + newText + "]";
    }

    std::vector<std::string> Changes;
};

class TTestTemplate : public TKivMusicInfoEditTemplate {
public:
    TTestTemplate() { CreateBody(); }
    TKivMusicInfoBodyFactory GetBodyClass() const override { return &TTestBody::Make; }
};

inline TKivFont* MakeFont(TComponent* owner, int32_t height) {
    auto* font = new TKivFont(owner);
    font->GdiFont().SetName("Verdana");
    font->GdiFont().SetHeight(height);
    font->GdiFont().SetColor(0xFFFFFF);
    // Light text on the panels' black.
    font->GdiColor = 0x000000;
    return font;
}

// The look the panels get from their view: fonts 0, 16, 18 and 19, and the
// info panels' artwork.
struct TLook {
    TComponent Owner{nullptr};
    TKivFonts* Fonts = new TKivFonts(&Owner);
    TKivFonts* NoValueFont = new TKivFonts(&Owner);
    TKivBitmaps* Bitmaps = CreateAssetCollection(&Owner, "PhotoInfoBitmaps");
    TLook() {
        for (int32_t key : {0, 16, 18, 19}) {
            Fonts->SetFont(key, MakeFont(&Owner, key == 19 ? -16 : -13));
            if (key != 16)
                NoValueFont->SetFont(key, Fonts->Font(key));
        }
    }
};

}  // namespace KivMusicInfoFixture
