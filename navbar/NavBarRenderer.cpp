/*
 * Draws a bar's buttons and caps into one preview picture and tells where each button lies in it.
 * RenderBar works in a fixed order: settle the common width, render the items, measure their
 * bitmaps, then place them in the picture, each step using the results of the one before.
 * Measuring also sets the row pitch that slanted 3D headings are placed by, and placing stores
 * each item's offsets, from which HitTest and GetButtonOrigin later find the buttons.
 * ShowHoverButton is the shorter path: it shows the exported picture and copies just the hovered
 * button over it, centred by the size that the last RenderBar kept.
 */
#include "navbar/NavBarRenderer.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "bitmap/Bitmap32.h"
#include "bitmap/BitmapServices.h"
#include "bitmap/ExportBitmap.h"
#include "bitmap/ExportRecord.h"
#include "bitmap/bitmapmanip.h"
#include "navbar/NavBar.h"
#include "navbar/NavBarServices.h"

namespace {

constexpr const char kNavBarRendererUnit[] = "NavBarRenderer";
void NavBarRendererError(int line) { GetNavBarServices().SetInternalError(line, kNavBarRendererUnit); }

}  // namespace

CNavBarRenderer::CNavBarRenderer(CNavBar& bar) : m_bar(bar) { Reset(); }

CNavBarRenderer::~CNavBarRenderer() = default;

// Remembering mode 1 makes the next UpdateWidths in mode 0 work out the common width again, even
// if the longest text is unchanged.
void CNavBarRenderer::Reset() {
  m_widestWidth = 0;
  m_widestText.Empty();
  m_sizingMode = 1;
}

// In sizing mode 0 the buttons are given one common width, so there is no room to justify them in;
// without offsets a vertical item starts at the left edge.
bool CNavBarRenderer::HasItemOffsets() const {
  return m_bar.IsVertical() && m_bar.GetSizingMode() == 1 && m_bar.GetJustification() != 0;
}

int CNavBarRenderer::RenderBar(bool redraw, int renderFlags) {
  CNavBarServices& services = GetNavBarServices();
  COptions* graphic = services.GetCurrentOptions();
  if (!graphic) {
    NavBarRendererError(54);
    return 0;
  }
  if (!services.HasOperationsManager()) {
    NavBarRendererError(56);
    return 0;
  }
  if (!services.HasPreviewWindow()) {
    NavBarRendererError(67);
    return 0;
  }
  const DWORD start = services.GetTickCount();
  if (graphic->GetRenderQuality() == 4) {
    // An edit in progress: the window keeps the last bar and only lays itself out again.
    m_bar.SetBarSize(m_lastWidth, m_lastHeight);
    return 1;
  }
  if (m_bar.GetButtonCount() == 0) return 0;

  // Must come before any rendering, since it can drop the buttons' images and change the width
  // they are rendered at.
  UpdateWidths(renderFlags);
  const int hover = m_bar.GetHoverButton();
  const int kind = m_bar.GetHoverKind();
  // The hover state is rendered before the items because it switches the bar to another state and
  // back; RenderItems then works with the bar in state 0 again.
  if (m_bar.GetCurrentState() == 0 && m_bar.GetButton(hover) && m_bar.IsStateEnabled(kind))
    RenderHoverButton(renderFlags);
  RenderItems(renderFlags);
  int width = 0, height = 0;
  ComputeBarSize(width, height);
  // Kept for the edit-in-progress path above and for ShowHoverButton, which centres the bar by
  // these values.
  m_lastWidth = width;
  m_lastHeight = height;
  // Filled with opaque black, which remains wherever no item is drawn, such as in the spacing.
  Bitmap32 image;
  if (width <= 0 || height <= 0 || image.CreateFilled(width, height, 0xFF000000u) != 0) {
    NavBarRendererError(130);
    return 0;
  }
  ComposeInto(image, width, height);
  if (!services.ShowBarImage(image, redraw)) {
    NavBarRendererError(130);
    return 0;
  }
  services.SetLastRenderTime(services.GetTickCount() - start);
  m_bar.SetBarSize(width, height);
  return 1;
}

// Renders and measures like RenderBar but builds no picture. The last width and height are left
// alone, so they still describe the picture that was shown, and the items' offsets are not
// renewed.
int CNavBarRenderer::UpdateItems(int renderFlags) {
  CNavBarServices& services = GetNavBarServices();
  COptions* graphic = services.GetCurrentOptions();
  if (!graphic || !services.HasOperationsManager() || !services.HasPreviewWindow() ||
      graphic->GetRenderQuality() == 4 || m_bar.GetButtonCount() == 0)
    return 0;
  UpdateWidths(renderFlags);
  RenderItems(renderFlags);
  int width = 0, height = 0;
  ComputeBarSize(width, height);
  m_bar.SetBarSize(width, height);
  return 1;
}

void CNavBarRenderer::ComposeInto(Bitmap32& image, int width, int height) {
  const int spacing = m_bar.GetButtonSpacing();
  const bool vertical = m_bar.IsVertical();
  const bool offsets = HasItemOffsets();
  const int justification = m_bar.GetJustification();
  const COptions* off = m_bar.GetStateRecord(0);
  const bool heading3D = off && off->GetGraphicType() == kGraphic3DHeading;
  const int hover = m_bar.GetHoverButton();
  const int hoverKind = m_bar.GetHoverKind();
  const bool showHover = m_bar.GetCurrentState() == 0 && m_bar.IsStateEnabled(hoverKind);

  // The order of this list is the order on the bar, from the top or from the left.
  std::vector<CNavBarButton*> items;
  if (m_bar.HasCaps()) items.push_back(m_bar.GetFirstCap());
  for (int i = 0; i < m_bar.GetButtonCount(); ++i) items.push_back(m_bar.GetButton(i));
  if (m_bar.HasCaps()) items.push_back(m_bar.GetSecondCap());

  int top = height;  // vertical: the running top edge, in rows counted from the bottom
  int x = 0;         // horizontal: the running left edge
  for (CNavBarButton* item : items) {
    const int index = m_bar.IndexOfButton(item);
    const bool hovered = showHover && index >= 0 && index == hover;
    // The button is in its hover state only around its own blit, and what is read from it in
    // between is read in that state. It goes back to 0 below, whether or not it had pixels.
    if (hovered) item->SetState(hoverKind);
    // An item without pixels is skipped together with its spacing, so the next one takes its
    // place.
    if (item->Pixels()) {
      const int w = item->Width();
      const int h = item->Height();
      if (vertical) {
        int left = 0;
        // With a bar 200 wide and an item of 120, justification 2 puts the left edge at 80 and the
        // centred case at 40.
        if (offsets) left = justification == 2 ? width - w : (width - w) / 2;
        // The first button and the caps are placed without slant; the first button's own slant
        // enters when the next row is worked out below.
        const int slant = index > 0 ? GetSlantOffset(index, left) : 0;
        const int itemTop = top - slant;
        // The vertical offset equals the slant, measured downwards from the slot's top, as HitTest
        // and GetButtonOrigin expect it.
        item->SetOffsets(left, top - itemTop);
        // Rows count from the bottom here, so the blit gets the item's lower edge. In a bar 100
        // high, a first item of 30 without slant goes to row 70, and with a spacing of 5 the next
        // top is 65.
        BlitARGB(item->Pixels(), 0, 0, w, h, image.Pixels(), left, itemTop - h, width, height, false, true, -1);
        // 3D headings advance by the common row pitch instead of their own height. With pitch 40,
        // spacing 4 and a slant of 3 on the first button, the first step is 41 and later ones are
        // 44.
        if (heading3D)
          top -= spacing + m_rowPitch - (index == 0 ? GetSlantOffset(0, left) : 0);
        else
          top = itemTop - h - spacing;
      } else {
        // The offset counts from the top, the blit row from the bottom: a button of 30 in a bar of
        // 51 gets offset 10 and row 11.
        const int y = (height - h) / 2;
        item->SetOffsets(0, y);
        BlitARGB(item->Pixels(), 0, 0, w, h, image.Pixels(), x, height - y - h, width, height, false, true, -1);
        x += w + spacing;
      }
    }
    if (hovered) item->SetState(0);
  }
}

void CNavBarRenderer::UpdateWidths(int renderFlags) {
  CNavBarServices& services = GetNavBarServices();
  COptions* graphic = services.GetCurrentOptions();
  int widestWidth = 0;
  const int widest = m_bar.GetWidestTextButton(widestWidth);
  CNavBarButton* widestButton = m_bar.GetButton(widest);
  const CString widestText = widestButton ? widestButton->GetText() : CString();
  // The text is compared as well as the width, because a different text can measure the same.
  const bool widestChanged = widestWidth != m_widestWidth || widestText != m_widestText;
  const int mode = m_bar.GetSizingMode();
  // The common width is worked out only in sizing mode 0, and only when that mode is new or the
  // longest text has changed.
  if (graphic && mode == 0 && widestButton && (mode != m_sizingMode || widestChanged)) {
    // Every button is rendered at the natural width of the longest text.
    for (int i = 0; i < m_bar.GetButtonCount(); ++i) m_bar.GetButton(i)->DropImages();
    // The constraint is lifted first; otherwise the longest text would be measured at the previous
    // common width.
    graphic->SetConstrainedWidth(0, -1);
    services.NotifyConstraintChanged(false);
    widestButton->RenderState(renderFlags);
    // This image served only for measuring and is dropped so that the button is rendered again
    // under the new constraint.
    widestButton->DropImages();
    const double scale = graphic->GetScale() > 0 ? graphic->GetScale() : 1.0;
    // The constraint is kept unscaled: a scaled width of 240 at scale 1.5 gives 160. A scale of
    // zero or less counts as 1.
    const double constrained = graphic->GetScaledWidth() / scale;
    graphic->SetConstrainedWidth(constrained, -1);
    services.NotifyConstraintChanged(false);
    // The records of all the states get the same width, so a button does not change size when its
    // state is switched.
    for (int state = 0; state < CNavBarItem::kStateCount; ++state)
      m_bar.GetStateRecord(state)->SetConstrainedWidth(constrained, -1);
  }
  if (widestChanged && widestButton && m_bar.HasCaps()) {
    // The caps carry the longest button text, so they follow its changes in every sizing mode.
    for (CNavBarCapButton* cap : {m_bar.GetFirstCap(), m_bar.GetSecondCap()}) {
      cap->SetText(widestText);
      cap->OnGraphicChanged(kChangeStories | kChangeSize);
    }
  }
  // Stored last, since the tests above compare with the values of the previous call.
  m_widestWidth = widestWidth;
  m_widestText = widestText;
  m_sizingMode = mode;
}

void CNavBarRenderer::RenderHoverButton(int renderFlags) {
  const int kind = m_bar.GetHoverKind();
  CNavBarButton* hovered = m_bar.GetButton(m_bar.GetHoverButton());
  // Only the hovered button's image is tested, but all the buttons are rendered when it is out of
  // date.
  if (m_bar.GetCurrentState() != 0 || !hovered || hovered->IsImageValid(kind)) return;
  // The first hover renders the whole state at once: the next button hovered is then ready.
  m_bar.SetCurrentState(kind, 1, 1);
  for (int i = 0; i < m_bar.GetButtonCount(); ++i) m_bar.GetButton(i)->RenderState(renderFlags);
  // Back to state 0, the only one in which RenderBar and ShowHoverButton show a hover.
  m_bar.SetCurrentState(0, 1, 1);
}

void CNavBarRenderer::RenderItems(int renderFlags) {
  CNavBarServices& services = GetNavBarServices();
  COptions* graphic = services.GetCurrentOptions();
  // One outdated cap is enough to render both; with both valid the copying and restoring of the
  // style is skipped.
  if (graphic && m_bar.HasCaps() &&
      (!m_bar.GetFirstCap()->IsImageValid(0) || !m_bar.GetSecondCap()->IsImageValid(0))) {
    // The caps render from their own records through the current graphic: keep the button
    // style aside and put it back afterwards.
    constexpr StyleChangeMask kAllButBackground = 0xFFFF7FFF;
    COptions saved;
    // The mask leaves out bit 0x8000 in both directions, so that part of the graphic is neither
    // saved nor overwritten on the way back.
    graphic->CopyTo(saved, 0, kAllButBackground);
    // The two current indexes are noted before the caps render and set again after the style has
    // been copied back.
    const unsigned colourIndex = graphic->GetCurrentColourIndex();
    const unsigned textureIndex = graphic->GetCurrentTextureIndex();
    m_bar.GetFirstCap()->RenderState(renderFlags);
    m_bar.GetSecondCap()->RenderState(renderFlags);
    saved.CopyTo(*graphic, 2, kAllButBackground);
    graphic->SetCurrentColourIndex(colourIndex);
    graphic->SetCurrentTextureIndex(textureIndex);
    graphic->SetModified();
    services.NotifyChanged(graphic, kChangeAll, true);
  }
  // The buttons come after the style is restored, as they would otherwise be drawn with what the
  // caps left in the current graphic.
  for (int i = 0; i < m_bar.GetButtonCount(); ++i) m_bar.GetButton(i)->RenderState(renderFlags);
}

// The size comes from the rendered bitmaps, so the items must be up to date. Two caps of 20 and
// three buttons of 100 with spacing 5 give a horizontal width of 20 + 20 + 10 for the caps and
// their gaps, plus 10 + 300 for the buttons: 360.
void CNavBarRenderer::ComputeBarSize(int& width, int& height) {
  const int g = m_bar.GetButtonSpacing();
  const int n = m_bar.GetButtonCount();
  const bool vertical = m_bar.IsVertical();
  width = height = 0;
  if (m_bar.HasCaps()) {
    const CNavBarCapButton* first = m_bar.GetFirstCap();
    const CNavBarCapButton* second = m_bar.GetSecondCap();
    if (vertical) {
      height = second->Height() + 2 * g + first->Height();
      width = std::max(first->Width(), second->Width());
    } else {
      width = second->Width() + 2 * g + first->Width();
      height = std::max(first->Height(), second->Height());
    }
  }
  if (n == 0) return;
  int largestWidth = 0, largestHeight = 0, sumWidth = 0, sumHeight = 0;
  for (int i = 0; i < n; ++i) {
    const CNavBarButton* button = m_bar.GetButton(i);
    largestWidth = std::max(largestWidth, button->Width());
    largestHeight = std::max(largestHeight, button->Height());
    sumWidth += button->Width();
    sumHeight += button->Height();
  }
  if (!vertical) {
    width += g * (n - 1) + sumWidth;
    height = std::max(height, largestHeight);
    return;
  }
  const COptions* off = m_bar.GetStateRecord(0);
  if (off && off->GetGraphicType() == kGraphic3DHeading) {
    // Set before the GetSlantOffset calls below, which read it; ComposeInto uses it later for the
    // row steps.
    m_rowPitch = largestHeight;
    width = std::max(width, largestWidth);
    const CNavBarButton* first = m_bar.GetButton(0);
    const CNavBarButton* last = m_bar.GetButton(n - 1);
    // Gives the left edge that ComposeInto will use, because the slant depends on it. It reads
    // width, so the width must be final by now.
    const auto originX = [&](const CNavBarButton* button) {
      if (!HasItemOffsets()) return 0;
      const int room = width - button->Width();
      return m_bar.GetJustification() == 1 ? room / 2 : room;
    };
    // Amounts to n - 1 rows and gaps plus the last button's height and the difference between the
    // two slants. With n 3, pitch 40, spacing 4, a last height of 36 and slants of 5 and 2, that
    // is 36 + 120 + 8 + 5 - 40 - 2 = 127.
    height += last->Height() + n * m_rowPitch + (n - 1) * g + GetSlantOffset(n - 1, originX(last)) - m_rowPitch -
              GetSlantOffset(0, originX(first));
    return;
  }
  height += g * (n - 1) + sumHeight;
  width = std::max(width, largestWidth);
}

// Returns how far a button is shifted down within its row, and 0 for anything but a vertical bar
// of 3D headings, so other layouts can add it freely.
int CNavBarRenderer::GetSlantOffset(int index, int x) const {
  CNavBarServices& services = GetNavBarServices();
  const COptions* graphic = services.GetCurrentOptions();
  const CNavBarButton* button = m_bar.GetButton(index);
  if (!m_bar.IsVertical() || !graphic || graphic->GetGraphicType() != kGraphic3DHeading || !button) return 0;
  double origin = 0, scale = 0;
  if (!services.GetLayoutTransform(origin, scale)) return 0;
  // The cast drops the fraction before the sign is applied: scale 0.25 at x 10 gives -2. With a
  // positive origin, pitch 40 and height 30, the same position gives 40 - 2 - 30 = 8.
  if (origin <= 0) return -static_cast<int>(scale * x);
  return m_rowPitch - static_cast<int>(scale * x) - button->Height();
}

// The caller owns the returned bitmap. Every failure returns null, and the unfinished output is
// then freed by its unique_ptr.
Bitmap32* CNavBarRenderer::ComposeButton(int index, POINT position) {
  CNavBarButton* button = m_bar.GetButton(index);
  const COptions* graphic = GetNavBarServices().GetCurrentOptions();
  ExportRecord* record = GetBitmapServices().GetOptions();
  if (!button || !button->Pixels() || !graphic || !record) return nullptr;
  std::unique_ptr<Bitmap32> output(new (std::nothrow) Bitmap32);
  if (!output || output->Create(button->Width(), button->Height()) != 0) return nullptr;
  CExportBitmapFromOptions composition;
  if (composition.SetFromOptions(record) != 0 || composition.SetOutputFromBitmap(output.get()) != 0 ||
      composition.SetGraphicFromBitmap(button) != 0)
    return nullptr;
  // Declared outside the block because the composition is given a pointer into it, and the pixels
  // must last until Compose has run.
  std::vector<std::uint32_t> background;
  if (graphic->GetUserBitmapPixels() && graphic->GetUserBitmapWidth() > 0 && graphic->GetUserBitmapHeight() > 0) {
    const std::size_t count = static_cast<std::size_t>(graphic->GetUserBitmapWidth()) *
                              static_cast<std::size_t>(graphic->GetUserBitmapHeight());
    background.assign(graphic->GetUserBitmapPixels(), graphic->GetUserBitmapPixels() + count);
    // The offset is the button's place on the bar, so each button shows its own part of the
    // background.
    if (composition.SetBackgroundImage(graphic->GetUserBitmapWidth(), graphic->GetUserBitmapHeight(),
                                       background.data()) != 0 ||
        composition.SetBackgroundOffset(position.x, position.y) != 0)
      return nullptr;
  }
  if (composition.Compose() != 0) return nullptr;
  return output.release();
}

int CNavBarRenderer::ShowHoverButton() {
  CNavBarServices& services = GetNavBarServices();
  COptions* graphic = services.GetCurrentOptions();
  if (!graphic || !services.HasPreviewWindow() || m_bar.GetCurrentState() != 0) return 0;
  const int hover = m_bar.GetHoverButton();
  const int kind = m_bar.GetHoverKind();
  // Nothing to do when this button and kind are already on show; both are compared because
  // pressing changes only the kind.
  if (hover == m_shownHoverButton && kind == m_shownHoverKind) return 0;
  m_shownHoverButton = hover;
  m_shownHoverKind = kind;

  CNavBarButton* button = m_bar.GetButton(hover);
  if (button) {
    // Painting is off while RenderHoverButton switches the bar to the hover state and back, so the
    // preview does not paint in between.
    services.EnablePreviewPaint(false);
    RenderHoverButton(1);
    services.EnablePreviewPaint(true);
  }
  const CString exported = services.GetTemporaryExportPath();
  if (exported.IsEmpty()) return 0;
  const bool plain = graphic->GetExportBpp() > 8 || !services.IsShowTrimmed() || graphic->GetExportType() == 1 ||
                     !graphic->GetTransparent();
  // The picture of the whole bar is shown again first, which removes the previous hover image;
  // with no button hovered the work ends there. The second argument is 0 only for a transparent
  // export of 8 bits or fewer, shown trimmed and not of type 1.
  services.ShowPreviewImage(exported, plain ? 1 : 0);

  if (button && m_bar.IsStateEnabled(kind)) {
    const RECT client = services.GetPreviewClientRect();
    // Centres the bar with half pixels rounded up: a client width of 401 and a bar of 200 give
    // (201 + 1) / 2 = 101.
    const int left = client.left + ((client.right - client.left) - m_lastWidth + 1) / 2;
    const int top = client.top + ((client.bottom - client.top) - m_lastHeight + 1) / 2;
    const POINT origin = m_bar.GetButtonOrigin(hover);
    // Set so that ComposeButton works with the hover state, and put back to 0 once the copy is
    // done.
    button->SetState(kind);
    // A 32-bit export is composed like a 24-bit one: the preview shows it over its background.
    const unsigned bpp = graphic->GetExportBpp();
    if (bpp == 32) graphic->SetExportBpp(24);
    std::unique_ptr<Bitmap32> composed(ComposeButton(hover, origin));
    if (bpp == 32) graphic->SetExportBpp(32);
    if (composed) services.CopyToPreview(*composed, left + origin.x, top + origin.y);
    button->SetState(0);
  }
  return 1;
}

// ---- Layout queries of the bar -------------------------------------------------------------

int CNavBar::GetWidestTextButton(int& width) const {
  width = 0;
  int widest = -1;
  CNavBarServices& services = GetNavBarServices();
  for (int i = 0; i < GetButtonCount(); ++i) {
    const int measured = services.MeasureTextWidth(m_buttons[static_cast<std::size_t>(i)]->GetText());
    // One failed measurement ends the search with -1 and width 0, rather than naming a button from
    // an incomplete comparison.
    if (measured < 0) {
      width = 0;
      return -1;
    }
    // The first button is taken even at width 0, so a bar whose texts are all empty still gets
    // index 0. Among equal widths the earliest button stays.
    if (widest < 0 || measured > width) {
      widest = i;
      width = measured;
    }
  }
  return widest;
}

// Where the first button's slot starts: after the first cap and the spacing, where the bar has caps.
POINT CNavBar::FirstButtonCorner() const {
  if (!HasCaps()) return POINT{0, 0};
  return m_vertical ? POINT{0, m_firstCap->Height() + m_buttonSpacing} : POINT{m_firstCap->Width() + m_buttonSpacing, 0};
}

// Walks the slots with y counted from the top. Right and bottom edges are exclusive, so a point in
// the spacing hits nothing and leaves index -1 with an empty rectangle.
void CNavBar::HitTest(POINT point, int& index, RECT& rect) const {
  index = -1;
  rect = RECT{0, 0, 0, 0};
  const int g = m_buttonSpacing;
  const POINT first = FirstButtonCorner();
  int x = first.x, y = first.y;
  for (int i = 0; i < GetButtonCount(); ++i) {
    const CNavBarButton* button = m_buttons[static_cast<std::size_t>(i)];
    const RECT r{x + button->GetXOffset(), y + button->GetYOffset(), x + button->GetXOffset() + button->Width(),
                 y + button->GetYOffset() + button->Height()};
    if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) {
      index = i;
      rect = r;
      return;
    }
    // The next slot starts after this button's far edge, its offset included. Only the coordinate
    // along the bar moves on; the other offset is always taken from the same edge.
    if (m_vertical)
      y = r.bottom + g;
    else
      x = r.right + g;
  }
}

POINT CNavBar::GetButtonOrigin(int index) const {
  if (index < 0 || index >= GetButtonCount()) {
    GetNavBarServices().SetInternalError(3645, "NavBar");
    return POINT{0, 0};
  }
  const int g = m_buttonSpacing;
  const POINT first = FirstButtonCorner();
  int x = first.x, y = first.y;
  // Repeats the walk of HitTest, and the two must stay alike or the hover image would appear
  // beside the button that was hit. The loop needs no bound because the index was checked above.
  for (int i = 0;; ++i) {
    const CNavBarButton* button = m_buttons[static_cast<std::size_t>(i)];
    const int left = x + button->GetXOffset();
    const int top = y + button->GetYOffset();
    if (i == index) return POINT{left, top};
    if (m_vertical)
      y = top + button->Height() + g;
    else
      x = left + button->Width() + g;
  }
}
