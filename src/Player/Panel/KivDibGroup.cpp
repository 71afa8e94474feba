#include "Player/Panel/KivDibGroup.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Platform/Classes/Exception.h"

void TKivDibVGroup::SetDim(int32_t value) {
    m_Dim = value;
    Rebuild();
}

void TKivDibVGroup::Rebuild() {
    m_View.reset();
    m_Items.SetChanged(false);
    const bool vertical = m_Stacking == TStacking::Vertical;
    int32_t width = 0, height = 0;
    for (int32_t i = 0; i < m_Items.GetCount(); ++i) {
        const TKivDib* item = m_Items.Get(i);
        if (vertical) {
            width = std::max(width, item->GetWidth());
            height += item->GetHeight();
        } else {
            width += item->GetWidth();
            height = std::max(height, item->GetHeight());
        }
    }
    SetSize(width, height);
    if (m_Dim != 0)
        FillRect(0, 0, width, height, 0);
    int32_t offset = 0;
    for (int32_t i = 0; i < m_Items.GetCount(); ++i) {
        TKivDib* item = m_Items.Get(i);
        const int32_t transparency = item->GetTransparency();
        item->SetTransparency(m_Dim);
        try {
            item->Draw(this, vertical ? 0 : offset, vertical ? offset : 0, item->GetWidth(),
                       item->GetHeight(), 0, 0);
        } catch (...) {
            item->SetTransparency(transparency);
            throw;
        }
        item->SetTransparency(transparency);
        offset += vertical ? item->GetHeight() : item->GetWidth();
    }
    m_View.reset();
}

bool TKivDibVGroup::MouseMove(TShiftState shift, int32_t x, int32_t y) {
    return Route(TMouseEventKind::Move, mbLeft, shift, x, y);
}

bool TKivDibVGroup::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    return Route(TMouseEventKind::Down, button, shift, x, y);
}

bool TKivDibVGroup::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    return Route(TMouseEventKind::Up, button, shift, x, y);
}

bool TKivDibVGroup::Route(TMouseEventKind kind, TMouseButton button, TShiftState shift, int32_t x,
                          int32_t y) {
    const TKivDib* view = GetView();
    const bool inside = x >= 0 && x < view->GetWidth() && y >= 0 && y < view->GetHeight();
    if (kind == TMouseEventKind::Down && inside)
        m_PointerInside = true;
    // With the left button held the group is hot only for a drag that began
    // inside it.
    const bool hot = kind == TMouseEventKind::Move && (shift & ssLeft) ? inside && m_PointerInside : inside;
    if (kind == TMouseEventKind::Up)
        m_PointerInside = false;

    const bool vertical = m_Stacking == TStacking::Vertical;
    bool changed = false;
    int32_t offset = 0;
    for (int32_t i = 0; i < m_Items.GetCount(); ++i) {
        TKivDib* item = m_Items.Get(i);
        if (auto* groupItem = dynamic_cast<IKivGroupHot*>(item))
            changed = groupItem->SetGroupHot(hot) || changed;
        const int32_t itemX = vertical ? x : x - offset, itemY = vertical ? y - offset : y;
        switch (kind) {
            case TMouseEventKind::Move:
                changed = item->MouseMove(shift, itemX, itemY) || changed;
                break;
            case TMouseEventKind::Down:
                changed = item->MouseDown(button, shift, itemX, itemY) || changed;
                break;
            case TMouseEventKind::Up:
                changed = item->MouseUp(button, shift, itemX, itemY) || changed;
                break;
        }
        const TKivDib* itemView = item->GetView();
        offset += vertical ? itemView->GetHeight() : itemView->GetWidth();
    }
    if (changed)
        Rebuild();
    return changed;
}

// ---- TKivDibRotate ----

void TKivDibRotate::Prepare() {
    if (m_Steps < 1 || m_Steps >= MaxFrames)
        throw Exception("TKivDibRotate.Prepare: Steps out of range: " + std::to_string(m_Steps));
    if (m_Faces.GetCount() < 2)
        throw Exception("TKivDibRotate.Prepare: two faces needed");
    // The frames drawn so far belong to the old table.
    CatchUp();
    m_Placed = TPlace{};
    TKivDib* first = m_Faces.Get(0)->GetView();
    const int32_t w = first->GetWidth(), h = first->GetHeight();
    const double sin60 = std::sqrt(3.0) / 2.0;
    const double side = w / sin60;
    // Halves go to the even neighbour (the default rounding mode), which the
    // frame table relies on.
    SetSize(static_cast<int32_t>(std::nearbyint(side)), h);
    const double radius = side / 2.0;
    const int32_t centre = static_cast<int32_t>(std::nearbyint(radius));
    const int32_t faceA = m_Direction == 1 ? 2 : 1, faceB = m_Direction == 1 ? 1 : 2;
    const double turn = (m_Faces.GetCount() - 1) * m_Direction * 120.0;
    const double rad60 = std::numbers::pi / 3.0;
    auto rnd = [](double v) { return static_cast<int32_t>(std::nearbyint(v)); };

    for (int32_t i = 0; i <= m_Steps; ++i) {
        const double t = static_cast<double>(i) / m_Steps;
        const double e = std::min(t < 0.5 ? 2 * t * t : -2 * t * t + 4 * t - 1, 1.0);
        double a = e * turn;
        while (a < 0) a += 360;
        while (a >= 360) a -= 360;
        const double r = a * std::numbers::pi / 180.0;
        const int32_t p = rnd(-radius * std::sin(r)) + centre;
        const int32_t q = rnd(radius * std::sin(r - rad60)) + centre;
        const int32_t s = rnd(radius * std::sin(r + rad60)) + centre;
        TFrame frame;
        auto one = [&](int32_t face, int32_t left, int32_t right) {
            frame.TwoFaces = false;
            frame.FaceA = face;
            frame.LeftA = left;
            frame.RightA = right;
        };
        auto two = [&](int32_t face1, int32_t left1, int32_t right1, int32_t face2, int32_t left2,
                       int32_t right2) {
            one(face1, left1, right1);
            frame.TwoFaces = true;
            frame.FaceB = face2;
            frame.LeftB = left2;
            frame.RightB = right2;
        };
        if (a <= 30)
            one(0, q, s);
        else if (a <= 90)
            two(faceB, p, q, 0, q, s);
        else if (a <= 150)
            one(faceB, p, q);
        else if (a <= 210)
            two(faceA, s, p, faceB, p, q);
        else if (a <= 270)
            one(faceA, s, p);
        else if (a <= 330)
            two(0, q, s, faceA, s, p);
        else
            one(0, q, s);
        m_Frames[static_cast<size_t>(i)] = frame;
    }
    m_FrameCount = m_Steps + 1;
    m_FrameIndex = 0;
}

template <class TDraw>
void TKivDibRotate::FrameFaces(int32_t index, int32_t& left, int32_t& right, TDraw draw) const {
    const TFrame& frame = m_Frames[static_cast<size_t>(index)];
    auto face = [&](int32_t which, int32_t from, int32_t to) {
        // A face the list does not hold (a third side of a two-faced turn)
        // draws nothing.
        if (which < 0 || which >= m_Faces.GetCount() || to <= from)
            return;
        draw(*m_Faces.Get(which), from, to - from);
    };
    face(frame.FaceA, frame.LeftA, frame.RightA);
    left = frame.LeftA;
    right = frame.RightA;
    if (frame.TwoFaces) {
        face(frame.FaceB, frame.LeftB, frame.RightB);
        left = std::min(left, frame.LeftB);
        right = std::max(right, frame.RightB);
    }
}

void TKivDibRotate::FrameIntoImage(int32_t index, int32_t& left, int32_t& right) {
    FrameFaces(index, left, right, [this](const TKivDib& face, int32_t x, int32_t width) {
        face.StretchColumnsTo(*this, x, width);
    });
}

bool TKivDibRotate::NextFrame(int32_t& left, int32_t& right) {
    left = right = 0;
    if (Finished() || m_FrameIndex < 0)
        return false;
    CatchUp();
    FrameIntoImage(m_FrameIndex, left, right);
    // Only the image has this frame now.
    m_Placed = TPlace{};
    return true;
}

bool TKivDibRotate::DrawFrame(TKivDibBitmap& target, int32_t top, int32_t& left, int32_t& right) {
    left = right = 0;
    if (Finished() || m_FrameIndex < 0)
        return false;
    TPlace place;
    if (target.GetPixelFormat() == Platform::Gdi::pf24bit && !target.GetEmpty() && top >= 0 &&
        top < target.GetHeight()) {
        place = {&target, top, target.GetWidth(), target.GetHeight(), target.GetHandle()};
    }
    // Blending would mix the frame into what target held.
    if (place.Target && place == m_Placed && m_Transparency == 0) {
        // Rows lie a fixed step apart (the bitmap's up or down as stored).
        uint8_t* row = target.ScanLine(top);
        const int32_t rows = std::min(m_Height, target.GetHeight() - top);
        const ptrdiff_t step = rows > 1 ? target.ScanLine(top + 1) - row : 0;
        const int32_t width = std::min(m_Width, target.GetWidth());
        FrameFaces(m_FrameIndex, left, right, [&](const TKivDib& face, int32_t x, int32_t faceWidth) {
            face.StretchColumnsToRows(row, step, width, rows, x, faceWidth);
        });
        // A frame drawn twice in a row leaves what it left once.
        if (m_Lagging.empty() || m_Lagging.back() != m_FrameIndex)
            m_Lagging.push_back(m_FrameIndex);
        if (m_Lagging.size() >= static_cast<size_t>(MaxFrames))
            CatchUp();
        return true;
    }
    NextFrame(left, right);
    TKivDib::Draw(&target, 0, top, m_Width, m_Height, 0, 0);
    m_Placed = place;
    return true;
}

void TKivDibRotate::CatchUp() {
    std::vector<int32_t> lagging;
    lagging.swap(m_Lagging);
    int32_t left = 0, right = 0;
    for (const int32_t index : lagging) FrameIntoImage(index, left, right);
}

void TKivDibRotate::Draw(TObject* target, int32_t destX, int32_t destY, int32_t width, int32_t height,
                         int32_t srcX, int32_t srcY) {
    CatchUp();
    TKivDib::Draw(target, destX, destY, width, height, srcX, srcY);
}

void TKivDibRotate::DrawOnCanvas(Platform::Gdi::TCanvas& canvas, int32_t destX, int32_t destY, int32_t width,
                                 int32_t height, int32_t srcX, int32_t srcY) {
    CatchUp();
    TKivDib::DrawOnCanvas(canvas, destX, destY, width, height, srcX, srcY);
}
