#include "Tray/App/TaskIcon.h"

#include <exception>

#include "Graphics/Assets/AssetFiles.h"
#include "Graphics/KivBitmap.h"
#include "Graphics/KivBitmaps.h"
#include "Platform/Text/TextUtils.h"

using namespace Platform::Windowing;

namespace {

// The first count characters of UTF-8 text (a character is never split).
std::string FirstCharacters(const std::string& text, size_t count) {
    size_t end = 0;
    size_t characters = 0;
    while (end < text.size() && characters < count) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        ++characters;
    }
    return text.substr(0, end);
}

TIcon FromBitmap(TKivBitmap& bitmap) {
    TIcon icon;
    icon.Width = bitmap.ImageWidth();
    icon.Height = bitmap.ImageHeight();
    if (icon.Width <= 0 || icon.Height <= 0)
        return TIcon{};
    icon.Pixels.reserve(size_t(icon.Width) * size_t(icon.Height));
    for (int32_t y = 0; y < icon.Height; ++y)
        for (int32_t x = 0; x < icon.Width; ++x) {
            const uint32_t bgr = bitmap.GetPixel(x, y);  // 0x00BBGGRR
            icon.Pixels.push_back(0xFF000000u | ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF));
        }
    return icon;
}

struct TFreeBitmap {
    void operator()(TKivBitmap* bitmap) const { TObject::Free(bitmap); }
};

}  // namespace

TIcon LoadTaskIconImage(TKivBitmaps* collection, const std::string& name) {
    TKivBitmap* bitmap = collection ? collection->Find(name) : nullptr;
    return bitmap ? FromBitmap(*bitmap) : TIcon{};
}

TIcon LoadTaskIconFile(const std::string& fileName) {
    std::unique_ptr<TKivBitmap, TFreeBitmap> bitmap(new TKivBitmap());
    try {
        bitmap->LoadFromFile(fileName);
    } catch (const std::exception&) {
        return TIcon{};
    }
    return FromBitmap(*bitmap);
}

TTaskIcon::TTaskIcon(TComponent* owner) : TComponent(owner) {
    m_Window.Create(*this);
}

TTaskIcon::~TTaskIcon() = default;

void TTaskIcon::BeforeDestruction() {
    if (m_Active)
        SetActive(false);
    StopTimer();
    TComponent::BeforeDestruction();
}

TTrayArea& TTaskIcon::Area() {
    if (!m_Area)
        m_Area = CreateTrayArea(*this);
    return *m_Area;
}

TTrayIconData TTaskIcon::NotifyData() const {
    TTrayIconData data;
    data.Id = m_TaskIconID;
    switch (m_State) {
        case TIconState::tiEnabled:
            data.Icon = m_Icon;
            break;
        case TIconState::tiDisabled:
            data.Icon = m_DisabledIcon;
            break;
        case TIconState::tiAnimated:
            data.Icon = m_AnimationIcon;
            break;
    }
    data.Tip = m_ShowHint ? FirstCharacters(m_Hint, MaxTipLength) : std::string();
    data.Title = "KivTray";
    return data;
}

void TTaskIcon::SetActive(bool value) {
    if (value == m_Active)
        return;
    if (value) {
        m_Frame = 0;
        LoadFrame();
        if (m_State == TIconState::tiAnimated)
            StartTimer();
        m_Active = Area().Add(NotifyData());
    } else {
        StopTimer();
        if (Area().Delete(m_TaskIconID))
            m_Active = false;
    }
}

void TTaskIcon::Modify() {
    if (m_Active)
        Area().Modify(NotifyData());
}

void TTaskIcon::SetIcon(const TIcon& value) {
    m_Icon = value;
    Modify();
}

void TTaskIcon::SetDisabledIcon(const TIcon& value) {
    m_DisabledIcon = value;
    Modify();
}

void TTaskIcon::SetTaskIconID(uint32_t value) {
    if (value == m_TaskIconID)
        return;
    // The desktop knows the icon by its id: a shown icon moves to the new one.
    if (m_Active) {
        Area().Delete(m_TaskIconID);
        m_TaskIconID = value;
        m_Active = Area().Add(NotifyData());
    } else {
        m_TaskIconID = value;
    }
}

void TTaskIcon::SetHint(const std::string& value) {
    m_Hint = value;
    Modify();
}

void TTaskIcon::SetShowHint(bool value) {
    m_ShowHint = value;
    Modify();
}

void TTaskIcon::SetState(TIconState value) {
    if (value == m_State)
        return;
    if (value == TIconState::tiAnimated) {
        m_Frame = 0;
        LoadFrame();
        if (m_Active)
            StartTimer();
    } else if (m_State == TIconState::tiAnimated && m_Active) {
        StopTimer();
    }
    m_State = value;
    Modify();
}

void TTaskIcon::SetIconList(const std::vector<std::string>& value) {
    m_IconList = value;
    if (m_Frame >= static_cast<int32_t>(m_IconList.size()))
        m_Frame = 0;
}

void TTaskIcon::SetInterval(int32_t value) {
    m_Interval = value;
    if (m_Active && m_State == TIconState::tiAnimated) {
        StartTimer();
        m_Frame = 0;
        LoadFrame();
        Modify();
    }
}

void TTaskIcon::Reinstall() {
    Area().Delete(m_TaskIconID);
    m_Active = Area().Add(NotifyData());
}

void TTaskIcon::StartTimer() {
    m_TimerRunning = Platform::SetTimer(m_Window.Handle(), AnimationTimerId,
                                        static_cast<uint32_t>(m_Interval > 0 ? m_Interval : 1));
}

void TTaskIcon::StopTimer() {
    if (m_TimerRunning)
        Platform::KillTimer(m_Window.Handle(), AnimationTimerId);
    m_TimerRunning = false;
}

void TTaskIcon::LoadFrame() {
    if (m_Frame < 0 || m_Frame >= static_cast<int32_t>(m_IconList.size()))
        return;
    const std::string name = UpperCase(m_IconList[size_t(m_Frame)]);
    if (m_WhereIcons) {
        if (m_Icons == nullptr) {
            try {
                m_Icons = CreateAssetCollection(this, "TrayIcons");
            } catch (const EResNotFound&) {
                return;
            }
        }
        m_AnimationIcon = LoadTaskIconImage(m_Icons, name);
    } else {
        m_AnimationIcon = LoadTaskIconFile(name);
    }
}

void TTaskIcon::NextFrame() {
    if (m_IconList.empty())
        return;
    m_Frame = m_Frame + 1 >= static_cast<int32_t>(m_IconList.size()) ? 0 : m_Frame + 1;
    LoadFrame();
    Modify();
    if (m_State == TIconState::tiAnimated && m_Active && OnAnimate)
        OnAnimate(this);
}

void TTaskIcon::HandleMessage(Platform::TMessage& message) {
    if (message.Msg == Platform::WM_TIMER && message.WParam == AnimationTimerId)
        NextFrame();
}

void TTaskIcon::TrayClick(uint32_t id, TTrayClick click, TTaskIconPoint screen) {
    if (id != m_TaskIconID)
        return;
    switch (click) {
        case TTrayClick::Left:
            if (OnClick)
                OnClick(this);
            break;
        case TTrayClick::Double:
            if (OnDblClick)
                OnDblClick(this);
            break;
        case TTrayClick::Right:
            if (OnRightClick)
                OnRightClick(this, screen);
            break;
    }
}

void TTaskIcon::TrayRestarted() {
    if (m_Active)
        Reinstall();
}
