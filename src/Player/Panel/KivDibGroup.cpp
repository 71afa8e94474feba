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

bool TKivDibRotate::NextFrame(int32_t& left, int32_t& right) {
    left = right = 0;
    if (Finished() || m_FrameIndex < 0)
        return false;
    const TFrame& frame = m_Frames[static_cast<size_t>(m_FrameIndex)];
    auto draw = [&](int32_t face, int32_t from, int32_t to) {
        // A face the list does not hold (a third side of a two-faced turn)
        // draws nothing.
        if (face < 0 || face >= m_Faces.GetCount() || to <= from)
            return;
        m_Faces.Get(face)->StretchColumnsTo(*this, from, to - from);
    };
    draw(frame.FaceA, frame.LeftA, frame.RightA);
    left = frame.LeftA;
    right = frame.RightA;
    if (frame.TwoFaces) {
        draw(frame.FaceB, frame.LeftB, frame.RightB);
        left = std::min(left, frame.LeftB);
        right = std::max(right, frame.RightB);
    }
    return true;
}
