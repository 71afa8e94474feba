#pragma once
// Unit MusicListViewDrag: TMusicListViewDrag, the ghost the host window moves
// with the pointer while list rows are dragged. The rows ask whether one is
// the window's drag source (a row then shows the gap picture in place of its
// own picture); the ghost's drawing and motion belong to the row drag code.

#include "Graphics/KivBitmap.h"

class TMusicListViewDrag : public TKivBitmap {
public:
    explicit TMusicListViewDrag(TKivObjects* objects = nullptr) : TKivBitmap(objects) {}
};
