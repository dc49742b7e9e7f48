/*
 * Renders buttons and end caps by putting their text or style into the one shared current graphic,
 * rendering it and copying the pixels into the item. Each state has a validity flag: edits clear
 * the flags, and RenderState does no work while the flag it checks is set and pixels exist. A
 * button takes whatever style the graphic holds, so that style must already match the button's
 * state; a cap first copies its own record in. The graphic keeps the text or style put into it.
 */
#include "navbar/NavBarButton.h"

#include <new>

#include "util/AppUtilServices.h"
#include "document/DocumentFiles.h"
#include "navbar/NavBar.h"
#include "navbar/NavBarServices.h"

namespace {

constexpr const char kNavBarButtonUnit[] = "NavBarButton";
void NavBarButtonError(int line) { GetNavBarServices().SetInternalError(line, kNavBarButtonUnit); }

// The render switches of a preview render of the design at its current size.
constexpr int kUseWhatIsThere = 2;
// The two states whose images the Over/Selected comparison looks at.
constexpr int kComparedOverState = 1;
constexpr int kComparedSelectedState = 3;

}  // namespace

CNavBarButton::CNavBarButton() {
  m_text = LoadAppString(33051, "Your Button Text");
  m_altText = LoadAppString(33149, kDefaultAltText);
}

void CNavBarButton::SetText(const CString& text) {
  // An equal text keeps the images; a new one makes those of every state stale, since the text is
  // drawn into each.
  if (m_text == text) return;
  m_text = text;
  DropImages();
}

void CNavBarButton::SetURL(const CString& link, bool check) {
  // The comparison needs the old link, so it comes before the base class call that takes the new
  // one.
  if (link != m_link) SetPageListCurrent(false);
  CNavBarItem::SetURL(link, check);
}

CString CNavBarButton::GetAltText(bool substitute) const {
  if (substitute && m_altText.CompareNoCase(kDefaultAltText) == 0) return m_text;
  return m_altText;
}

void CNavBarButton::SetState(int state) {
  // The pixels still belong to the outgoing state here, so they are cached before m_state changes.
  if (m_rendered) CacheImage();
  m_state = state;
  // The flag takes the result of the restore: if that fails, the next RenderState draws the image
  // again instead of trusting pixels of another state.
  if (IsImageValid(state)) m_imageValid[state] = RestoreImage();
}

CString CNavBarButton::DefaultLink() const {
  const CNavBar* bar = GetNavBarServices().GetNavBar();
  if (!bar) return CString();
  return bar->GetButtonURL(bar->IndexOfButton(this), true);
}

void CNavBarButton::Attach(CNavBarMenuItem* child) { child->SetOwner(nullptr, this); }

void CNavBarButton::DropImages() {
  for (int& valid : m_imageValid) valid = 0;
  // Whether Selected looks like Over was found from those images.
  SetStateComparison(0);
}

bool CNavBarButton::IsImageValid(int state) const {
  return state >= 0 && state < kStateCount && m_imageValid[state] != 0;
}

void CNavBarButton::SetImageValid(int state, bool valid) {
  if (state >= 0 && state < kStateCount) m_imageValid[state] = valid ? 1 : 0;
  if (!valid && (state == kComparedOverState || state == kComparedSelectedState)) SetStateComparison(0);
}

int CNavBarButton::RenderState(int flags) {
  // With bit 2 set the result is 1 even when there are no pixels, so callers passing it must check
  // for themselves.
  if ((flags & kUseWhatIsThere) || (IsImageValid(m_state) && Pixels())) return 1;
  return RenderThroughTemplate();
}

// The checks come before this method's first write to the graphic, so a failed one leaves it as
// the caller had it. The state's flag is set only after the pixels are copied.
int CNavBarButton::RenderThroughTemplate() {
  MarkRendered();
  CNavBarServices& services = GetNavBarServices();
  COptions* graphic = services.GetCurrentOptions();
  if (!graphic) {
    NavBarButtonError(689);
    return 0;
  }
  if (!services.HasOperationsManager()) {
    NavBarButtonError(691);
    return 0;
  }
  const CNavBar* bar = services.GetNavBar();
  if (!bar) {
    NavBarButtonError(693);
    return 0;
  }
  if (!services.HasPreviewWindow()) {
    NavBarButtonError(699);
    return 0;
  }
  graphic->SetStoryText(m_text, 0);
  services.NotifyTextChanged(false, -1);
  graphic->SetModified();

  if (graphic->GetNumberOfTextures() > 1) {
    // Texture continuity: the engine gets a matrix shifted to where this item sits in the bar
    // for this one render; the record keeps the template's own matrix.
    Bitmap32 discard;
    services.RenderCurrentGraphic(discard);
    const unsigned previousIndex = graphic->GetCurrentTextureIndex();
    graphic->SetCurrentTextureIndex(1);
    const CString matrix = graphic->GetTextureMatrix(1);
    graphic->SetTextureMatrix(1, bar->ComputeTextureMatrix(matrix, this));
    services.NotifyTextureChanged(false, 1);
    // No notification follows this, so the render below still works with the shifted matrix.
    graphic->SetTextureMatrix(1, matrix);
    graphic->SetCurrentTextureIndex(previousIndex);
  }

  Bitmap32 image;
  if (!services.RenderCurrentGraphic(image) || !image.Pixels()) return 0;
  m_designWidth = graphic->GetBaseWidth();
  m_designHeight = graphic->GetBaseHeight();
  // A render of the same size overwrites the existing buffer; only a new size or a missing buffer
  // allocates.
  if (!Pixels() || image.Width() != Width() || image.Height() != Height()) {
    if (Create(image.Width(), image.Height()) != 0) {
      NavBarButtonError(762);
      return 0;
    }
  }
  // Both factors are widened first, so the product is not computed in int.
  const std::size_t count = static_cast<std::size_t>(image.Width()) * static_cast<std::size_t>(image.Height());
  std::copy(image.Pixels(), image.Pixels() + count, Pixels());
  if (m_state >= 0 && m_state < kStateCount) m_imageValid[m_state] = 1;
  graphic->SetModified();
  return 1;
}

int CNavBarCapButton::RenderState(int flags) {
  // Slot 0 stands for the cap's single image, whatever m_state is.
  if ((flags & kUseWhatIsThere) || (IsImageValid(0) && Pixels())) return 1;
  CNavBarServices& services = GetNavBarServices();
  COptions* graphic = services.GetCurrentOptions();
  if (!graphic) {
    NavBarButtonError(1030);
    return 0;
  }
  if (!services.HasOperationsManager()) {
    NavBarButtonError(1032);
    return 0;
  }
  // The current graphic is left holding the cap's style; the renderer puts its own back.
  m_record.CopyTo(*graphic, 2, 0xFFFF7FFF);
  services.NotifyChanged(&m_record, kChangeAll, true);
  // The shared render marks the slot of m_state, so slot 0 is marked separately: a cap rendered in
  // state 2 ends with slots 0 and 2 set.
  const int result = RenderThroughTemplate();
  // A cap has one image for all states.
  if (result) m_imageValid[0] = 1;
  return result;
}

bool CNavBarCapButton::LoadStyle(const CString& path, StyleChangeMask mask) {
  CNavBarServices& services = GetNavBarServices();
  if (path.IsEmpty()) {
    NavBarButtonError(963);
    return false;
  }
  COptions* graphic = services.GetCurrentOptions();
  if (!graphic) {
    NavBarButtonError(965);
    return false;
  }
  if (!FileExists(path)) {
    NavBarButtonError(979);
    return false;
  }
  // A failed load leaves the cap's record as it was.
  if (graphic->LoadStyleFile(path, mask, -1, kLoadTemplateStyle)) graphic->CopyTo(m_record, 0, kChangeAll);
  DropImages();
  return true;
}

int CNavBarCapButton::OnGraphicChanged(DWORD changeFlags) {
  COptions* graphic = GetNavBarServices().GetCurrentOptions();
  if (!graphic) {
    NavBarButtonError(1061);
    return 0;
  }
  bool changed = false;
  if (changeFlags & kChangeSize) {
    graphic->CopyTo(m_record, 0, kChangeSize);
    changed = true;
  }
  // Texts and fonts are the same in every state of the bar: the caps take them whichever state
  // is shown. The rest differs by state and comes from the Off state only.
  if (changeFlags & (kChangeStories | kChangeFonts)) {
    if (m_record.GetStoryCount() >= 1) {
      graphic->CopyTo(m_record, 0, changeFlags & (kChangeStories | kChangeFonts));
      changed = true;
    } else if (m_record.GetNumberOfTextures() >= 2) {
      // Nothing is copied for a record without stories, but with two or more textures its matrix
      // depends on where the cap sits in the bar, which new button texts can shift, so the image
      // is redrawn.
      changed = true;
    }
  }
  // For example, a size and bevel change made in state 1 copies only the size into the record; in
  // state 0 it copies both.
  if (m_state == 0) {
    if (changeFlags & kChangeBevelAnd3D) {
      graphic->CopyTo(m_record, 0, kChangeBevelAnd3D);
      changed = true;
    }
    if ((changeFlags & kChangeTextures) && m_record.GetNumberOfTextures() > 1) {
      graphic->CopyTo(m_record, 0, kChangeTextures);
      changed = true;
    }
  }
  if (changed) DropImages();
  return 1;
}
