#pragma once
// Unit KivFonts: TKivFonts, a keyed set of glyph fonts for the visual states
// of a widget (keys 0-4: Normal, NormalActive, Rollover, RolloverActive,
// RolloverGroup; any other key may be used too) with a parent set consulted
// for keys it lacks. The fonts are not owned: a font that goes leaves a nil
// entry behind (the key stays present), and the set signals a change.
//
// Thread: main thread.

#include <cstdint>
#include <utility>
#include <vector>

#include "Graphics/KivColors.h"
#include "Graphics/KivFont.h"

class TKivFonts : public TKivComponent {
public:
    explicit TKivFonts(TComponent* owner = nullptr, TKivObjects* objects = nullptr);
    ~TKivFonts() override;
    // SetParent(nil), Clear, then tells the observers that the set goes.
    void BeforeDestruction() override;
    void Change() override;

    // The entry's font when the key is present (nil once that font went),
    // else the parent's, else nil.
    TKivFont* Font(int32_t key) const;
    // Replaces or appends, following the font's destruction; signals Change.
    void SetFont(int32_t key, TKivFont* font);
    void Clear();
    bool Contains(int32_t key) const;
    void Assign(TPersistent* source) override;

    TKivFonts* GetParent() const { return m_Parent; }
    // Raises EKivFatal "%s.SetParent: Parent can not be a child or self".
    void SetParent(TKivFonts* value);

    TKivFont* Normal() const { return Font(0); }
    TKivFont* NormalActive() const { return Font(1); }
    TKivFont* Rollover() const { return Font(2); }
    TKivFont* RolloverActive() const { return Font(3); }
    TKivFont* RolloverGroup() const { return Font(4); }
    void SetNormal(TKivFont* f) { SetFont(0, f); }
    void SetNormalActive(TKivFont* f) { SetFont(1, f); }
    void SetRollover(TKivFont* f) { SetFont(2, f); }
    void SetRolloverActive(TKivFont* f) { SetFont(3, f); }
    void SetRolloverGroup(TKivFont* f) { SetFont(4, f); }

    // The set's own observer list: change handlers after every change,
    // destroy handlers when the set goes (Sender = the set).
    TKivObjects& GetObservers() { return m_Observers; }

private:
    void Follow(TKivFont* font);
    void Unfollow(TKivFont* font);
    void FontDestroyed(TObject* sender);
    TNotifyEvent FontDestroyedHandler() { return TNotifyEvent::Bind(this, &TKivFonts::FontDestroyed); }
    void ParentChanged(TObject* sender);
    void ParentDestroyed(TObject* sender);

    std::vector<std::pair<int32_t, TKivFont*>> m_Entries;
    TKivFonts* m_Parent = nullptr;  // not owned; observed
    TKivObjects m_Observers{this};
    bool m_Destroyed = false;
};
