#include "Player/Panel/KivDib.h"

#include <algorithm>
#include <cctype>
#include <cstring>

TKivDib::~TKivDib() = default;

uint8_t* TKivDib::Row(int32_t y) {
    Changed();
    return const_cast<uint8_t*>(std::as_const(*this).Row(y));
}

const uint8_t* TKivDib::Row(int32_t y) const {
    if (m_Bits.empty() || y < 0 || y >= m_Height)
        return nullptr;
    // Bottom-up: the top row is the last one in memory.
    return m_Bits.data() + static_cast<size_t>(m_Height - 1 - y) * static_cast<size_t>(m_Stride);
}

TKivDib* TKivDib::GetView() {
    if (!m_View) {
        auto view = std::make_unique<TKivDib>();
        view->SetSize(m_Width / 2, m_Height);
        view->SetTransparency(m_Transparency);
        StretchColumnsTo(*view, 0, m_Width / 2);
        m_View = std::move(view);
    }
    return m_View.get();
}

void TKivDib::SetSize(int32_t width, int32_t height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == m_Width && height == m_Height)
        return;
    Changed();
    m_Width = width;
    m_Height = height;
    m_Stride = StrideOf(width);
    const int32_t bufferSize = m_Stride * height;
    if (bufferSize != m_BufferSize) {
        m_BufferSize = bufferSize;
        m_Bits.assign(static_cast<size_t>(bufferSize), 0);
    }
    m_View.reset();
}

void TKivDib::Crop(int32_t srcX, int32_t srcY, int32_t width, int32_t height) {
    auto old = std::make_unique<TKivDib>();
    old->Assign(this);
    Changed();
    m_Bits.clear();
    m_BufferSize = 0;
    m_Width = m_Height = 0;
    SetSize(width, height);
    std::fill(m_Bits.begin(), m_Bits.end(), uint8_t{0});
    const int32_t transparency = old->m_Transparency;
    old->m_Transparency = 0;
    old->DrawOnDib(*this, 0, 0, width, height, srcX, srcY);
    m_View.reset();
    m_Transparency = transparency;
}

void TKivDib::Assign(const TKivDib* source) {
    if (!source || source == this)
        return;
    SetSize(source->m_Width, source->m_Height);
    Changed();
    m_Transparency = source->m_Transparency;
    if (source->m_Bits.size() == m_Bits.size())
        std::copy(source->m_Bits.begin(), source->m_Bits.end(), m_Bits.begin());
    else
        // A placeholder has no pixels: it stands for its colour.
        FillRect(0, 0, m_Width, m_Height, source->m_Color);
    m_View.reset();
}

void TKivDib::FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color) {
    if (m_Bits.empty())
        return;
    if (x < 0) {
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    width = std::min(width, m_Width - x);
    height = std::min(height, m_Height - y);
    if (width <= 0 || height <= 0)
        return;
    m_Dirty = true;
    const uint8_t blue = static_cast<uint8_t>(color >> 16), green = static_cast<uint8_t>(color >> 8),
                  red = static_cast<uint8_t>(color);
    for (int32_t row = y; row < y + height; ++row) {
        uint8_t* p = Row(row) + static_cast<size_t>(x) * BytesPerPixel;
        for (int32_t i = 0; i < width; ++i, p += BytesPerPixel) {
            p[0] = blue;
            p[1] = green;
            p[2] = red;
        }
    }
    m_View.reset();
}

bool TKivDib::MouseMove(TShiftState, int32_t, int32_t) {
    return false;
}

bool TKivDib::MouseDown(TMouseButton, TShiftState, int32_t, int32_t) {
    return false;
}

bool TKivDib::MouseUp(TMouseButton, TShiftState, int32_t, int32_t) {
    return false;
}

// ---- TDIBContainer ----

namespace {
std::string UpperCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}
}  // namespace

void TDIBContainer::Add(const std::string& name, std::unique_ptr<TKivDib> dib) {
    m_Items.emplace_back(name, std::move(dib));
}

TKivDib* TDIBContainer::Find(const std::string& name) const {
    const std::string key = UpperCase(name);
    for (const auto& [stored, dib] : m_Items)
        if (stored == key)
            return dib.get();
    return nullptr;
}

// ---- TKivDibList ----

int32_t TKivDibList::Add(TKivDib* dib) {
    m_Items.push_back(dib);
    m_Changed = true;
    return static_cast<int32_t>(m_Items.size()) - 1;
}

void TKivDibList::Put(int32_t index, TKivDib* dib) {
    m_Items.at(static_cast<size_t>(index)) = dib;
    m_Changed = true;
}

void TKivDibList::Clear() {
    m_Items.clear();
    m_Changed = true;
}

void TKivDibList::Assign(const TKivDibList& other) {
    if (&other == this)
        return;
    Clear();
    for (TKivDib* dib : other.m_Items) Add(dib);
}

// ---- text ----

namespace {
const TKivDib* FindGlyph(const TDIBContainer& container, char c) {
    if (c == ' ')
        return container.Find("SPACE");
    return container.Find(std::string(1, c));
}
}  // namespace

void MeasureText(const TDIBContainer& container, const std::string& text, int32_t& width, int32_t& height) {
    width = 0;
    height = 0;
    for (char c : text)
        if (const TKivDib* glyph = FindGlyph(container, c)) {
            width += glyph->GetWidth();
            height = std::max(height, glyph->GetHeight());
        }
}

void DrawText(TKivDib& bitmap, const TDIBContainer& container, int32_t x, const std::string& text,
              int32_t y) {
    for (char c : text)
        if (TKivDib* glyph = const_cast<TKivDib*>(FindGlyph(container, c))) {
            glyph->Draw(&bitmap, x, y, glyph->GetWidth(), glyph->GetHeight(), 0, 0);
            x += glyph->GetWidth();
        }
}
