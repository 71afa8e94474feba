#pragma once
// Unit HierarchicalListView: THierarchicalListViewItem, the base of the photo
// browser's thumbnail rows. A file row (an id of a file of kind 2-4) shows
// its state picture in the number column instead of a printed number (a
// descendant draws its thumbnail there) and always the plain-row flap,
// whatever its Kind; other rows paint as mark-icon rows.
//
// Ownership: as TMusicListViewItem. Thread: main thread.

#include "Browser/ListView/MarkIconListView.h"

class THierarchicalListViewItem : public TMarkIconListViewItem {
public:
    using TMarkIconListViewItem::TMarkIconListViewItem;

protected:
    void GetRowPictures(uint8_t s, TKivBitmap*& number, TKivBitmap*& flap) const override;
};
