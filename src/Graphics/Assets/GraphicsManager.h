#pragma once
// Unit GraphicsManager: the one object the browser forms and list views take
// their icons, font sets and colour sets from.
//
// TGraphicsManager puts the program's cursors into the screen cursor table,
// then builds the data modules of a presentation (mode 0 PC, 1 TV, any other
// value: fonts only): the font module, the presentation's icon module with the
// shared artwork merged in, and the font adjustments of that presentation.
//
// Ownership: the manager holds the modules it builds; every LoadAssets drops
// them and builds new ones. The modules are shared, not owned outright: what
// the getters hand out keeps its whole module alive, so a holder from before a
// mode change reads the earlier module, never freed memory. The getters always
// answer the current modules; holders that want to follow a change fetch again.
//
// The shared artwork merged into an icon module follows the process-wide
// IsTVMode, not the manager's Mode (a PC-mode process with a TV-mode manager
// gets the PC drag-insert frames), and so do the state tables the TV flaps are
// made from.
//
// Thread: main thread.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "Platform/Classes/Component.h"

class TCommonBitmapAssetsForm;
class TFontAssetsForm;
class TKivBitmaps;
class TKivColors;
class TKivFonts;
class TPCModeAssetsForm;
class TTVModeAssetsForm;

class TGraphicsManager : public TComponent {
public:
    // Builds nothing; Create (or Initialize) does the work.
    explicit TGraphicsManager(TComponent* owner);
    ~TGraphicsManager() override;

    // A manager with its cursors loaded and the PC presentation built: the
    // manager always starts in PC mode; a TV form switches with SetMode(1).
    static TGraphicsManager* Create(TComponent* owner);
    // Loads the cursors, then LoadAssets(0). Called once, after construction.
    virtual void Initialize();

    // Rebuilds every module for mode. Raises EResNotFound when a collection
    // is missing; the manager then holds what was built before the failure.
    virtual void LoadAssets(uint8_t mode);
    // LoadAssets(value) when value differs from Mode; nothing otherwise.
    void SetMode(uint8_t value);
    uint8_t Mode() const { return m_Mode; }

    // PcIcons in mode 0, TvIcons in mode 1, nullptr otherwise.
    std::shared_ptr<TKivBitmaps> GetIcons() const;
    std::shared_ptr<TKivFonts> GetDisplayFonts() const;
    std::shared_ptr<TKivFonts> GetItemFonts() const;
    std::shared_ptr<TKivColors> GetDisplayColors() const;

    const std::shared_ptr<TPCModeAssetsForm>& PcModule() const { return m_PcModule; }
    const std::shared_ptr<TTVModeAssetsForm>& TvModule() const { return m_TvModule; }
    const std::shared_ptr<TFontAssetsForm>& FontModule() const { return m_FontModule; }

    // The screen cursor ids and the names of their images, in loading order.
    struct TCursorEntry {
        int16_t Id;
        const char* Name;
    };
    static const TCursorEntry CursorEntries[16];
    // Puts every cursor of entries that the program's cursor collection
    // holds into the screen cursor table; a missing one costs only itself and
    // the trace line failureLine, whose "%s" is the cursor's name; a missing
    // collection is traced under sender.
    static void LoadCursorTable(const TObject* sender, std::span<const TCursorEntry> entries,
                                const char* failureLine);

protected:
    // LoadCursorTable of CursorEntries with the trace line
    // "Create: Self: Failed to load cursor "<name>"".
    virtual void LoadCursors();

private:
    void AdjustPCFonts();
    void AdjustTVFonts();
    void MakeTVFlaps(TKivBitmaps& icons);
    void MergeCommonBitmaps(TKivBitmaps& icons);

    uint8_t m_Mode = 0;
    std::shared_ptr<TPCModeAssetsForm> m_PcModule;
    std::shared_ptr<TTVModeAssetsForm> m_TvModule;
    std::shared_ptr<TFontAssetsForm> m_FontModule;
};

// The list-item font size (points) and style (fsBold or 0) of the TV
// presentation for an aspect ratio 0-3, from the values "TV43FontSize",
// "TV169FontSize", "TV159FontSize", "TV149FontSize" (and ...FontStyle) under
// the current user's "Software\Arvelon\KivPlayer". Size: 14 when the key or
// value is missing or unreadable, else the stored integer held to 6-72. Style:
// bold for a non-zero integer, else none. Another aspect gives the defaults.
int32_t GetTVFontSize(uint8_t aspect);
uint8_t GetTVFontStyle(uint8_t aspect);
