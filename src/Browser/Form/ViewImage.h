#pragma once
// Unit ViewImage: the host window of the browser form's view area, and the
// layout notices it gives. Parts of the form that must hold still while the
// view is laid out again (a list that would otherwise scroll, a picture that
// would repaint at a passing size) subscribe; BeginLayoutChange and
// EndLayoutChange bracket the change and may nest: the subscribers hear "true"
// when the outermost change begins and "false" when it ends.
//
// Ownership: the image owns its subscriptions. A subscription also joins the
// subscriber's TKivObjects list and goes when that subscriber goes; freeing it
// from either side unlinks it from the other (as TKivCallbackItem does).
// Thread: main thread.

#include <vector>

#include "Graphics/KivImage.h"
#include "KivMediaCommunication/KivObjects.h"
#include "Platform/Classes/Method.h"

// Event (Data, Changing): Changing true when a layout change begins, false
// when it ends.
using TLayoutNotifyEvent = TMethod<void(void* data, bool changing)>;

class TNotifyItem : public TObject {
public:
    // Joins owner's list when owner is given. list: not owned; the
    // subscription list the item is in (it leaves it when freed).
    TNotifyItem(TKivObjects* owner, std::vector<TNotifyItem*>* list);
    ~TNotifyItem() override;

    TKivObjects* Owner;
    std::vector<TNotifyItem*>* List;
    TLayoutNotifyEvent Event;
    void* Data = nullptr;
};

class TViewImage : public TKivImage {
public:
    explicit TViewImage(TComponent* owner = nullptr, TKivObjects* objects = nullptr);
    // Frees every subscription, the last first.
    ~TViewImage() override;

    // A new subscription of owner's (owner may be nullptr: the image alone
    // frees it).
    TNotifyItem* AddLayoutNotify(TKivObjects* owner, void* data, const TLayoutNotifyEvent& event);
    // Frees every subscription of owner whose event is the same delegate
    // (same object and member function), the last first.
    void RemoveLayoutNotify(TKivObjects* owner, const TLayoutNotifyEvent& event);

    virtual void BeginLayoutChange();
    virtual void EndLayoutChange();

    int LayoutChangeCount() const { return m_LayoutChangeCount; }
    const std::vector<TNotifyItem*>& Subscriptions() const { return m_Subscriptions; }

private:
    // Calls every subscription in list order. A handler may add or free
    // subscriptions: the ones freed meanwhile are not called, the ones added
    // are called from the next change on.
    void NotifyAll(bool changing);

    std::vector<TNotifyItem*> m_Subscriptions;
    int m_LayoutChangeCount = 0;
};
