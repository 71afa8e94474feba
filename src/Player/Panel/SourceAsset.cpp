#include "Player/Panel/SourceAsset.h"

TSourceAsset::TSourceAsset(TPanelAssets& assets) : m_Assets(assets) {
    for (int i = 0; i < 3; ++i) Items().Add(&m_Gap);
}

TKivDib* TSourceAsset::FindSource(const std::string& name) const {
    return m_Assets.Sources ? m_Assets.Sources->Find(name) : nullptr;
}

void TSourceAsset::SetName(const std::string& name) {
    m_Name = name;
    const TDIBContainer* arrows = m_Assets.Arrows.get();
    auto arrow = [arrows](const char* arrowName) { return arrows ? arrows->Find(arrowName) : nullptr; };
    if (!name.empty()) {
        VoidN = arrow("VOIDN");
        VoidR = arrow("VOIDR");
        LeftN = arrow("LEFTN");
        LeftR = arrow("LEFTR");
        LeftRR = arrow("LEFTRR");
        LeftRA = arrow("LEFTRA");
        RightN = arrow("RIGHTN");
        RightR = arrow("RIGHTR");
        RightRR = arrow("RIGHTRR");
        RightRA = arrow("RIGHTRA");
        LabelN = FindSource(name + "N");
        LabelNA = FindSource(name + "NA");
        LabelR = FindSource(name + "R");
        LabelRA = FindSource(name + "RA");
    } else {
        VoidN = VoidR = LeftN = LeftR = LeftRR = LeftRA = RightN = RightR = RightRR = RightRA =
            arrow("VOIDN");
        LabelN = LabelNA = LabelR = LabelRA = FindSource("EMPTYN");
        // Palette items use the shared EMPTYR at label width.
        NarrowLabel(FindSource("EMPTYR"));
    }
    FitLabels();
    Rebuild();
}

void TSourceAsset::NarrowLabel(TKivDib* label) const {
    const TKivDib* logo = m_Assets.Misc ? m_Assets.Misc->Find("LOGO") : nullptr;
    const TKivDib* voidN = m_Assets.Arrows ? m_Assets.Arrows->Find("VOIDN") : nullptr;
    if (label && logo && voidN && label->GetWidth() == logo->GetWidth()) {
        const int32_t side = voidN->GetWidth();
        label->Crop(side, 0, logo->GetWidth() - 2 * side, label->GetHeight());
    }
}

void TSourceAsset::FitLabels() {
    TKivDib* emptyN = FindSource("EMPTYN");
    for (TKivDib** label : {&LabelN, &LabelNA, &LabelR, &LabelRA}) {
        if (!*label)
            *label = emptyN;
        NarrowLabel(*label);
    }
}

void TSourceAsset::Store(bool& field, bool value) {
    if (field == value)
        return;
    field = value;
    Rebuild();
}

void TSourceAsset::SetArrows(bool value) {
    Store(m_Arrows, value);
}

void TSourceAsset::SetLabelPressed(bool value) {
    Store(m_LabelPressed, value);
}

void TSourceAsset::SetHot(bool value) {
    const bool changed = value != m_Hot || (!value && (m_LeftHot || m_RightHot));
    m_Hot = value;
    if (!value)
        m_LeftHot = m_RightHot = false;
    if (changed)
        Rebuild();
}

void TSourceAsset::SetLeftHot(bool value) {
    Store(m_LeftHot, value);
}

void TSourceAsset::SetRightHot(bool value) {
    Store(m_RightHot, value);
}

void TSourceAsset::SetActive(bool value) {
    Store(m_Active, value);
}

void TSourceAsset::SetLeftLatched(bool value) {
    Store(m_LeftLatched, value);
}

void TSourceAsset::SetRightLatched(bool value) {
    Store(m_RightLatched, value);
}

void TSourceAsset::Rebuild() {
    const bool lit = m_Active || m_LabelPressed;
    TKivDib* label;
    if (lit)
        label = m_Hot ? LabelRA : (m_Active ? LabelNA : LabelN);
    else
        label = m_Hot ? LabelR : LabelN;
    TKivDib *left, *right;
    if (m_Hot && m_Arrows) {
        left = (m_LeftLatched || m_LeftPressed) ? LeftRA : (m_LeftHot ? LeftRR : LeftR);
        right = (m_RightLatched || m_RightPressed) ? RightRA : (m_RightHot ? RightRR : RightR);
    } else if (m_Hot) {
        left = right = VoidR;
    } else {
        left = m_Arrows ? LeftN : VoidN;
        right = m_Arrows ? RightN : VoidN;
    }
    Items().Put(0, left ? left : &m_Gap);
    Items().Put(1, label ? label : &m_Gap);
    Items().Put(2, right ? right : &m_Gap);
    TKivDibHGroup::Rebuild();
}

TSourceAsset::TZone TSourceAsset::ZoneOf(int32_t x, int32_t y) {
    const int32_t width = GetView()->GetWidth();
    if (x < 0 || x >= width || y < 0 || y >= m_Height)
        return TZone::Outside;
    if (m_Arrows && x < ArrowZone)
        return TZone::Left;
    if (m_Arrows && x >= width - ArrowZone)
        return TZone::Right;
    return TZone::Label;
}

bool TSourceAsset::MouseMove(TShiftState shift, int32_t x, int32_t y) {
    const TZone zone = ZoneOf(x, y);
    if (zone == TZone::Label)
        m_Assets.PendingCursor = m_Cursor;
    if ((shift & ssLeft) && !m_Captured)
        return false;
    const bool hot = m_Hot, leftHot = m_LeftHot, rightHot = m_RightHot;
    if (zone == TZone::Outside) {
        m_Hot = m_LeftHot = m_RightHot = false;
    } else {
        m_Hot = true;
        m_LeftHot = m_RightHot = zone != TZone::Label;
    }
    if (hot == m_Hot && leftHot == m_LeftHot && rightHot == m_RightHot)
        return false;
    Rebuild();
    return true;
}

bool TSourceAsset::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    const TZone zone = ZoneOf(x, y);
    if (zone == TZone::Outside) {
        if (!(m_LabelPressed || m_LeftPressed || m_RightPressed))
            return false;
        ClearPressed();
        m_Hot = m_LeftHot = m_RightHot = m_Captured = false;
        Rebuild();
        if (OnRelease)
            OnRelease(this, button, x, y, shift);
        return true;
    }
    if (zone == TZone::Left)
        m_LeftPressed = true;
    else if (zone == TZone::Right)
        m_RightPressed = true;
    else
        m_LabelPressed = true;
    m_Hot = m_Captured = true;
    Rebuild();
    if (zone == TZone::Label && OnPress)
        OnPress(this, button, x, y, shift);
    return true;
}

bool TSourceAsset::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    m_Captured = false;
    const TZone zone = ZoneOf(x, y);
    const bool label = m_LabelPressed, left = m_LeftPressed, right = m_RightPressed;
    const bool pressed = label || left || right;
    if (zone == TZone::Outside) {
        if (!pressed && !m_Hot)
            return false;
        ClearPressed();
        m_Hot = m_LeftHot = m_RightHot = false;
        Rebuild();
        if (OnRelease)
            OnRelease(this, button, x, y, shift);
        return true;
    }
    if (!pressed)
        return false;
    m_Hot = true;
    ClearPressed();
    if (label)
        m_Active = true;
    if (left)
        m_LeftLatched = true;
    if (right)
        m_RightLatched = true;
    Rebuild();
    if (OnRelease)
        OnRelease(this, button, x, y, shift);
    if (label && OnClick)
        OnClick(this);
    if (left && OnLeftClick)
        OnLeftClick(this);
    if (right && OnRightClick)
        OnRightClick(this);
    return true;
}

// ---- TPaletteAsset ----

void TPaletteAsset::SetFree(bool value) {
    if (value == m_Free)
        return;
    m_Free = value;
    const TSourceAsset* m = m_MirroredAsset;
    if (m && value) {
        VoidN = m->VoidN;
        VoidR = m->VoidR;
        LeftN = m->LeftN;
        LeftR = m->LeftR;
        LeftRR = m->LeftR;
        LeftRA = m->LeftRA;
        RightN = m->RightN;
        RightR = m->RightR;
        RightRR = m->RightR;
        RightRA = m->RightRA;
        LabelN = m->LabelN;
        LabelNA = m->LabelNA;
        LabelR = m->LabelR;
        LabelRA = m->LabelRA;
    } else if (m) {
        VoidN = VoidR = m->VoidR;
        LeftN = LeftR = m->LeftR;
        LeftRR = m->LeftRR;
        LeftRA = m->LeftRA;
        RightN = RightR = m->RightR;
        RightRR = m->RightRR;
        RightRA = m->RightRA;
        if (m->LabelR == m->LabelN) {
            LabelN = LabelNA = LabelR = LabelRA = FindSource("EMPTYR");
        } else {
            LabelN = LabelR = m->LabelR;
            LabelNA = LabelRA = m->LabelRA;
        }
    }
    Rebuild();
}

void TPaletteAsset::Attach(TSourceAsset* sourceAsset) {
    m_MirroredAsset = sourceAsset;
    SetFree(true);
    SetFree(false);
}
