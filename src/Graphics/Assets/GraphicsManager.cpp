#include "Graphics/Assets/GraphicsManager.h"

#include <algorithm>

#include "Graphics/ApplicationGlobal.h"
#include "Graphics/Assets/AssetFiles.h"
#include "Graphics/Assets/CommonBitmapAssets.h"
#include "Graphics/Assets/FontAssets.h"
#include "Graphics/Assets/FontManager.h"
#include "Graphics/Assets/MusicListViewStates.h"
#include "Graphics/Assets/PCModeAssets.h"
#include "Graphics/Assets/TVModeAssets.h"
#include "Graphics/KivBitmap.h"
#include "Graphics/KivBitmaps.h"
#include "Graphics/KivColors.h"
#include "Graphics/KivFont.h"
#include "Graphics/KivFonts.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Registry/Registry.h"
#include "Platform/Windowing/ScreenCursors.h"

namespace {

// The generated collection of the program's cursors; #FF00FF is transparent.
const char* const CursorCollection = "Cursors";
constexpr uint32_t CursorKeyColor = 0xFF00FF;  // as 0xRRGGBB

struct TFreeObject {
    void operator()(TObject* object) const { TObject::Free(object); }
};

template <class T>
std::shared_ptr<T> MakeModule(T* module) {
    return std::shared_ptr<T>(module, TFreeObject());
}

// The hot spot the generator wrote for name into the collection's Source
// text ("NAME=file hotspot=x,y"); (0, 0) when there is none.
void HotSpotOf(const TKivBitmaps& collection, const std::string& name, int32_t& x, int32_t& y) {
    x = y = 0;
    const std::string& source = collection.GetSource();
    const std::string key = name + "=";
    for (size_t start = 0; start < source.size();) {
        size_t end = source.find('\n', start);
        if (end == std::string::npos)
            end = source.size();
        std::string line = source.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        start = end + 1;
        if (line.compare(0, key.size(), key) != 0)
            continue;
        const size_t at = line.find("hotspot=");
        if (at == std::string::npos)
            return;
        const std::string value = line.substr(at + 8);
        const size_t comma = value.find(',');
        if (comma == std::string::npos)
            return;
        x = static_cast<int32_t>(StrToIntDef(value.substr(0, comma), 0));
        y = static_cast<int32_t>(StrToIntDef(value.substr(comma + 1), 0));
        return;
    }
}

bool CursorImageOf(const TKivBitmaps& collection, const std::string& name,
                   Platform::Windowing::TCursorImage& out) {
    TKivBitmap* bitmap = collection.Find(name);
    if (!bitmap || bitmap->PixelFormat() != pf24bit || bitmap->ImageWidth() < 1 || bitmap->ImageHeight() < 1)
        return false;
    const TKivBitmapData& data = bitmap->GetImageData();
    out.Name = name;
    out.Width = data.Width;
    out.Height = data.Height;
    out.Argb.resize(static_cast<size_t>(data.Width) * static_cast<size_t>(data.Height));
    for (int32_t y = 0; y < data.Height; ++y) {
        const uint8_t* row = data.Row(y);
        for (int32_t x = 0; x < data.Width; ++x) {
            const uint32_t rgb =
                (uint32_t(row[x * 3 + 2]) << 16) | (uint32_t(row[x * 3 + 1]) << 8) | row[x * 3];
            out.Argb[static_cast<size_t>(y) * data.Width + x] =
                rgb == CursorKeyColor ? 0 : (0xFF000000u | rgb);
        }
    }
    HotSpotOf(collection, name, out.HotX, out.HotY);
    out.HotX = std::clamp(out.HotX, 0, out.Width - 1);
    out.HotY = std::clamp(out.HotY, 0, out.Height - 1);
    return true;
}

// The value names of the TV presentation's list-item font, by aspect ratio.
const char* const FontSizeValues[4] = {"TV43FontSize", "TV169FontSize", "TV159FontSize", "TV149FontSize"};
const char* const FontStyleValues[4] = {"TV43FontStyle", "TV169FontStyle", "TV159FontStyle",
                                        "TV149FontStyle"};

bool ReadPlayerInteger(const char* value, int32_t& result) {
    Platform::TRegistry registry;
    if (!registry.OpenKeyReadOnly("Software\\Arvelon\\KivPlayer"))
        return false;
    return registry.TryReadInteger(value, result);
}

}  // namespace

const TGraphicsManager::TCursorEntry TGraphicsManager::CursorEntries[16] = {
    {20, "CUR_ARROW"},
    {21, "CUR_ARROW_MOUSEDOWN"},
    {1, "CUR_ARROW"},
    {2, "CUR_ARROW_MOUSEDOWN"},
    {3, "CUR_SLEEP"},
    {4, "CUR_DRAG"},
    {5, "CUR_CTRL_NEUTRAL"},
    {6, "CUR_CTRL_SELECTING"},
    {7, "CUR_CTRL_DESELECTING"},
    {8, "CUR_SHIFT_NEUTRAL"},
    {9, "CUR_SHIFT_SELECTING"},
    {10, "CUR_NO_CAN_DO"},
    {11, "CUR_INVISIBLE"},
    {12, "CUR_DRAG_DELETE"},
    {13, "CUR_BEAM"},
    {14, "CUR_HAND"},
};

TGraphicsManager::TGraphicsManager(TComponent* owner) : TComponent(owner) {}

TGraphicsManager::~TGraphicsManager() = default;

TGraphicsManager* TGraphicsManager::Create(TComponent* owner) {
    auto* manager = new TGraphicsManager(owner);
    try {
        manager->Initialize();
    } catch (...) {
        TObject::Free(manager);
        throw;
    }
    return manager;
}

void TGraphicsManager::Initialize() {
    LoadCursors();
    LoadAssets(0);
}

void TGraphicsManager::LoadCursors() {
    LoadCursorTable(this, CursorEntries, "Create: Self: Failed to load cursor \"%s\"");
}

void TGraphicsManager::LoadCursorTable(const TObject* sender, std::span<const TCursorEntry> entries,
                                       const char* failureLine) {
    // Without the collection every cursor is missing, each with its line.
    std::unique_ptr<TKivBitmaps, TFreeObject> collection(new TKivBitmaps());
    TKivBitmaps& cursors = *collection;
    try {
        LoadAssetCollection(cursors, CursorCollection);
    } catch (const EResNotFound& e) {
        DWriteLn(sender, e.Message());
    }
    for (const TCursorEntry& entry : entries) {
        Platform::Windowing::TCursorImage image;
        if (CursorImageOf(cursors, entry.Name, image) &&
            Platform::Windowing::SetScreenCursor(entry.Id, image))
            continue;
        DWriteLn(nullptr, failureLine, {entry.Name});
    }
}

void TGraphicsManager::LoadAssets(uint8_t mode) {
    m_Mode = mode;
    m_FontModule.reset();
    m_PcModule.reset();
    m_TvModule.reset();
    m_FontModule = MakeModule(new TFontAssetsForm(nullptr));
    TKivBitmaps* icons = nullptr;
    if (mode == 0) {
        m_PcModule = MakeModule(new TPCModeAssetsForm(nullptr));
        icons = m_PcModule->PcIcons();
        AdjustPCFonts();
    } else if (mode == 1) {
        m_TvModule = MakeModule(new TTVModeAssetsForm(nullptr));
        icons = m_TvModule->TvIcons();
        MakeTVFlaps(*icons);
        AdjustTVFonts();
    }
    if (icons)
        MergeCommonBitmaps(*icons);
}

void TGraphicsManager::SetMode(uint8_t value) {
    if (value != m_Mode)
        LoadAssets(value);
}

void TGraphicsManager::AdjustPCFonts() {
    TFontAssetsForm& f = *m_FontModule;
    TKivFonts& display = *f.DisplayFonts();
    for (auto [key, id] : {std::pair{26, faArial10N},
                           {29, faArial10UnderlineN},
                           {30, faArial10UnderlineGN},
                           {27, faArial10GN},
                           {28, faArial10GrayN},
                           {51, faVerdana8GR}})
        display.SetFont(key, f.Font(id));
    Platform::Gdi::TFont& verdana = *TFontManager::GetVerdana();
    for (auto [id, color] :
         {std::pair{faVerdana10WhiteOnDarkGray, 0xFFFFFFu}, {faVerdana10GrayOnDarkGray, 0xA0A0A0u}}) {
        TKivFont* font = f.Font(id);
        font->SetGdiFont(verdana);
        font->GdiFont().SetColor(color);
        font->GdiFont().SetHeight(FontHeightOfPoints(10));
    }
    f.Font(faFlopN)->SetGdiFont(verdana);
    TKivFont* verdana8 = f.Font(faVerdana8N);
    verdana8->SetGdiFont(verdana);
    verdana8->GdiFont().SetHeight(FontHeightOfPoints(8));
    verdana8->GdiFont().SetStyle(0);
    for (TFontAssetId id :
         {faArial10N, faArial10GN, faArial10GrayN, faArial10UnderlineN, faArial10UnderlineGN})
        f.Font(id)->GdiFont().SetColor(0x0032FF);
}

void TGraphicsManager::AdjustTVFonts() {
    TFontAssetsForm& f = *m_FontModule;
    TKivFonts& display = *f.DisplayFonts();
    display.SetFont(26, f.Font(faVerdana10N));
    display.SetFont(27, f.Font(faVerdana10GN));
    display.SetFont(28, f.Font(faVerdana10GrayN));
    Platform::Gdi::TFont& kivFontX = *TFontManager::GetKivFontX();
    f.Font(faFlopN)->SetGdiFont(kivFontX);
    TKivFont* verdana8 = f.Font(faVerdana8N);
    verdana8->SetGdiFont(kivFontX);
    verdana8->GdiFont().SetHeight(FontHeightOfPoints(GetTVFontSize(GetAspectRatio())));
    verdana8->GdiFont().SetStyle(GetTVFontStyle(GetAspectRatio()));
    for (TFontAssetId id : {faVerdana10N, faVerdana10GN, faVerdana10GrayN}) f.Font(id)->SetBitmaps(nullptr);
}

void TGraphicsManager::MakeTVFlaps(TKivBitmaps& icons) {
    TListViewStateTable states, statesEx;
    GetListViewStates(states);
    GetListViewStatesEx(statesEx);
    auto makeFlap = [&](uint8_t first, uint8_t last) {
        const std::string name = std::string("FLAP-") + ListViewLetters[first] + ListViewLetters[last];
        if (TKivBitmap* old = icons.Find(name))
            icons.FreeOwnedBitmap(old);
        // The collection shares the node's pixels, so the node itself goes
        // as soon as it is added.
        auto* node = new TKivBitmap();
        node->SetSizeMode(smBoundsFollowImage);
        node->ChangeImageSize(16, 60, pf24bit);
        node->FillRect(TRect{0, 0, 16, 60}, ListViewPalette[last]);
        icons.Add(name, node);
        TObject::Free(node);
    };
    for (int row = 0; row < 32; ++row) {
        makeFlap(ListViewSlot(states, row, 1), ListViewSlot(states, row, 6));
        const uint8_t slot = ListViewSlot(statesEx, row, 2);
        makeFlap(slot, slot);
    }
}

void TGraphicsManager::MergeCommonBitmaps(TKivBitmaps& icons) {
    std::unique_ptr<TCommonBitmapAssetsForm, TFreeObject> module(new TCommonBitmapAssetsForm(nullptr));
    TCommonBitmapAssetsForm& common = *module;
    auto addAll = [&](TKivBitmaps& from) {
        for (int i = 0; i < from.Count(); ++i) icons.Add(from.Names(i), from.Bitmaps(i));
    };
    addAll(*common.CommonBitmaps());
    addAll(IsTVMode() ? *common.CommonTVModeBitmaps() : *common.CommonPCModeBitmaps());
}

std::shared_ptr<TKivBitmaps> TGraphicsManager::GetIcons() const {
    if (m_Mode == 0 && m_PcModule)
        return std::shared_ptr<TKivBitmaps>(m_PcModule, m_PcModule->PcIcons());
    if (m_Mode == 1 && m_TvModule)
        return std::shared_ptr<TKivBitmaps>(m_TvModule, m_TvModule->TvIcons());
    return nullptr;
}

std::shared_ptr<TKivFonts> TGraphicsManager::GetDisplayFonts() const {
    return m_FontModule ? std::shared_ptr<TKivFonts>(m_FontModule, m_FontModule->DisplayFonts()) : nullptr;
}

std::shared_ptr<TKivFonts> TGraphicsManager::GetItemFonts() const {
    return m_FontModule ? std::shared_ptr<TKivFonts>(m_FontModule, m_FontModule->ItemFonts()) : nullptr;
}

std::shared_ptr<TKivColors> TGraphicsManager::GetDisplayColors() const {
    return m_FontModule ? std::shared_ptr<TKivColors>(m_FontModule, m_FontModule->DisplayColors()) : nullptr;
}

int32_t GetTVFontSize(uint8_t aspect) {
    constexpr int32_t DefaultSize = 14;
    int32_t size = 0;
    if (aspect > 3 || !ReadPlayerInteger(FontSizeValues[aspect], size))
        return DefaultSize;
    // A stored size the screen cannot use is held to what it can.
    return std::clamp(size, 6, 72);
}

uint8_t GetTVFontStyle(uint8_t aspect) {
    int32_t style = 0;
    if (aspect > 3 || !ReadPlayerInteger(FontStyleValues[aspect], style))
        return 0;
    return style != 0 ? Platform::Gdi::fsBold : 0;
}
