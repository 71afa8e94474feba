#include "Player/Panel/ButtonAsset.h"

#include "Graphics/KivBitmap.h"
#include "Graphics/KivBitmaps.h"

std::unique_ptr<TDIBContainer> LoadContainer(TKivBitmaps* collection) {
    if (!collection)
        return nullptr;
    auto container = std::make_unique<TDIBContainer>();
    // One platform bitmap serves every entry.
    TKivDibBitmap bitmap;
    for (int i = 0; i < collection->Count(); ++i) {
        const std::string name = collection->Names(i);
        TKivBitmap* image = collection->Find(name);
        if (!image)
            continue;
        const TKivBitmapData& data = image->GetImageData();
        SetFormatAndSize(bitmap, data.Width, data.Height, 24);
        auto dib = std::make_unique<TKivDib>();
        if (data.Width > 0 && data.Height > 0) {
            const TRect rect{0, 0, data.Width, data.Height};
            image->BitBltToDC(bitmap.GetCanvas().GetHandle(), rect, rect, rect);
            dib->AssignBitmap(bitmap);
        }
        container->Add(name, std::move(dib));
    }
    return container;
}

TKivDib* TPanelAssets::FindButtonImage(const std::string& name) const {
    for (const TDIBContainer* container : {Controls.get(), Misc.get(), Menus.get(), Pad.get()})
        if (container)
            if (TKivDib* image = container->Find(name))
                return image;
    return nullptr;
}

// ---- TButtonAsset ----

void TButtonAsset::SetName(const std::string& name) {
    m_Name = name;
    NormalImage = m_Assets.FindButtonImage(name + "N");
    if (!NormalImage)
        NormalImage = m_Assets.FindButtonImage(name);
    if (!NormalImage)
        NormalImage = m_Assets.FindButtonImage("Empty");
    auto orElse = [this](const std::string& suffix, TKivDib* fallback) {
        TKivDib* image = m_Assets.FindButtonImage(m_Name + suffix);
        return image ? image : fallback;
    };
    NormalActiveImage = orElse("NA", NormalImage);
    RolloverImage = orElse("R", NormalImage);
    RolloverActiveImage = orElse("RA", NormalActiveImage);
    UpdateImage();
}

void TButtonAsset::SetActive(bool value) {
    if (value == m_Active)
        return;
    m_Active = value;
    UpdateImage();
}

void TButtonAsset::SetRollover(bool value) {
    if (value == m_Rollover)
        return;
    m_Rollover = value;
    UpdateImage();
}

void TButtonAsset::SetPressed(bool value) {
    if (value == m_Pressed)
        return;
    m_Pressed = value;
    UpdateImage();
}

void TButtonAsset::UpdateImage() {
    if (m_Active || m_Pressed)
        ShowImage(m_Rollover ? RolloverActiveImage : NormalActiveImage);
    else
        ShowImage(m_Rollover ? RolloverImage : NormalImage);
}

void TButtonAsset::ShowImage(const TKivDib* image) {
    // A key whose images are all missing keeps its old look.
    if (image)
        Assign(image);
    DropView();
}

void TButtonAsset::CropShared(TKivDib* image, int32_t srcX, int32_t srcY, int32_t width, int32_t height) {
    if (image && (image->GetWidth() != width || image->GetHeight() != height))
        image->Crop(srcX, srcY, width, height);
}

void TButtonAsset::Crop(int32_t srcX, int32_t srcY, int32_t width, int32_t height) {
    TKivDib::Crop(srcX, srcY, width, height);
    for (TKivDib* image : {NormalImage, NormalActiveImage, RolloverImage, RolloverActiveImage})
        CropShared(image, srcX, srcY, width, height);
}

bool TButtonAsset::Inside(int32_t x, int32_t y) {
    return x >= 0 && x < GetView()->GetWidth() && y >= 0 && y < m_Height;
}

bool TButtonAsset::MouseMove(TShiftState shift, int32_t x, int32_t y) {
    const bool inside = Inside(x, y);
    if (inside)
        m_Assets.PendingCursor = m_Cursor;
    if ((shift & ssLeft) && !m_Captured)
        return false;
    if (!inside && m_Rollover) {
        SetRollover(false);
        return true;
    }
    if (inside && !m_Rollover) {
        SetRollover(true);
        return true;
    }
    return false;
}

bool TButtonAsset::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    const bool inside = Inside(x, y);
    if (inside && !m_Pressed) {
        m_Rollover = m_Pressed = m_Captured = true;
        UpdateImage();
        if (OnPress)
            OnPress(this, button, x, y, shift);
        return true;
    }
    if (!inside && m_Pressed) {
        m_Rollover = m_Pressed = m_Captured = false;
        UpdateImage();
        if (OnRelease)
            OnRelease(this, button, x, y, shift);
        return true;
    }
    return false;
}

bool TButtonAsset::MouseUp(TMouseButton, TShiftState, int32_t x, int32_t y) {
    m_Captured = false;
    const bool inside = Inside(x, y);
    if (inside && m_Pressed) {
        m_Rollover = true;
        m_Pressed = false;
        m_Active = true;
        UpdateImage();
        if (OnClick)
            OnClick(this);
        return true;
    }
    if (!inside && (m_Pressed || m_Rollover)) {
        m_Pressed = m_Rollover = false;
        UpdateImage();
        return true;
    }
    return false;
}

// ---- TGroupButtonAsset ----

void TGroupButtonAsset::SetName(const std::string& name) {
    // The base shows the look at its end, which reads GroupRolloverImage.
    GroupRolloverImage = nullptr;
    TButtonAsset::SetName(name);
    TKivDib* image = m_Assets.FindButtonImage(name + "RR");
    GroupRolloverImage = image ? image : RolloverImage;
    UpdateImage();
}

void TGroupButtonAsset::UpdateImage() {
    TKivDib* groupRollover = GroupRolloverImage ? GroupRolloverImage : RolloverImage;
    if (m_Active || m_Pressed)
        ShowImage(m_Rollover ? RolloverActiveImage : (m_GroupHot ? groupRollover : NormalImage));
    else
        ShowImage(m_Rollover ? groupRollover : (m_GroupHot ? RolloverImage : NormalImage));
}

bool TGroupButtonAsset::SetGroupHot(bool value) {
    if (value == m_GroupHot)
        return false;
    m_GroupHot = value;
    UpdateImage();
    return true;
}

void TGroupButtonAsset::Crop(int32_t srcX, int32_t srcY, int32_t width, int32_t height) {
    TButtonAsset::Crop(srcX, srcY, width, height);
    CropShared(GroupRolloverImage, srcX, srcY, width, height);
}
