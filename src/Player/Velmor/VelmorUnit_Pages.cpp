// TVelmor continued: the keys, gaps and sections, the pages and their turns,
// and how the pages follow the active source.

#include <algorithm>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "Player/App/PlayerRegistry.h"
#include "Player/Velmor/VelmorUnit.h"

namespace {

constexpr int32_t PadSide = 33;

std::unique_ptr<TKivDibEmpty> Filler(int32_t width, int32_t height) {
    auto gap = std::make_unique<TKivDibEmpty>();
    gap->SetSize(width, height);
    gap->SetColor(0);
    return gap;
}

bool GuideInstalled() {
    int32_t value = 0;
    return ReadPlayerBinary("GuideInstalled", &value, sizeof value) && value != 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Keys

void TVelmor::BuildKeys() {
    TKeys& k = m_Keys;
    auto key = [this](const char* name) {
        auto button = std::make_unique<TButtonAsset>(m_Assets);
        button->SetName(name);
        return button;
    };
    auto pad = [this](const char* name) {
        auto button = std::make_unique<TGroupButtonAsset>(m_Assets);
        button->SetName(name);
        return button;
    };
    k.Logo = key("Logo");
    k.Logo->SetCursor(-21);
    k.Separator = std::make_unique<TKivDib>();
    if (TKivDib* streg = m_Assets.Misc ? m_Assets.Misc->Find("Streg") : nullptr)
        k.Separator->Assign(streg);
    k.Standby = key("Prik");
    k.Setup = key("Setup");
    k.Stop = key("TheStop");
    k.VolUp = key("VolUp");
    k.VolDown = key("VolDown");
    k.Language = key("Language");
    k.SourcesKey = key("Sources");
    k.Exit = key("Exit");
    k.Record = key("Record");
    k.Info = key("Info");
    k.Av = key("Av");
    k.Sound = key("Sound");
    k.Config = key("Config");
    k.Hold = key("Hold");
    k.Random = key("Random");
    k.Scan = key("Scan");
    k.Blank = Filler(k.Exit->GetWidth(), k.Exit->GetHeight());
    k.Guide = std::make_unique<TButtonAsset>(m_Assets);
    if (GuideInstalled())
        k.Guide->SetName("Guide");
    else
        k.Guide->Assign(k.Blank.get());  // a blank key of the same size
    k.Mute = std::make_unique<TSourceAsset>(m_Assets);
    k.Mute->SetName("Mute");
    k.Mute->SetArrows(true);
    k.MuteHP = std::make_unique<TSourceAsset>(m_Assets);
    k.MuteHP->SetName("MuteHP");
    k.MuteHP->SetArrows(true);
    k.CurrentMute = k.Mute.get();

    k.PadTop = pad("PadTop");
    k.PadBottom = pad("PadBottom");
    k.PadLeft = pad("PadLeft");
    k.PadRight = pad("PadRight");
    k.PadStop = pad("PadStop");
    k.PadLeftUp = pad("PadLeftUp");
    k.PadLeftDown = pad("PadLeftDown");
    k.PadRightUp = pad("PadRightUp");
    k.PadRightDown = pad("PadRightDown");
    for (TGroupButtonAsset* left : {k.PadLeft.get(), k.PadLeftUp.get(), k.PadLeftDown.get()})
        left->Crop(0, 0, PadSide, left->GetHeight());
    for (TGroupButtonAsset* right : {k.PadRight.get(), k.PadRightUp.get(), k.PadRightDown.get()})
        right->Crop(right->GetWidth() - PadSide, 0, PadSide, right->GetHeight());
    k.PadStop->Crop(PadSide, 0, k.PadStop->GetWidth() - 2 * PadSide, k.PadStop->GetHeight());
    k.PadTopCropped = IsKivLinkPcHardwarePresent();
    if (k.PadTopCropped) {
        k.PadTop->Crop(PadSide, 0, k.PadTop->GetWidth() - 2 * PadSide, k.PadTop->GetHeight());
        k.PadBottom->Crop(PadSide, 0, k.PadBottom->GetWidth() - 2 * PadSide, k.PadBottom->GetHeight());
    }
    auto row = [](std::initializer_list<TKivDib*> items) {
        auto group = std::make_unique<TKivDibHGroup>();
        for (TKivDib* item : items) group->Items().Add(item);
        group->Rebuild();
        return group;
    };
    k.UpperRow = row({k.PadLeftUp.get(), k.PadTop.get(), k.PadRightUp.get()});
    k.MiddleRow = row({k.PadLeft.get(), k.PadStop.get(), k.PadRight.get()});
    k.LowerRow = row({k.PadLeftDown.get(), k.PadBottom.get(), k.PadRightDown.get()});

    k.Gap3 = Filler(136, 3);
    k.Gap10 = Filler(136, 10);
    k.Gap60 = Filler(136, 60);
    k.Gap16 = Filler(136, 16);
    k.PaletteGap10 = Filler(136, 10);
    k.PaletteGap3 = Filler(136, 3);
    k.PaletteFiller = Filler(136, 0);
    k.HoldGap = Filler(k.Blank->GetWidth(), 170);
    k.BottomFiller = Filler(136, 0);
    k.BlankPage = Filler(136, 600);

    m_DisplayImage = std::make_unique<TKivDib>();
    if (TKivDib* box = m_Assets.FindButtonImage("DisplayBox"))
        m_DisplayImage->Assign(box);
    else if (TKivDib* box2 = m_Assets.Misc ? m_Assets.Misc->Find("DisplayBox") : nullptr)
        m_DisplayImage->Assign(box2);
    m_DisplayBox = m_DisplayImage.get();
    TKivDib* view = m_DisplayBox->GetView();
    const int32_t displayHeight = std::max(view->GetHeight() * 2 - 4, 2);
    m_DisplayBitmap.SetSize(std::max(view->GetWidth(), 1), displayHeight);
    m_DisplayBitmap.FillRect(0, 0, m_DisplayBitmap.GetWidth(), displayHeight, 0);
    if (m_Assets.Font) {
        int32_t width = 0, height = 0;
        MeasureText(*m_Assets.Font, "X", width, height);
        if (width > 0 && height > 0) {
            m_GlyphWidth = width;
            m_GlyphHeight = height;
        }
    }
    BindKeys();
}

bool TVelmor::GetKeyActive(TSourcesKey key) {
    switch (key) {
        case TSourcesKey::Config:
            return m_Keys.Config->GetActive();
        case TSourcesKey::Av:
            return m_Keys.Av->GetActive();
        case TSourcesKey::Info:
            return m_Keys.Info->GetActive();
        case TSourcesKey::Random:
            return m_Keys.Random->GetActive();
        case TSourcesKey::Scan:
            return m_Keys.Scan->GetActive();
    }
    return false;
}

void TVelmor::SetKeyActive(TSourcesKey key, bool value) {
    TButtonAsset* button = nullptr;
    bool rollover = false;
    switch (key) {
        case TSourcesKey::Config:
            button = m_Keys.Config.get();
            break;
        case TSourcesKey::Av:
            button = m_Keys.Av.get();
            break;
        case TSourcesKey::Info:
            button = m_Keys.Info.get(), rollover = true;
            break;
        case TSourcesKey::Random:
            button = m_Keys.Random.get(), rollover = true;
            break;
        case TSourcesKey::Scan:
            button = m_Keys.Scan.get(), rollover = true;
            break;
    }
    if (!button)
        return;
    button->SetActive(value);
    if (rollover)
        button->SetRollover(value);
}

void TVelmor::HideMuteArrows() {
    m_Keys.Mute->SetArrows(false);
    m_Keys.MuteHP->SetArrows(false);
}

// ---------------------------------------------------------------------------
// Sections

int32_t TVelmor::RecordFlagsOf(TSource* source) {
    return source && source->GetDevice() ? source->GetDevice()->RecordFlags : 0;
}

int32_t TVelmor::InfoFlagsOf(TSource* source) {
    return source && source->GetDevice() ? source->GetDevice()->InfoFlags : 0;
}

int32_t TVelmor::FunctionFlagsOf(TSource* source) {
    return source && source->GetDevice() ? source->GetDevice()->FunctionFlags : 0;
}

void TVelmor::LogoSection(TKivDibList& stack) {
    stack.Add(m_Keys.Logo.get());
    stack.Add(m_Keys.Separator.get());
}

void TVelmor::SourceColumn(TKivDibList& stack, bool palette) {
    stack.Add(m_Keys.Gap10.get());
    if (m_Sources) {
        const auto& slots = m_Sources->GetSlots();
        for (int slot = 0; slot < TSources::SlotCount; ++slot) {
            TSource* source = slots[static_cast<size_t>(slot)] ? slots[static_cast<size_t>(slot)]
                                                               : m_Sources->GetEmptySource();
            if (slot > 0)
                stack.Add(m_Keys.Gap3.get());
            if (palette)
                stack.Add(source->GetPaletteItem());
            else
                stack.Add(source->GetKey());
        }
    }
    stack.Add(m_Keys.Gap60.get());
}

void TVelmor::DisplaySection(TKivDibList& stack) {
    stack.Add(m_DisplayBox);
}

void TVelmor::PadSection(TKivDibList& stack) {
    TKeys& k = m_Keys;
    stack.Add(k.PadTopCropped ? static_cast<TKivDib*>(k.UpperRow.get()) : k.PadTop.get());
    stack.Add(k.Gap16.get());
    stack.Add(k.MiddleRow.get());
    stack.Add(k.Gap16.get());
    stack.Add(k.PadTopCropped ? static_cast<TKivDib*>(k.LowerRow.get()) : k.PadBottom.get());
    stack.Add(k.Blank.get());
    stack.Add(k.Stop.get());
    stack.Add(k.Gap3.get());
}

void TVelmor::RecordSection(TKivDibList& stack, TSource* source) {
    stack.Add((RecordFlagsOf(source) & 1) ? static_cast<TKivDib*>(m_Keys.Record.get()) : m_Keys.Blank.get());
    stack.Add(m_Keys.Gap3.get());
}

void TVelmor::VolumeSection(TKivDibList& stack) {
    stack.Add(m_Keys.Blank.get());
    stack.Add(m_Keys.VolUp.get());
    stack.Add(m_Keys.CurrentMute);
    stack.Add(m_Keys.VolDown.get());
    stack.Add(m_Keys.Blank.get());
}

void TVelmor::InfoSection(TKivDibList& stack, TSource* source) {
    stack.Add((InfoFlagsOf(source) & 1) ? static_cast<TKivDib*>(m_Keys.Info.get()) : m_Keys.Blank.get());
    stack.Add(m_Keys.Gap3.get());
    stack.Add(m_Keys.Blank.get());
    stack.Add(m_Keys.Gap3.get());
}

void TVelmor::MainMenuSection(TKivDibList& stack, TSource* source) {
    stack.Add(m_Keys.Setup.get());
    stack.Add(m_Keys.Gap3.get());
    stack.Add(m_Keys.Guide.get());
    stack.Add(m_Keys.Gap3.get());
    InfoSection(stack, source);
}

void TVelmor::SourceMenuSection(TKivDibList& stack, TSource* source) {
    stack.Add(m_Keys.SourcesKey.get());
    stack.Add(m_Keys.Gap3.get());
    stack.Add(m_Keys.Config.get());
    stack.Add(m_Keys.Gap3.get());
    FunctionSection(stack, source);
}

void TVelmor::FunctionSection(TKivDibList& stack, TSource* source) {
    const int32_t flags = FunctionFlagsOf(source);
    int rows = 0;
    if (source) {
        const std::pair<int32_t, TButtonAsset*> keys[] = {
            {1, m_Keys.Av.get()}, {2, m_Keys.Sound.get()}, {8, m_Keys.Random.get()}, {16, m_Keys.Scan.get()}};
        for (const auto& [bit, key] : keys) {
            if (rows == 2)
                break;
            if (flags & bit) {
                stack.Add(key);
                stack.Add(m_Keys.Gap3.get());
                ++rows;
            }
        }
    }
    for (; rows < 2; ++rows) {
        stack.Add(m_Keys.Blank.get());
        stack.Add(m_Keys.Gap3.get());
    }
}

void TVelmor::PaletteList(TKivDibList& stack, int32_t height) {
    stack.Add(m_Keys.PaletteGap10.get());
    int32_t used = m_Keys.PaletteGap10->GetView()->GetHeight();
    const int32_t gap = m_Keys.PaletteGap3->GetView()->GetHeight();
    bool first = true;
    if (m_Sources) {
        for (const auto& source : m_Sources->GetAllSources()) {
            if (source->Code == 0 || !m_Sources->IsFree(source.get()))
                continue;
            TPaletteAsset* item = source->GetPaletteItem();
            const int32_t itemHeight = item->GetView()->GetHeight();
            const int32_t before = first ? 0 : gap;
            if (used + before + itemHeight + gap > height)
                break;
            if (!first)
                stack.Add(m_Keys.PaletteGap3.get());
            stack.Add(item);
            used += before + itemHeight;
            first = false;
        }
    }
    m_Keys.PaletteFiller->SetSize(136, std::max(0, height - used));
    stack.Add(m_Keys.PaletteFiller.get());
}

int32_t TVelmor::StackHeight(const TKivDibList& stack) const {
    int32_t height = 0;
    for (int32_t i = 0; i < stack.GetCount(); ++i) height += stack.Get(i)->GetView()->GetHeight();
    return height;
}

void TVelmor::Bottom(TKivDibList& stack) {
    m_Keys.BottomFiller->SetSize(2 * m_ContentWidth, std::max(0, m_PanelHeight - StackHeight(stack)));
    stack.Add(m_Keys.BottomFiller.get());
}

// What lies between the display and the last section: Blank, the pad, the
// record and volume keys, and the menu of page 2 or page 3.
void TVelmor::LowerPart(TKivDibList& stack, int page, TSource* source, TSource* functionSource) {
    stack.Add(m_Keys.Blank.get());
    PadSection(stack);
    RecordSection(stack, source);
    VolumeSection(stack);
    if (page == 3)
        SourceMenuSection(stack, functionSource);
    else
        MainMenuSection(stack, source);
}

void TVelmor::UpperPart(TKivDibList& stack, bool palette) {
    LogoSection(stack);
    SourceColumn(stack, palette);
    DisplaySection(stack);
}

int32_t TVelmor::PaletteListHeight(TSource* active) {
    TKivDibList part;
    part.Add(m_Keys.Blank.get());
    PadSection(part);
    RecordSection(part, active);
    VolumeSection(part);
    SourceMenuSection(part, active);
    return StackHeight(part);
}

void TVelmor::BuildPage(int page, TKivDibList& stack) {
    BuildPageFor(page, m_Sources ? m_Sources->GetActiveSource() : nullptr, stack);
}

void TVelmor::BuildPageFor(int page, TSource* active, TKivDibList& stack) {
    stack.Clear();
    switch (page) {
        case 2:
        case 3:
            UpperPart(stack, false);
            LowerPart(stack, page, active, active);
            if (page == 3)
                stack.Add(m_Keys.Exit.get());
            else
                stack.Add(m_Keys.Standby.get());
            stack.Add(m_Keys.HoldGap.get());
            stack.Add(m_Keys.Hold.get());
            Bottom(stack);
            break;
        case 4:
            UpperPart(stack, true);
            PaletteList(stack, PaletteListHeight(active));
            stack.Add(m_Keys.Exit.get());
            stack.Add(m_Keys.HoldGap.get());
            stack.Add(m_Keys.Hold.get());
            Bottom(stack);
            break;
        default:
            stack.Add(m_Keys.BlankPage.get());
            break;
    }
}

void TVelmor::RebuildPalette() {
    if (m_Mode != 4)
        return;
    BuildPage(4, m_Items);
    Invalidate();
}

// ---------------------------------------------------------------------------
// Turns

TKivDibRotate* TVelmor::MakeRotator(const TKivDibList& from, const TKivDibList& to, int direction) {
    auto face = [this](const TKivDibList& items) {
        auto group = std::make_unique<TKivDibVGroup>();
        group->Items().Assign(items);
        group->Rebuild();
        TKivDib* result = group.get();
        m_TurnObjects.push_back(std::move(group));
        return result;
    };
    auto rotator = std::make_unique<TKivDibRotate>();
    rotator->Faces().Add(face(from));
    rotator->Faces().Add(face(to));
    rotator->SetSteps(TurnSteps);
    rotator->SetDirection(direction);
    rotator->Prepare();
    m_TurnDirections.push_back(direction);
    TKivDibRotate* result = rotator.get();
    m_TurnObjects.push_back(std::move(rotator));
    return result;
}

void TVelmor::Turn(TKivDibList& during, int page) {
    Bottom(during);
    m_Items.Assign(during);
    AnimateRotations();
    BuildPage(page, m_Items);
    m_TurnObjects.clear();
    Invalidate();
}

void TVelmor::SelectPage(int page) {
    if (page == 5) {
        m_Host.CloseMainForm();
        return;
    }
    if (page == m_Mode)
        return;
    const int oldMode = m_Mode;
    m_Mode = page;
    if (oldMode == 4)
        LeavePage(page);
    EnterPage(oldMode);
}

void TVelmor::LeavePage(int newMode) {
    TSource* active = m_Sources ? m_Sources->GetActiveSource() : nullptr;
    const int direction = m_Edge == 1 ? -1 : 1;
    TKivDibList paletteColumn, sourceColumn, paletteList, lower, during;
    SourceColumn(paletteColumn, true);
    SourceColumn(sourceColumn, false);
    PaletteList(paletteList, PaletteListHeight(active));
    const int target = newMode == 3 ? 3 : 2;
    LowerPart(lower, target, active, active);
    LogoSection(during);
    during.Add(MakeRotator(paletteColumn, sourceColumn, direction));
    DisplaySection(during);
    during.Add(MakeRotator(paletteList, lower, direction));
    during.Add(m_Keys.Exit.get());
    Turn(during, target);
}

void TVelmor::EnterPage(int oldMode) {
    TSource* active = m_Sources ? m_Sources->GetActiveSource() : nullptr;
    TKivDibList during, from, to;
    switch (m_Mode) {
        case 0:
            if (oldMode == 2) {
                BuildPage(2, from);
                to.Add(m_Keys.BlankPage.get());
                during.Add(MakeRotator(from, to, m_Edge == 1 ? -1 : 1));
                Turn(during, 0);
                return;
            }
            break;
        case 2:
            if (oldMode == 0) {
                from.Add(m_Keys.BlankPage.get());
                BuildPage(2, to);
                during.Add(MakeRotator(from, to, m_Edge == 0 ? -1 : 1));
                Turn(during, 2);
                return;
            }
            if (oldMode == 3) {
                // Everything down to the volume keys stays; the menus turn.
                TSource* functionSource = m_MenuRefresh ? m_MenuPrevious : active;
                m_MenuRefresh = false;
                UpperPart(during, false);
                during.Add(m_Keys.Blank.get());
                PadSection(during);
                RecordSection(during, active);
                VolumeSection(during);
                SourceMenuSection(from, functionSource);
                from.Add(m_Keys.Exit.get());
                MainMenuSection(to, active);
                to.Add(m_Keys.Standby.get());
                during.Add(MakeRotator(from, to, m_Edge == 1 ? -1 : 1));
                during.Add(m_Keys.HoldGap.get());
                during.Add(m_Keys.Hold.get());
                Turn(during, 2);
                return;
            }
            break;
        case 3:
            if (oldMode == 2) {
                m_MenuPrevious = active;
                UpperPart(during, false);
                during.Add(m_Keys.Blank.get());
                PadSection(during);
                RecordSection(during, active);
                VolumeSection(during);
                MainMenuSection(from, active);
                from.Add(m_Keys.Standby.get());
                SourceMenuSection(to, active);
                to.Add(m_Keys.Exit.get());
                during.Add(MakeRotator(from, to, m_Edge == 0 ? -1 : 1));
                during.Add(m_Keys.HoldGap.get());
                during.Add(m_Keys.Hold.get());
                Turn(during, 3);
                return;
            }
            break;
        case 4:
            if (oldMode == 2 || oldMode == 3) {
                const int direction = m_Edge == 0 ? -1 : 1;
                TKivDibList sourceColumn, paletteColumn, lower, paletteList;
                SourceColumn(sourceColumn, false);
                SourceColumn(paletteColumn, true);
                LowerPart(lower, oldMode, active, active);
                PaletteList(paletteList, PaletteListHeight(active));
                LogoSection(during);
                during.Add(MakeRotator(sourceColumn, paletteColumn, direction));
                DisplaySection(during);
                during.Add(MakeRotator(lower, paletteList, direction));
                during.Add(m_Keys.Exit.get());
                Turn(during, 4);
                return;
            }
            break;
        default:
            break;
    }
    if (m_Mode == 3)
        m_MenuPrevious = active;
    BuildPage(m_Mode, m_Items);
    Invalidate();
}

void TVelmor::ActiveSourceChanged(TObject*) {
    TSource* previous = m_LastActive;
    TSource* active = m_Sources ? m_Sources->GetActiveSource() : nullptr;
    m_LastActive = active;
    if (m_Mode == 4) {
        SelectPage(2);
        return;
    }
    if (m_Mode == 3) {
        m_MenuRefresh = true;
        SelectPage(2);
        return;
    }
    if (m_Mode != 2)
        return;
    const bool recordDiffers = RecordFlagsOf(previous) != RecordFlagsOf(active);
    const bool infoDiffers = InfoFlagsOf(previous) != InfoFlagsOf(active);
    if (!recordDiffers && !infoDiffers)
        return;
    const int direction = m_Edge == 0 ? -1 : 1;
    TKivDibList during;
    UpperPart(during, false);
    during.Add(m_Keys.Blank.get());
    PadSection(during);
    if (recordDiffers) {
        TKivDibList from, to;
        RecordSection(from, previous);
        RecordSection(to, active);
        during.Add(MakeRotator(from, to, direction));
    } else {
        RecordSection(during, active);
    }
    VolumeSection(during);
    if (infoDiffers) {
        TKivDibList from, to;
        MainMenuSection(from, previous);
        MainMenuSection(to, active);
        during.Add(MakeRotator(from, to, direction));
    } else {
        MainMenuSection(during, active);
    }
    during.Add(m_Keys.Standby.get());
    during.Add(m_Keys.HoldGap.get());
    during.Add(m_Keys.Hold.get());
    Turn(during, 2);
}

TPaletteGeometry TVelmor::PaletteGeometry() {
    TPaletteGeometry geometry;
    geometry.ContentLeft = m_ContentLeft;
    geometry.Gap = m_Keys.PaletteGap3->GetView()->GetHeight();
    int32_t top = 0;
    for (int32_t i = 0; i < m_Items.GetCount(); ++i) {
        TKivDib* item = m_Items.Get(i);
        TKivDib* view = item->GetView();
        TPaletteEntry entry;
        entry.Top = top;
        entry.Width = view->GetWidth();
        entry.Height = view->GetHeight();
        bool add = false;
        if (item == m_Keys.PaletteFiller.get()) {
            add = true;
        } else if (auto* palette = dynamic_cast<TPaletteAsset*>(item); palette && m_Sources) {
            for (const auto& source : m_Sources->GetAllSources())
                if (source->PaletteItemIfMade() == palette)
                    entry.Source = source.get();
            add = entry.Source != nullptr;
        }
        if (add)
            geometry.Entries.push_back(entry);
        top += view->GetHeight();
    }
    return geometry;
}

Platform::Gdi::RECT TVelmor::DragClip() {
    const Platform::Windowing::POINT origin =
        m_Host.PanelWindow().ClientToScreen(Platform::Windowing::POINT{m_ContentLeft, 0});
    return Platform::Gdi::RECT{origin.x, origin.y, origin.x + m_ContentWidth, origin.y + m_PanelHeight};
}
