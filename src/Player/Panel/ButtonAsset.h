#pragma once
// Unit ButtonAsset: the panel's images as containers and its plain and
// navigation-pad keys.
//
// Key images are shared container images; a key holds a private copy of its
// current look (Assign) and references to its state images. Cropping a key
// crops the shared state images too, once: a state image already of the
// requested size is left alone.
//
// Thread: main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Classes/Method.h"
#include "Player/Panel/KivDibGroup.h"

class TKivBitmaps;

// A new container of the collection's images, converted to 24-bit buffers
// under their names; nullptr for a nil collection.
std::unique_ptr<TDIBContainer> LoadContainer(TKivBitmaps* collection);

// The panel's seven containers and the pointer state its keys report to.
struct TPanelAssets {
    std::unique_ptr<TDIBContainer> Arrows, Sources, Misc, Controls, Menus, Pad, Font;
    // The cursor the panel shows next; keys set it while the pointer is over them.
    int16_t PendingCursor = 0;

    // The first hit in the control, misc, menu and pad containers, or nullptr.
    TKivDib* FindButtonImage(const std::string& name) const;
};

using TKeyMouseEvent =
    TMethod<void(TObject* sender, TMouseButton button, int32_t x, int32_t y, TShiftState shift)>;

class TButtonAsset : public TKivDib {
public:
    // The assets outlive the key.
    explicit TButtonAsset(TPanelAssets& assets) : m_Assets(assets) {}

    const std::string& GetName() const { return m_Name; }
    // Loads the state images (with their fallbacks) and shows the current look.
    virtual void SetName(const std::string& name);
    bool GetActive() const { return m_Active; }
    bool GetRollover() const { return m_Rollover; }
    bool GetPressed() const { return m_Pressed; }
    bool GetCaptured() const { return m_Captured; }
    // Each updates the image only on a change.
    virtual void SetActive(bool value);
    virtual void SetRollover(bool value);
    virtual void SetPressed(bool value);
    // Assigns the look of the current state and drops the view.
    virtual void UpdateImage();

    TKivDib* NormalImage = nullptr;
    TKivDib* NormalActiveImage = nullptr;
    TKivDib* RolloverImage = nullptr;
    TKivDib* RolloverActiveImage = nullptr;
    TNotifyEvent OnClick;
    TKeyMouseEvent OnPress;
    TKeyMouseEvent OnRelease;

    void Crop(int32_t srcX, int32_t srcY, int32_t width, int32_t height) override;
    bool MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    bool MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    bool MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

protected:
    // Shows image (a private copy) as the key's look.
    void ShowImage(const TKivDib* image);
    static void CropShared(TKivDib* image, int32_t srcX, int32_t srcY, int32_t width, int32_t height);

    TPanelAssets& m_Assets;
    std::string m_Name;
    bool m_Active = false;
    bool m_Rollover = false;
    bool m_Pressed = false;
    bool m_Captured = false;

private:
    bool Inside(int32_t x, int32_t y);
};

// A navigation-pad key: R is the look of every key of a row while the
// pointer is in the row (the group is hot), RR that of the key under it.
class TGroupButtonAsset : public TButtonAsset, public IKivGroupHot {
public:
    using TButtonAsset::TButtonAsset;

    void SetName(const std::string& name) override;
    void UpdateImage() override;
    bool GetGroupHot() const { return m_GroupHot; }
    // Updates the image on a change; true when it changed.
    bool SetGroupHot(bool value) override;
    void Crop(int32_t srcX, int32_t srcY, int32_t width, int32_t height) override;

    TKivDib* GroupRolloverImage = nullptr;

private:
    bool m_GroupHot = false;
};
