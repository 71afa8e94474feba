#pragma once
// Unit ConfigView: TConfigView, the on-screen settings page of a browser: a
// centred column (TConfigViewCenterPanel) of a caption label and a row panel
// (TConfigViewPanel) holding the rows of ConfigViewItems.h, operated with the
// remote (FocusNext, FocusPrevious, IncreaseValue, DecreaseValue).
//
// A browser derives its own page: its constructor adds the rows to ItemPanel
// and CreateRegistryEditor answers the editor of its settings.
//
// Life cycle: build with TConfigView::Create<T>(...), which runs
// AfterConstruction: the row panel goes into the centre panel, the first row
// that can take the focus gets it, and the rows load their values. Free the
// page with TObject::Free: BeforeDestruction writes every row whose CanSave
// answers True, whether it changed or not; nothing is written while the page
// is shown. A store error while saving is logged (DWriteLn) and the other
// rows are still written: the page is on its way out and nobody could handle
// the error. A page whose loading failed writes nothing, so stored values are
// never replaced by the defaults of rows that did not load.
//
// Ownership: the page owns its assets, centre panel, caption label and row
// panel; the row panel's rows are freed with the page.
// Thread: main thread, like every node.

#include <memory>
#include <utility>
#include <vector>

#include "Browser/Pages/ConfigViewItems.h"
#include "Graphics/MusicDisplay.h"

class TConfigRegistryEditor;
class TConfigViewAssets;

// Keeps the list of rows in the order they were added and the focused row;
// its height is the sum of its rows' heights. Rows still in the panel when it
// goes are freed with it.
class TConfigViewPanel : public TKivBitmap {
public:
    explicit TConfigViewPanel(TKivObjects* objects = nullptr);
    ~TConfigViewPanel() override;
    void BeforeDestruction() override;

    int32_t ItemCount() const { return static_cast<int32_t>(m_Items.size()); }
    TConfigViewItem* Items(int32_t index) const;
    int32_t IndexOfItem(const TConfigViewItem* item) const;
    TConfigViewItem* FocusedItem() const { return m_FocusedItem; }
    // The old focused row leaves its active look, the new one takes it.
    void SetFocusedItem(TConfigViewItem* item);

    // Fired by every row's OnChange (Sender: the row).
    TKivNotifyEvent OnItemChange;

protected:
    void AddChild(TKivBitmap* child) override;
    void RemoveChild(TKivBitmap* child) override;

private:
    void ItemChanged(TObject* sender);
    void FreeItems();

    std::vector<TConfigViewItem*> m_Items;     // the rows among the children
    TConfigViewItem* m_FocusedItem = nullptr;  // one of m_Items
};

class TConfigViewCenterPanel : public TKivBitmap {
public:
    explicit TConfigViewCenterPanel(TKivObjects* objects = nullptr);
};

class TConfigView : public TPresentKivDarkenBitmap {
public:
    // Builds a page of class T and runs its second construction step.
    template <class T, class... TArgs>
    static T* Create(TArgs&&... args) {
        T* page = new T(std::forward<TArgs>(args)...);
        try {
            page->AfterConstruction();
        } catch (...) {
            TObject::Free(page);
            throw;
        }
        return page;
    }

    ~TConfigView() override;
    // Saves (SaveSettings) while the derived page is whole, then frees the
    // parts.
    void BeforeDestruction() override;
    // The second construction step: see the unit's comment.
    virtual void AfterConstruction();

    TConfigViewAssets* Assets() const { return m_Assets.get(); }
    TConfigViewCenterPanel* CenterPanel() const { return m_CenterPanel; }
    TKivLabel* CaptionLabel() const { return m_CaptionLabel; }
    TConfigViewPanel* ItemPanel() const { return m_ItemPanel; }
    TConfigViewItem* GetFocusedItem() const;

    // The row panel's change event: every value change of any row. Empty.
    virtual void PanelChanged() {}
    // A new editor of the page's settings, freed by the caller.
    virtual std::unique_ptr<TConfigRegistryEditor> CreateRegistryEditor() = 0;
    virtual void SaveSettings();
    // Whether item is written on the way out. True.
    virtual bool CanSave(TConfigViewItem* item);
    // SaveTo of every bound row for which CanSave answers True; a row whose
    // write raises is logged and the next row is written.
    virtual void SaveItems(TConfigRegistryEditor& editor);
    virtual void LoadSettings();
    // LoadFrom of every bound row in child order.
    virtual void LoadItems(TConfigRegistryEditor& editor);
    // The panel's height becomes the sum of its visible children's heights.
    virtual void UpdateCenterHeight();
    virtual void UpdatePanelHeight();
    // From the focused row to the next (previous) one that can take the focus,
    // wrapping at the ends; nothing when no row has the focus.
    virtual void FocusNext();
    virtual void FocusPrevious();
    // The focused row's value by its Step within Min..Max; an on/off row
    // toggles. Other rows are left alone.
    virtual void IncreaseValue();
    virtual void DecreaseValue();

protected:
    // Raises EResNotFound when the page's artwork cannot be had.
    explicit TConfigView(TKivObjects* objects = nullptr);

private:
    void ItemPanelChanged(TObject* sender);
    void FocusStep(int32_t direction);
    void StepValue(int32_t direction);
    void FreeParts();

    struct TAssetsDeleter {
        void operator()(TConfigViewAssets* assets) const;
    };
    std::unique_ptr<TConfigViewAssets, TAssetsDeleter> m_Assets;
    TConfigViewCenterPanel* m_CenterPanel = nullptr;  // owned
    TKivLabel* m_CaptionLabel = nullptr;              // owned
    TConfigViewPanel* m_ItemPanel = nullptr;          // owned
    bool m_Loaded = false;                            // LoadSettings completed
    bool m_Saved = false;                             // SaveSettings ran on the way out
};
