#include "Browser/ListView/HierarchicalListView.h"

void THierarchicalListViewItem::GetRowPictures(uint8_t s, TKivBitmap*& number, TKivBitmap*& flap) const {
    if (!DbId().IsFileOfKind()) {
        TMarkIconListViewItem::GetRowPictures(s, number, flap);
        return;
    }
    number = GetStateImage(s);
    flap = GetItemFlapImage(s);
}
