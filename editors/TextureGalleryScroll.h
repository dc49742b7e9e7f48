// CTextureGalleryScroll: the texture panel's gallery. It lists the pictures ("gif", "jpg",
// "png") of one folder as 80 x 80 thumbnails with the sub-folders to go into, and two fixed
// entries that stand for the fills without a picture: Plain (the plain colour) and Original (the
// template's own texture). In duotone mode every picture is shown recoloured with the slot's two
// colours, as the duotone fill renders it. Clicks and deletions reach the panel as
// WM_GALLERY_NOTIFY; a picture is deleted from its item popup.
#pragma once

#include "gallery/GalleryScroll.h"

// Item kinds of this gallery besides the common ones.
enum : int {
    TEXTURE_KIND_DUOTONE = 1024,  // with GALLERY_KIND_FILE: a picture shown recoloured
    TEXTURE_KIND_PLAIN = 2048,
    TEXTURE_KIND_ORIGINAL = 4096,
};
enum : int {
    TEXTURE_SUBKIND_PLAIN = 128,
    TEXTURE_SUBKIND_ORIGINAL = 256,
    TEXTURE_SUBKIND_PICTURE = 1024,
};

class CTextureGalleryScroll : public CGalleryScroll {
    DECLARE_DYNAMIC(CTextureGalleryScroll)
public:
    static constexpr int kThumbnailSide = 80;

    CTextureGalleryScroll();
    ~CTextureGalleryScroll() override;

    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnPaint() override;
    void OnContextMenu(CWnd* window, CPoint point) override;
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnMenuCommand(UINT id) override;
    void ClearItems() override;
    void FillItems() override;
    bool ShowsTemplateFolderPictures() const override { return false; }

    void ShowPlainEntry(bool show, bool redraw);
    void ShowOriginalEntry(bool show);
    CGalleryItem* SelectFixedEntry(int kind);
    CGalleryItem* SelectFile(const CString& folder, const CString& fileName);
    void SelectFirstFile();
    void SetPlainColour(COLORREF colour, bool redraw);
    void SetDuotoneColours(COLORREF colourA, COLORREF colourB);
    int EnterDuotoneMode();
    int LeaveDuotoneMode();

    bool IsDuotoneMode() const { return m_duotoneMode != 0; }
    bool IsPlainShown() const { return m_plainShown != 0; }
    bool IsOriginalShown() const { return m_originalShown != 0; }
    COLORREF GetPlainColour() const { return m_colourA; }
    CGalleryItem* GetPlainEntry() const { return m_plainEntry; }
    CGalleryItem* GetOriginalEntry() const { return m_originalEntry; }
    int GetPreferredFixedEntry() const { return m_preferredFixedEntry; }
    // A thumbnail that could not be made from its graphic (missing or unreadable): the entry
    // still shows, drawn by the gallery itself.
    bool IsPlainGraphicMissing() const { return m_plainGraphicMissing; }
    bool IsOriginalGraphicMissing() const { return m_originalGraphicMissing; }

    // The recoloured thumbnail of an item (its second bitmap), null when it has none.
    Bitmap32* GetDuotoneBitmap(const CGalleryItem* item) const;

protected:
    bool MakePlainThumbnail();
    bool MakeOriginalThumbnail();
    // Gives a picture item its recoloured thumbnail from its thumbnail; false when it cannot.
    bool Recolour(CGalleryItem* item);
    // In duotone mode a picture shows recoloured.
    const Bitmap32* PaintedBitmap(const CGalleryItem* item) const override;
    // Plain and Original are fills, not files of the folder: the location line names them alone.
    CString LocationName(const CGalleryItem* item, bool& alone) const override;
    void InternalError(int line);

private:
    void DeleteDuotoneBitmap(CGalleryItem* item);
    // Selects the first listed item that matches, framed and paged into view; null when the list
    // holds fewer than two items or none matches.
    template <typename Match>
    CGalleryItem* SelectListed(Match match);

    CGalleryItem* m_originalEntry;
    CGalleryItem* m_plainEntry;
    COLORREF m_colourA;
    COLORREF m_colourB;
    int m_coloursChanged;
    int m_plainShown;
    int m_originalShown;
    int m_duotoneMode;
    int m_preferredFixedEntry;
    bool m_plainGraphicMissing;
    bool m_originalGraphicMissing;
    // The recoloured thumbnails, by item (CGalleryItem keeps one thumbnail of its own).
    std::vector<std::pair<const CGalleryItem*, Bitmap32*>> m_duotone;
};

