// The folder gallery's geometry on screen: measuring and laying out items, scrolling, painting,
// the selection and focus frames, and hit testing.
#include "gallery/GalleryScroll.h"

#include <algorithm>
#include <new>
#include <vector>

#include "bitmap/Bitmap32.h"
#include "bitmap/bitmapmanip.h"
#include "gallery/GalleryBitmapCache.h"
#include "gallery/GalleryLayout.h"
#include "gallery/GalleryScrollShared.h"

using namespace gallery_shared;

// Never activates the window, and keeps its place in the stacking order unless insertAfter is
// given. A null pointer or an object without a window is ignored.
void MoveWindowToRect(CWnd* window, const RECT& rect, CWnd* insertAfter)
{
    if (!window || !window->GetSafeHwnd())
        return;
    UINT flags = SWP_NOACTIVATE;
    if (!insertAfter)
        flags |= SWP_NOZORDER;
    window->SetWindowPos(insertAfter, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, flags);
}

// ---------------------------------------------------------------------------------------------
// Layout and scrolling

void CGalleryScroll::MeasureItem(CGalleryItem* item, int preferredWidth, bool reload)
{
    if (!item)
        return;
    // -1 means no wish. The first real width is remembered on the item, so LayoutItems can measure
    // again with -1 and get the width the item was added with; a later explicit width counts for
    // that call only.
    if (item->m_preferredWidth != -1 && preferredWidth == -1)
        preferredWidth = item->m_preferredWidth;
    else if (item->m_preferredWidth == -1 && preferredWidth != -1)
        item->m_preferredWidth = preferredWidth;
    int minimumHeight = 0;
    const bool picture = item->IsPicture();
    if (picture) {
        // Pictures ignore the caller's width: all get the same least width and box height, so that
        // small and large ones line up in the grid.
        preferredWidth = item->m_preferredWidth = kGalleryThumbnailLimit;
        minimumHeight = kGalleryThumbnailLimit;
    }
    // Measuring drops the item's place: m_rect ends as a bare size at the origin. An item already
    // laid out must go through the layout again before painting or hit testing uses its rectangle.
    item->m_rect.SetRectEmpty();
    item->m_row = 0;
    item->m_thumbnailX = item->m_thumbnailY = item->m_labelX = item->m_labelY = 0;
    // A pending item is not fetched here; its placeholder already has the size that measuring
    // needs.
    if (!item->HasPendingThumbnail() && !item->m_thumbnail && reload)
        GetItemBitmap(item, false, false);
    // Shrinking comes first because the box takes the bitmap's size. Without reload a box measured
    // earlier is kept.
    if (item->m_thumbnail && (reload || item->m_thumbnailBox.IsRectEmpty())) {
        item->ShrinkThumbnail();
        item->m_thumbnailBox = CRect(0, 0, item->m_thumbnail->Width(), std::max(item->m_thumbnail->Height(), minimumHeight));
    }
    const int boxWidth = item->m_thumbnailBox.Width();
    const int boxHeight = item->m_thumbnailBox.Height();
    int textWidth = 0, textHeight = 0;
    if (!item->m_label.IsEmpty()) {
        // DT_CALCRECT draws nothing and writes the needed size back into the box. Font and flags
        // are the ones PaintItems draws with, so the measured height fits the text painted later.
        // Without a window the screen's device context serves.
        RECT box = {0, 0, std::max(boxWidth, kLabelBoxWidth), 0};
        HDC dc = GetSafeHwnd() ? ::GetDC(m_hWnd) : ::GetDC(nullptr);
        if (dc) {
            HGDIOBJ old = m_font ? ::SelectObject(dc, m_font) : nullptr;
            ::DrawTextA(dc, item->m_label, -1, &box, kDrawLabelFlags | DT_CALCRECT);
            if (old)
                ::SelectObject(dc, old);
            ::ReleaseDC(GetSafeHwnd(), dc);
        }
        textWidth = box.right - box.left;
        textHeight = box.bottom - box.top;
    }
    // The lower bound leaves an item with neither picture nor label 6 x 6 pixels instead of an
    // empty rectangle.
    const int height = std::max(item->m_label.IsEmpty() ? boxHeight : boxHeight + textHeight + kLabelGap, kGalleryMinSide);
    const int width = std::max({preferredWidth, textWidth, boxWidth, kGalleryMinSide});
    item->m_rect = CRect(0, 0, width, height);
    item->m_labelY = boxHeight + kLabelGap;
    // Label and thumbnail positions are relative to the item's corner, so the layout can move an
    // item by changing m_rect alone.
    item->m_labelX = (width - textWidth) / 2;
    item->m_thumbnailX = (width - boxWidth) / 2;
    item->m_thumbnailY = picture && item->m_thumbnail ? (kGalleryThumbnailLimit - item->m_thumbnail->Height()) / 2 : 0;
}

int CGalleryScroll::LayoutItems()
{
    if (m_items.empty()) {
        UpdateScrollRange(0);
        if (GetSafeHwnd())
            Invalidate();
        return 0;
    }
    // The outer width stays the same when the scroll bar appears or goes, so the row breaks do not
    // depend on the bar that this layout may switch. Without a window the width is 0 and every
    // item gets a row of its own.
    RECT outer = {0, 0, 0, 0};
    if (GetSafeHwnd())
        GetWindowRect(&outer);
    const int windowWidth = outer.right - outer.left;
    for (CGalleryItem* item : m_items)
        MeasureItem(item, -1, true);
    std::vector<GalleryLayoutCell> cells(m_items.size());
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        CGalleryItem* item = m_items[i];
        // GetItemBitmap can change the item's kind, and such a change starts a new row, except
        // when 0x800 or 0x400 became a plain file.
        const int kindBefore = item->m_kind;
        GetItemBitmap(item, false, false);
        const bool kindChanged = item->m_kind != kindBefore &&
                                 !((kindBefore == 0x800 || kindBefore == 0x400) && item->m_kind == GALLERY_KIND_FILE);
        cells[i].width = item->m_rect.Width();
        cells[i].height = item->m_rect.Height();
        cells[i].startsRow = kindChanged;
    }
    const int contentHeight = LayoutGalleryCells(cells, windowWidth);
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        m_items[i]->m_rect = cells[i].rect;
        m_items[i]->m_row = cells[i].row;
    }
    UpdateScrollRange(contentHeight);
    if (GetSafeHwnd())
        Invalidate();
    return contentHeight;
}

// PaintItems uses the stored height to decide how far down the background is filled.
void CGalleryScroll::Relayout() { m_contentHeight = LayoutItems(); }

void CGalleryScroll::UpdateAfterScan()
{
    if (!m_ownerFilled)
        Relayout();
    // The wish to keep the scroll position holds for one scan only; the next one goes to the top
    // again unless it is set anew.
    if (m_keepScroll)
        m_keepScroll = false;
    else
        ScrollToTop();
    UpdateFolderMenus();
    m_lastFolder = m_folder;
    // Comes last: the items under a resting cursor may have changed with the scan, the layout and
    // the scrolling.
    UpdateHoverFromCursor();
}

void CGalleryScroll::UpdateScrollRange(int contentHeight)
{
    if (!GetSafeHwnd())
        return;
    RECT outer;
    GetWindowRect(&outer);
    const int height = outer.bottom - outer.top;
    // -1 stands for the window's own height, which always fits and therefore hides the bar.
    if (contentHeight == -1)
        contentHeight = height;
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    // The range 0 to 0 is also what OnVScroll takes as the sign that there is nothing to scroll.
    if (contentHeight <= height) {
        info.nMin = info.nMax = 0;
        info.nPage = 0;
        ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
        ::ShowScrollBar(m_hWnd, SB_VERT, FALSE);
    } else {
        info.nMin = 0;
        info.nMax = contentHeight;
        info.nPage = static_cast<UINT>(height);
        ::ShowScrollBar(m_hWnd, SB_VERT, TRUE);
        ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
    }
}

void CGalleryScroll::ApplyScroll(int position)
{
    if (!GetSafeHwnd()) {
        m_scroll = position;
        return;
    }
    // Going from 100 to 160 gives -60, which moves the pixels up. The position is not limited
    // here; ScrollTo does that.
    const int delta = m_scroll - position;
    m_previousScroll = m_scroll;
    // Must be set before UpdateWindow below, because the painting it triggers takes m_scroll as
    // its origin.
    m_scroll = position;
    if (delta)
        ::ScrollWindow(m_hWnd, 0, delta, nullptr, nullptr);
    ::SetScrollPos(m_hWnd, SB_VERT, position, TRUE);
    if (m_renameEdit && m_renameEdit->GetSafeHwnd())
        m_renameEdit->Invalidate();
    UpdateWindow();
}

void CGalleryScroll::ScrollTo(int position)
{
    int minimum = 0, maximum = 0;
    if (GetSafeHwnd())
        ::GetScrollRange(m_hWnd, SB_VERT, &minimum, &maximum);
    RECT client = {0, 0, 0, 0};
    if (GetSafeHwnd())
        GetClientRect(&client);
    // The last position shows the content's end at the window's bottom: content of 900 in a client
    // height of 400 stops at 500. Without a scroll range the limit is 0.
    const int limit = std::max(0, maximum - static_cast<int>(client.bottom));
    ApplyScroll(std::max(0, std::min(position, limit)));
}

void CGalleryScroll::ScrollToTop() { ApplyScroll(0); }

void CGalleryScroll::OnVScroll(UINT code, UINT position, CWnd*)
{
    int minimum = 0, maximum = 0;
    ::GetScrollRange(m_hWnd, SB_VERT, &minimum, &maximum);
    if (minimum == 0 && maximum == 0)
        return;
    int target = m_scroll;
    switch (code) {
    case SB_LINEUP: target -= GetLineUpAmount(); break;
    case SB_LINEDOWN: target += GetLineDownAmount(); break;
    case SB_PAGEUP: target -= GetPageAmount(); break;
    case SB_PAGEDOWN: target += GetPageAmount(); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        // The 16-bit position of the message is short for tall content: the tracking position.
        SCROLLINFO info = {};
        info.cbSize = sizeof info;
        info.fMask = SIF_TRACKPOS;
        target = ::GetScrollInfo(m_hWnd, SB_VERT, &info) ? info.nTrackPos : static_cast<int>(position);
        break;
    }
    default: return;
    }
    ScrollTo(target);
}

int CGalleryScroll::GetLineUpAmount()
{
    // Searching from the end finds the last item that starts above the view. Items of a row are
    // centred and so differ in their tops; the highest one counts. Scrolled to 300 with a row
    // whose highest top is 250, the step is 300 - 250 + 11 = 61, which shows the row with a gap
    // above it.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        if ((*it)->m_rect.top < m_scroll) {
            int top = (*it)->m_rect.top;
            for (CGalleryItem* item : m_items)
                if (item->m_row == (*it)->m_row)
                    top = std::min(top, static_cast<int>(item->m_rect.top));
            return m_scroll - top + kGalleryGap;
        }
    return 0;
}

int CGalleryScroll::GetLineDownAmount()
{
    RECT client = {0, 0, 0, 0};
    GetClientRect(&client);
    const int viewBottom = m_scroll + client.bottom;
    // The mirror of the step up: the first item that ends below the view picks the row, and its
    // lowest bottom counts. With the view ending at 400 and bottoms at 420 and 450 the step is 450
    // - 400 + 11 = 61.
    for (CGalleryItem* found : m_items)
        if (found->m_rect.bottom > viewBottom) {
            int bottom = found->m_rect.bottom;
            for (CGalleryItem* item : m_items)
                if (item->m_row == found->m_row)
                    bottom = std::max(bottom, static_cast<int>(item->m_rect.bottom));
            return bottom - viewBottom + kGalleryGap;
        }
    return 0;
}

int CGalleryScroll::GetPageAmount()
{
    RECT client = {0, 0, 0, 0};
    GetClientRect(&client);
    // Less than a full view, so that a strip of the old view stays visible after paging.
    return client.bottom - kPageMargin;
}

void CGalleryScroll::ScrollByWheel(double notches)
{
    // Positive notches scroll towards the top. The cast drops fractions of a pixel.
    ScrollTo(m_scroll - static_cast<int>(notches * kWheelStep));
    UpdateHoverFromCursor();
}

BOOL CGalleryScroll::OnMouseWheel(UINT, short delta, CPoint)
{
    // A full notch is 120; finer wheels send less, so 60 becomes half a step.
    ScrollByWheel(delta / 120.0);
    return TRUE;
}

void CGalleryScroll::OnSize(UINT, int, int)
{
    Default();
    // The rows break anew at the new width, so the old position would no longer show the same
    // items.
    ScrollToTop();
    Relayout();
}

// ---------------------------------------------------------------------------------------------
// Painting and frames

void CGalleryScroll::OnPaint() { PaintItems(false, false); }

const Bitmap32* CGalleryScroll::PaintedBitmap(const CGalleryItem* item) const { return item->m_thumbnail; }

void CGalleryScroll::PaintItems(bool labelsNeedPicture, bool selectionNeedsTracking)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    if (!dc)
        return;
    ::SetWindowOrgEx(dc, 0, m_scroll, nullptr);
    RECT client;
    GetClientRect(&client);
    const RECT area = {0, 0, client.right, std::max(m_contentHeight, static_cast<int>(client.bottom)) + m_scroll};
    ::FillRect(dc, &area, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    HGDIOBJ oldFont = m_font ? ::SelectObject(dc, m_font) : nullptr;
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    for (CGalleryItem* item : m_items) {
        const Bitmap32* picture = PaintedBitmap(item);
        const bool drawable = picture && picture->Width() > 0 && picture->Height() > 0 && picture->Pixels();
        if (drawable)
            DrawThumbnail(dc, item->m_rect.left + item->m_thumbnailX, item->m_rect.top + item->m_thumbnailY, *picture,
                          kBackgroundColour);
        // With labelsNeedPicture an item whose picture cannot be drawn shows no label either.
        if (!item->m_label.IsEmpty() && (drawable || !labelsNeedPicture)) {
            RECT label = {item->m_rect.left, item->m_rect.top + item->m_labelY, item->m_rect.right, item->m_rect.bottom};
            ::DrawTextA(dc, item->m_label, -1, &label, kDrawLabelFlags);
        }
    }
    if (oldFont)
        ::SelectObject(dc, oldFont);
    // The window's own device context outlives this paint, and the system scrolls the window
    // through it: left at the scroll origin, the next scroll would move the wrong band of pixels
    // and show rows twice.
    ::SetWindowOrgEx(dc, 0, 0, nullptr);
    ::EndPaint(m_hWnd, &paint);
    // The frames are drawn over the new picture: the previous ones are gone with it.
    m_previousFocus = m_previousSelected = nullptr;
    // The focus frame shows only while this window has the keyboard. Passing false draws it
    // without paging: scrolling from here would call UpdateWindow in the middle of painting.
    if (::GetFocus() == m_hWnd) {
        if (!m_focus)
            SelectFirstItem();
        EnsureFocusVisible(false);
    }
    if (!selectionNeedsTracking || (m_viewFlags & GALLERY_VIEW_TRACK_SELECTION))
        RedrawSelection();
}

void CGalleryScroll::DrawThumbnail(HDC dc, int x, int y, const Bitmap32& thumbnail, COLORREF background)
{
    const int width = thumbnail.Width(), height = thumbnail.Height();
    const std::uint32_t* pixels = thumbnail.Pixels();
    if (width <= 0 || height <= 0 || !pixels)
        return;
    // The display ignores the transparency byte: stock icons and pictures with clear parts are
    // laid over the background first, or their clear pixels would show their stored colour.
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint32_t> flattened;
    // A top byte of 0 is opaque here, so a picture without any clear pixel is drawn straight from
    // its own memory, with no copy.
    if (std::any_of(pixels, pixels + count, [](std::uint32_t pixel) { return (pixel >> 24) != 0; })) {
        try {
            // The blend goes into a copy, as the thumbnail's pixels may be shared and are const.
            // The mask makes the background itself opaque.
            flattened.assign(count, ColourRefToPixel(background) & 0x00FFFFFFu);
        } catch (const std::bad_alloc&) {
            return;
        }
        BlitARGB(pixels, 0, 0, width, height, flattened.data(), 0, 0, width, height, true, false, 0);
        pixels = flattened.data();
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A positive height means that the first row in memory is the bottom one. SetDIBitsToDevice
    // does not scale, so the bitmap must already have its final size.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    ::SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                        static_cast<UINT>(height), pixels, &info, DIB_RGB_COLORS);
}

// Compares pointers without following them, so it may be asked about an item that has since been
// deleted.
bool CGalleryScroll::IsTracked(const CGalleryItem* item) const
{
    return item && std::find(m_items.begin(), m_items.end(), item) != m_items.end();
}

void CGalleryScroll::DrawItemFrame(CGalleryItem*& previous, CGalleryItem* item, int inset, COLORREF colour)
{
    if (!GetSafeHwnd())
        return;
    // The old frame is not painted over but invalidated, so that the next paint restores what lay
    // under it. A pointer no longer in the list is only cleared, since its item may be gone.
    if (previous) {
        if (IsTracked(previous)) {
            // The 2-pixel pen reaches one pixel past its line: with inset 3 and an item starting
            // at 50 the line runs at 47 and the invalid area starts at 46. The rectangle is then
            // moved from content to client coordinates.
            RECT rect = previous->m_rect;
            rect.left -= inset + 1;
            rect.top -= inset + 1;
            rect.right += inset + 2;
            rect.bottom += inset + 2;
            ::OffsetRect(&rect, 0, -m_scroll);
            ::InvalidateRect(m_hWnd, &rect, FALSE);
        }
        previous = nullptr;
    }
    if (!item)
        return;
    HDC dc = ::GetDC(m_hWnd);
    if (!dc)
        return;
    ::SetWindowOrgEx(dc, 0, m_scroll, nullptr);
    // The old pen is selected back before the deletion, because GDI does not delete a pen that is
    // still in use. The hollow brush keeps the picture inside the frame.
    HPEN pen = ::CreatePen(PS_SOLID, 2, colour);
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(HOLLOW_BRUSH));
    ::Rectangle(dc, item->m_rect.left - inset, item->m_rect.top - inset, item->m_rect.right + inset + 1,
                item->m_rect.bottom + inset + 1);
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);
    ::SetWindowOrgEx(dc, 0, 0, nullptr);
    ::ReleaseDC(m_hWnd, dc);
}

void CGalleryScroll::RedrawSelection()
{
    // The selection may still point to an item that has left the list; then the old frame is taken
    // away and no new one is drawn.
    if (!IsTracked(m_selected)) {
        DrawItemFrame(m_previousSelected, nullptr, kSelectionInset, kSelectionColour);
        return;
    }
    DrawItemFrame(m_previousSelected, m_selected, kSelectionInset, kSelectionColour);
}

void CGalleryScroll::EnsureFocusVisible(bool scroll)
{
    if (scroll) {
        if (!m_focus)
            SelectFirstItem();
        else
            PageToItem(m_focus);
    }
    if (m_focus && IsTracked(m_focus))
        DrawItemFrame(m_previousFocus, m_focus, kFocusInset, kFocusColour);
}

void CGalleryScroll::EnsureSelectionVisible() { PageToItem(m_selected); }

void CGalleryScroll::PageToItem(const CGalleryItem* item)
{
    if (!item || !GetSafeHwnd())
        return;
    RECT client;
    GetClientRect(&client);
    // Pages until the item's centre lies in the view: with a client height of 400 and pages of
    // 350, a centre at 900 takes the position from 0 to 350 to 700. It also ends when ScrollTo can
    // go no further; the guard bounds the loop should the paging not settle.
    for (int guard = 0; guard < 10000; ++guard) {
        const int centre = (item->m_rect.top + item->m_rect.bottom) / 2;
        const int before = m_scroll;
        if (centre < m_scroll)
            ScrollTo(m_scroll - GetPageAmount());
        else if (centre > m_scroll + client.bottom)
            ScrollTo(m_scroll + GetPageAmount());
        if (m_scroll == before)
            break;
    }
}

void CGalleryScroll::HideFocusFrame()
{
    // A copy, because DrawItemFrame sets its first argument to null: the frame goes but m_focus
    // must stay.
    CGalleryItem* focus = m_focus;
    DrawItemFrame(focus, nullptr, kFocusInset, kFocusColour);
}

// ---------------------------------------------------------------------------------------------
// Mouse and keys

CGalleryItem* CGalleryScroll::ItemAt(CPoint clientPoint) const
{
    // Item rectangles are in content coordinates. The first match in list order wins, and a
    // rectangle's right and bottom edges do not belong to it.
    clientPoint.y += m_scroll;
    for (CGalleryItem* item : m_items)
        if (item->m_rect.PtInRect(clientPoint))
            return item;
    return nullptr;
}

CGalleryItem* CGalleryScroll::ItemAtScreen(CPoint screenPoint) const
{
    if (!GetSafeHwnd())
        return nullptr;
    POINT client = screenPoint;
    ::ScreenToClient(m_hWnd, &client);
    return ItemAt(CPoint(client.x, client.y));
}

CGalleryItem* CGalleryScroll::HitTest(CPoint point)
{
    // Besides finding the item this sets the cursor at once; ItemAt is the variant without that
    // effect.
    CGalleryItem* item = ItemAt(point);
    SetRenderedCursor(item != nullptr);
    return item;
}

void CGalleryScroll::SetRenderedCursor(bool overItem)
{
    HCURSOR cursor = nullptr;
    if (overItem) {
        // The program's own cursor comes first, then the system's hand, then the arrow.
        cursor = ::LoadCursorA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kItemCursor));
        if (!cursor)
            cursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_HAND));
    }
    if (!cursor)
        cursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    ::SetCursor(cursor);
}

BOOL CGalleryScroll::OnSetCursor(CWnd*, UINT hitTest, UINT)
{
    // Borders and the scroll bar keep the cursors the system gives them.
    if (hitTest != HTCLIENT)
        return (BOOL)Default();
    POINT point;
    ::GetCursorPos(&point);
    ScreenToClient(&point);
    HitTest(point);
    // TRUE ends the processing of the message; otherwise default handling could replace the cursor
    // just set.
    return TRUE;
}
