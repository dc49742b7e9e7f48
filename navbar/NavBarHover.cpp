// The pointer over the bar's preview: which button is hovered and how.
#include <cmath>
#include <memory>
#include <new>

#include "document/Options.h"
#include "navbar/MenuRenderWnd.h"
#include "navbar/NavBar.h"
#include "navbar/NavBarRenderer.h"
#include "navbar/NavBarServices.h"

namespace {
constexpr int kHoverOver = 1;
constexpr int kHoverHeld = 3;
}  // namespace

// Each edge keeps its distance from the pointer, scaled by zoom, and is laid off from the
// pointer's screen position, so the spot under the pointer stays fixed. With zoom 0.5, point.x 100
// and screen.x 600, a left edge at 80 lands on 590 and a right edge at 140 on 620.
RECT ButtonRectOnScreen(const RECT& rect, POINT point, POINT screen, double zoom) {
  // The negated test also catches NaN, which like zero, a negative factor or one above 1 falls
  // back to full size.
  if (!(zoom > 0.0) || zoom > 1.0) zoom = 1.0;
  auto place = [zoom](LONG at, LONG from, LONG onScreen) {
    return onScreen + static_cast<LONG>(std::lround((at - from) * zoom));
  };
  return RECT{place(rect.left, point.x, screen.x), place(rect.top, point.y, screen.y),
              place(rect.right, point.x, screen.x), place(rect.bottom, point.y, screen.y)};
}

void CNavBar::SetHoverButton(int index, int kind) {
  // Index -1 is accepted and means no button; any other index outside the bar, or an unknown kind,
  // leaves the current hover untouched.
  if (index < -1 || index >= GetButtonCount() || (kind != kHoverOver && kind != kHoverHeld)) return;
  // Mouse moves over the same button repeat the same values, and stopping here spares a redraw for
  // each of them.
  if (index == m_hoverButton && kind == m_hoverKind) return;
  m_hoverButton = index;
  m_hoverKind = kind;
  // The new hover is stored before either path runs, because ShowHoverButton reads it back from
  // the bar.
  if (GetNavBarServices().CurrentManagerNeedsLeaveNotify()) {
    if (m_renderer) m_renderer->ShowHoverButton();
  } else {
    Render(true, 1);
  }
}

unsigned CNavBar::TrackMouse(POINT point, POINT screen, int flags) {
  COptions* graphic = GetNavBarServices().GetCurrentOptions();
  // Redrawing the hovered button's state may move the current colour: keep the user's.
  const unsigned colour = graphic ? graphic->GetCurrentColourIndex() : 0;
  int index = -1;
  RECT rect;
  HitTest(point, index, rect);
  // Taken before SetHoverButton overwrites it. The menu is reopened only when the button changes,
  // so going from over to held on the same button leaves an open menu alone, while leaving all
  // buttons passes -1 on and closes it.
  const int previous = m_hoverButton;
  // Only the low byte of flags decides: 0x0100 still counts as over, 0x0101 as held.
  SetHoverButton(index, (flags & 0xFF) ? kHoverHeld : kHoverOver);
  if (m_hoverButton != previous) {
    // The button's rectangle on the screen, where its menu opens (a bar shown shrunk has its
    // buttons shrunk by the same factor around the pointer).
    rect = ButtonRectOnScreen(rect, point, screen, GetNavBarServices().GetPreviewZoom());
    ShowMenuPreview(m_hoverButton, rect);
  }
  if (!graphic) return 0;
  graphic->SetCurrentColourIndex(colour);
  graphic->SetModified();
  return colour;
}

void OnNavBarPreviewMouse(POINT point, POINT screen, int flags) {
  CNavBarServices& services = GetNavBarServices();
  if (!services.HasOperationsManager() || !services.IsNavBarMode()) return;
  CNavBar* bar = services.GetNavBar();
  if (!bar) return;
  // Both coordinates negative is the signal that the pointer has left the bar; a point such as
  // (-1, 5) still goes through the hit test.
  if (point.x < 0 && point.y < 0) {
    bar->SetHoverButton(-1, kHoverOver);
    bar->ShowMenuPreview(-1);
    return;
  }
  bar->TrackMouse(point, screen, flags);
}

// ---- Drop-down menu preview ------------------------------------------------------------------

int CNavBar::ShowMenuPreview(int index, const RECT& buttonRect) {
  // Closing comes before the index check, so a call with -1 serves as a plain close and at most
  // one menu per bar is open.
  CloseMenuPreview();
  if (index == -1 || !HasMenus()) return 0;
#ifdef _WIN32
  m_menuPreview = BuildMenuPreview(index, GetNavBarServices().GetMainWindow());
  if (!m_menuPreview) return 0;
  const SIZE size = m_menuPreview->GetSize();
  POINT at = {0, 0};
  // For a button at left 300, top 40, right 380, bottom 60 and a menu 120 wide, direction 0 gives
  // (300, 60), 1 gives (380, 40) and 2 gives (180, 40). Direction 2 is why the size must be known
  // first.
  switch (m_menuDirection) {
    case 0: at = POINT{buttonRect.left, buttonRect.bottom}; break;
    case 1: at = POINT{buttonRect.right, buttonRect.top}; break;
    case 2: at = POINT{buttonRect.left - size.cx, buttonRect.top}; break;
    default: break;
  }
  at = PlaceMenuOnScreen(at, size, buttonRect, m_menuDirection == 0, MenuWorkAreaAt(buttonRect));
  m_menuPreview->ShowAt(at.x, at.y);
  return 1;
#else
  (void)buttonRect;
  return 0;
#endif
}

bool CNavBar::CloseMenuPreview() {
  if (!m_menuPreview) return false;
#ifdef _WIN32
  DestroyMenuTree(m_menuPreview);
#endif
  // Cleared so that a later close or hide does not reach into the destroyed tree.
  m_menuPreview = nullptr;
  // The settings are shared by the bars, so the link is cut only while it still names this one.
  if (MenuPreviewSettings().bar == this) MenuPreviewSettings().bar = nullptr;
  return true;
}

// Unlike CloseMenuPreview this keeps the tree and its pointer, so the menu still counts as open.
void CNavBar::HideMenuPreview() {
#ifdef _WIN32
  if (m_menuPreview) m_menuPreview->Hide();
#endif
}

#ifdef _WIN32
CMenuRenderWnd* CNavBar::BuildMenuPreview(int index, HWND parent) {
  CMenuPreviewSettings& settings = MenuPreviewSettings();
  // Entries 1 and 2 trade places: settings.colours[1] comes from m_menuColours[2] and
  // settings.colours[2] from m_menuColours[1].
  const int order[5] = {0, 2, 1, 3, 4};  // background, highlight, text, highlight text, border
  for (int i = 0; i < 5; ++i) settings.colours[i] = m_menuColours[order[i]];
  settings.openLeft = m_menuDirection == 2;
  settings.bar = this;
  settings.animation = m_menuAnimation;
  settings.itemSpacing = m_menuItemSpacing;
  settings.borderWidth = m_menuBorderWidth;
  const CNavBarButton* button = GetButton(index);
  if (!button || button->GetChildCount() == 0) return nullptr;
  CMenuRenderWnd* root = nullptr;
  if (!BuildMenuLevel(parent, button, root, m_menuDirection == 0, m_menuDirection == 0)) return nullptr;
  CMenuRenderWnd::CreateMenuFont(m_menuFontSize, GetMenuFontFamily(), m_menuBold != 0, m_menuItalic != 0);
  return root;
}

// Builds one level depth first, since an entry needs its finished submenu when it is constructed.
// popup stays null until the whole level has succeeded, so after false the caller has nothing to
// release.
bool CNavBar::BuildMenuLevel(HWND parent, const CNavBarItem* item, CMenuRenderWnd*& popup, bool useItemWidth,
                             bool dropDown) {
  popup = nullptr;
  CMenuRenderWnd* window =
      new (std::nothrow) CMenuRenderWnd(useItemWidth ? item->Width() : 0, dropDown ? kSlideHeight : kSlideWidth);
  if (!window) return false;
  for (int i = 0; i < item->GetChildCount(); ++i) {
    const CNavBarMenuItem* child = item->GetChild(i);
    CMenuRenderWnd* submenu = nullptr;
    // A failed sublevel has already released its own windows, which leaves only this level's
    // window to destroy. Sublevels take neither the item width nor the drop-down slide; those are
    // for the first level.
    if (child->GetChildCount() > 0 && !BuildMenuLevel(parent, child, submenu, false, false)) {
      DestroyMenuTree(window);
      return false;
    }
    CMenuPreviewItem* entry = new (std::nothrow) CMenuPreviewItem(child->GetText(), submenu);
    if (!entry) {
      // The submenu has not been handed to an entry yet, so destroying the window alone would
      // leave it behind.
      DestroyMenuTree(submenu);
      DestroyMenuTree(window);
      return false;
    }
    window->AddItem(entry);
  }
  window->CreatePopup(parent);
  popup = window;
  return true;
}
#endif
