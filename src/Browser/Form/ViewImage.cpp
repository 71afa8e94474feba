#include "Browser/Form/ViewImage.h"

#include <algorithm>

TNotifyItem::TNotifyItem(TKivObjects* owner, std::vector<TNotifyItem*>* list) : Owner(owner), List(list) {
    if (Owner)
        Owner->Add(this);
}

TNotifyItem::~TNotifyItem() {
    if (Owner)
        Owner->Remove(this);
    if (List)
        std::erase(*List, this);
}

TViewImage::TViewImage(TComponent* owner, TKivObjects* objects) : TKivImage(owner, objects) {}

TViewImage::~TViewImage() {
    while (!m_Subscriptions.empty()) TObject::Free(m_Subscriptions.back());
}

TNotifyItem* TViewImage::AddLayoutNotify(TKivObjects* owner, void* data, const TLayoutNotifyEvent& event) {
    auto* item = new TNotifyItem(owner, &m_Subscriptions);
    item->Event = event;
    item->Data = data;
    m_Subscriptions.push_back(item);
    return item;
}

void TViewImage::RemoveLayoutNotify(TKivObjects* owner, const TLayoutNotifyEvent& event) {
    for (size_t i = m_Subscriptions.size(); i-- > 0;) {
        if (i >= m_Subscriptions.size())
            continue;
        TNotifyItem* item = m_Subscriptions[i];
        if (item->Owner == owner && item->Event == event)
            TObject::Free(item);
    }
}

void TViewImage::BeginLayoutChange() {
    if (++m_LayoutChangeCount == 1)
        NotifyAll(true);
}

void TViewImage::EndLayoutChange() {
    // An End without its Begin still tells the subscribers, but must not
    // leave the count below 0: the next Begin would then never reach 1.
    m_LayoutChangeCount = m_LayoutChangeCount > 0 ? m_LayoutChangeCount - 1 : 0;
    if (m_LayoutChangeCount < 1)
        NotifyAll(false);
}

void TViewImage::NotifyAll(bool changing) {
    const std::vector<TNotifyItem*> snapshot = m_Subscriptions;
    for (TNotifyItem* item : snapshot) {
        if (std::find(m_Subscriptions.begin(), m_Subscriptions.end(), item) == m_Subscriptions.end())
            continue;
        if (item->Event)
            item->Event(item->Data, changing);
    }
}
