#pragma once
// Unit PhotoListView: the photo browser's list pane. TPhotoListViewEx is the
// framework's pane made of photo parts: a TPhotoListHeader (view selector,
// view icon, caption and a status label of its own), a TPhotoListView of
// thumbnail rows (TPhotoListViewItem) and a TPhotoListFooter whose buttons
// are rearranged per display mode.
//
// A video row carries a film strip over the top and the bottom edge of its
// thumbnail; the strip is drawn once into the top band and copied into the
// bottom one. Resizing a row, updating its children and scrolling run inside
// the priority manager's bracket, which lowers the main thread only while a
// video plays.
//
// Footer flags as the form sets them: FlagA is the edit flag (1 for the pane
// that edits, pane B), FlagB the edit stage (the location selection), FlagC
// the alternative button (the second Hide, which shows hidden entries again).
//
// The class is split by concern: PhotoListView.cpp (pane, list, rows and the
// film strip), PhotoListView_Header.cpp (the header), PhotoListView_Footer.cpp
// (the footer).
//
// Ownership: as the framework's pane; the header owns its status label also
// while the label is out of the widget tree (TV presentation).
// Thread: main thread, like every node.

#include <array>
#include <cstdint>
#include <string>

#include "Browser/ListPane/MusicListViewEx.h"
#include "Photo/PhotoGUI/Thumbnails/ThumbnailListView.h"

class TPhotoListHeader : public TMusicListHeader {
public:
    static constexpr int32_t FontStatus = 48;
    static constexpr int32_t StatusImageWidth = 115, StatusBottomOffset = 16;
    static constexpr int32_t ViewCount = 6;
    // The view names by view id; the header names the view icon's bitmap
    // after them ("View" + name + state).
    static constexpr std::array<const char*, ViewCount> ViewNames{"Title", "Favorite", "Folder",
                                                                  "Year",  "Trash",    "NavRoot"};

    explicit TPhotoListHeader(TKivObjects* objects = nullptr);
    ~TPhotoListHeader() override;
    void BeforeDestruction() override;

    // "" for a view id outside the table.
    std::string GetViewName(uint8_t view) const override;
    // Lays the children out again: in the PC presentation the selector and
    // the status label lead, in both the view icon, caption and capacity text
    // follow (the flow order); the busy sign and the scroll arrow stay out.
    void DisplayModeChanged(uint8_t mode) override;
    void ApplyFonts(TKivFonts* value) override;

    TKivLabel* StatusLabel() const { return m_StatusLabel; }

private:
    TKivLabel* m_StatusLabel = nullptr;  // owned
};

class TPhotoListFooter : public TMusicListFooter {
public:
    explicit TPhotoListFooter(TKivObjects* objects = nullptr);

    // The buttons of the mode: TV shows only the label and the scroll arrow;
    // the PC shows the list and edit buttons of display modes 1 to 3, or,
    // while editing (FlagA) in mode 3 before stage 2 (FlagB), HideEdit, New
    // and Delete.
    void DisplayModeChanged(uint8_t mode) override;

    bool EditFlag() const { return FlagA() != 0; }
    uint8_t EditStage() const { return FlagB(); }
    bool AlternativeButton() const { return FlagC() != 0; }
};

class TPhotoListViewItem : public TThumbnailListViewItem {
public:
    static constexpr int32_t StripHeight = 9, StripEdgeRows = 2, StripStep = 6, StripBar = 3;

    TPhotoListViewItem(TKivObjects* objects, TMusicListView* listView);

    // The row's file is a video: its thumbnail carries the film strip.
    bool IsVideo = false;

    TMusicListViewItem* CreateChild() override;
    // IsVideo comes along only from another photo row.
    void Assign(TPersistent* source) override;
    void BeginResize() override;
    void EndResize() override;
    void BeginChildUpdate() override;
    void EndChildUpdate() override;
    void ScrollTo(int32_t targetY, TPoint point, EFollowCursor follow, EScrollMotion motion,
                  EHeaderRule header, int32_t extra) override;
    // A file row: the thumbnail, then the strip of a video; rows of kinds
    // below 4 then paint as mark-icon rows.
    void PaintProgress(TKivBitmap* target, uint8_t state) override;

    // The strip colour of a paint state: slot 2 of the state (bit 2, the
    // active look, cleared) in the plain-row table of the presentation.
    static uint32_t StripColour(uint8_t state);
};

// The film strip into band (a rectangle of target, right and bottom
// exclusive): white, the top and bottom StripEdgeRows rows and every
// StripStep-th run of StripBar columns in colour; nothing outside band. Then
// the band's rows are copied to the same columns at copyTop, where they fit
// into target.
void PaintFilmStrip(TKivBitmap* target, const TRect& band, uint32_t colour, int32_t copyTop);

class TPhotoListView : public TThumbnailListView {
public:
    explicit TPhotoListView(TKivObjects* objects = nullptr) : TThumbnailListView(objects) {}
    TMusicListViewItem* CreateItem() override;
};

class TPhotoListViewEx : public TMusicListViewEx {
public:
    explicit TPhotoListViewEx(TKivObjects* objects = nullptr);

    TMusicListHeaderClass GetHeaderClass() const override;
    TMusicListViewClass GetListClass() const override;
    TMusicListFooterClass GetFooterClass() const override;

    TPhotoListHeader* PhotoHeader() const;
    TPhotoListView* PhotoList() const;
    TPhotoListFooter* PhotoFooter() const;
};
