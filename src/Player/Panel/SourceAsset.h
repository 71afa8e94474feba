#pragma once
// Unit SourceAsset: the source key (a label between two arrows) and its twin
// in the source palette.
//
// Thread: main thread.

#include <string>

#include "Player/Panel/ButtonAsset.h"

class TSourceAsset : public TKivDibHGroup {
public:
    // Arrow zones: this many view columns at either end, while arrows show.
    static constexpr int32_t ArrowZone = 12;

    // The assets outlive the key.
    explicit TSourceAsset(TPanelAssets& assets);

    // Loads the images; an empty name makes an empty key.
    virtual void SetName(const std::string& name);
    const std::string& GetName() const { return m_Name; }
    // Each stores a changed value and rebuilds.
    void SetArrows(bool value);
    void SetLabelPressed(bool value);
    // Clearing Hot also clears LeftHot and RightHot.
    void SetHot(bool value);
    void SetLeftHot(bool value);
    void SetRightHot(bool value);
    void SetActive(bool value);
    void SetLeftLatched(bool value);
    void SetRightLatched(bool value);

    bool GetActive() const { return m_Active; }
    bool GetHot() const { return m_Hot; }
    bool GetLeftHot() const { return m_LeftHot; }
    bool GetRightHot() const { return m_RightHot; }
    bool GetLeftLatched() const { return m_LeftLatched; }
    bool GetRightLatched() const { return m_RightLatched; }
    bool GetArrows() const { return m_Arrows; }
    bool GetLabelPressed() const { return m_LabelPressed; }
    bool GetLeftPressed() const { return m_LeftPressed; }
    bool GetRightPressed() const { return m_RightPressed; }
    bool GetCaptured() const { return m_Captured; }

    // Picks the arrows and the label for the state, then stacks them.
    void Rebuild() override;
    bool MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    bool MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    bool MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

    TNotifyEvent OnClick, OnLeftClick, OnRightClick;
    TKeyMouseEvent OnPress, OnRelease;

    // Shared container images.
    TKivDib *VoidN = nullptr, *VoidR = nullptr;
    TKivDib *LeftN = nullptr, *LeftR = nullptr, *LeftRR = nullptr, *LeftRA = nullptr;
    TKivDib *RightN = nullptr, *RightR = nullptr, *RightRR = nullptr, *RightRA = nullptr;
    TKivDib *LabelN = nullptr, *LabelNA = nullptr, *LabelR = nullptr, *LabelRA = nullptr;

protected:
    enum class TZone { Outside, Left, Label, Right };
    TZone ZoneOf(int32_t x, int32_t y);
    // Nil labels become EMPTYN; labels as wide as the LOGO lose an arrow's
    // width on both sides (once: the images are shared).
    void FitLabels();
    void NarrowLabel(TKivDib* label) const;
    TKivDib* FindSource(const std::string& name) const;

    TPanelAssets& m_Assets;

private:
    void Store(bool& field, bool value);
    void ClearPressed() { m_LabelPressed = m_LeftPressed = m_RightPressed = false; }

    std::string m_Name;
    TKivDibEmpty m_Gap;  // stands in for an image the containers lack
    bool m_Active = false, m_Hot = false, m_LeftHot = false, m_RightHot = false;
    bool m_LeftLatched = false, m_RightLatched = false, m_Arrows = false;
    bool m_LabelPressed = false, m_LeftPressed = false, m_RightPressed = false, m_Captured = false;
};

// A source in the palette: free (placed in no slot) it looks like its source's
// key; placed, it shows the lit looks.
class TPaletteAsset : public TSourceAsset {
public:
    using TSourceAsset::TSourceAsset;

    bool GetFree() const { return m_Free; }
    // Applies the look on a change, then rebuilds.
    void SetFree(bool value);
    TSourceAsset* GetMirroredAsset() const { return m_MirroredAsset; }
    // Mirrors the key and applies the placed look. The key outlives this one.
    void Attach(TSourceAsset* sourceAsset);

private:
    bool m_Free = false;
    TSourceAsset* m_MirroredAsset = nullptr;
};
