#pragma once
// Unit KivColors: TKivColors, a keyed set of colours for the visual states of
// a widget (keys 0-4: Normal, NormalActive, Rollover, RolloverActive,
// RolloverGroup; any other key may be used too) with a parent set consulted
// for keys it lacks. Nodes inherit sets down the tree and hear every change
// through the set's observers.
//
// Thread: main thread.

#include <cstdint>
#include <utility>
#include <vector>

#include "KivMediaCommunication/KivObjects.h"

class TKivColors : public TKivComponent {
public:
    explicit TKivColors(TComponent* owner = nullptr, TKivObjects* objects = nullptr);
    ~TKivColors() override;
    // SetParent(nil), Clear, then tells the observers that the set goes.
    void BeforeDestruction() override;
    void Change() override;

    // The stored colour, else the parent's, else 0.
    uint32_t Color(int32_t key) const;
    // Replaces or appends; signals Change unless nothing changed.
    void SetColor(int32_t key, uint32_t color);
    void Clear();
    bool Contains(int32_t key) const;
    void Assign(TPersistent* source) override;

    TKivColors* GetParent() const { return m_Parent; }
    // Raises EKivFatal "%s.SetParent: Parent can not be a child or self".
    void SetParent(TKivColors* value);

    uint32_t Normal() const { return Color(0); }
    uint32_t NormalActive() const { return Color(1); }
    uint32_t Rollover() const { return Color(2); }
    uint32_t RolloverActive() const { return Color(3); }
    uint32_t RolloverGroup() const { return Color(4); }
    void SetNormal(uint32_t c) { SetColor(0, c); }
    void SetNormalActive(uint32_t c) { SetColor(1, c); }
    void SetRollover(uint32_t c) { SetColor(2, c); }
    void SetRolloverActive(uint32_t c) { SetColor(3, c); }
    void SetRolloverGroup(uint32_t c) { SetColor(4, c); }

    // The set's own observer list: change handlers after every change,
    // destroy handlers when the set goes (Sender = the set).
    TKivObjects& GetObservers() { return m_Observers; }

private:
    void ParentChanged(TObject* sender);
    void ParentDestroyed(TObject* sender);

    std::vector<std::pair<int32_t, uint32_t>> m_Entries;
    TKivColors* m_Parent = nullptr;  // not owned; observed
    TKivObjects m_Observers{this};
    bool m_Destroyed = false;
};
