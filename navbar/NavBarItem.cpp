/*
 * Keeps the tree of menu items below a bar item and stores the item's pixels per state. The
 * children array owns its items, while Attach sets each child's links to its parent and owning
 * button, so an item must leave one array before it enters another. MoveChild relies on this by
 * checking everything first, then detaching, then inserting. CacheImage and RestoreImage both work
 * on the entry of the current state, so the state has to be set before either is called.
 */
#include "navbar/NavBarItem.h"

#include <algorithm>
#include <new>

#include "navbar/NavBar.h"
#include "navbar/NavBarButton.h"
#include "navbar/NavBarServices.h"

namespace {

constexpr const char kNavBarItemUnit[] = "NavBarButton";
// One flag for the whole program, not one per bar or item.
bool g_pageListCurrent = false;

void NavBarItemError(int line) { GetNavBarServices().SetInternalError(line, kNavBarItemUnit); }

}  // namespace

bool IsPageListCurrent() { return g_pageListCurrent; }
void SetPageListCurrent(bool current) { g_pageListCurrent = current; }

CNavBarItem::CNavBarItem() = default;

// Each child's destructor does the same for its own children, so the whole branch goes; an item
// that is to survive must be taken out of the array first.
CNavBarItem::~CNavBarItem() {
  for (CNavBarMenuItem* child : m_children) delete child;
  m_children.clear();
}

void CNavBarItem::SetText(const CString& text) {
  if (m_text != text) m_text = text;
}

void CNavBarItem::SetURL(const CString& link, bool check) {
  // An empty link is stored directly even with check, so it needs no bar and is not added to the
  // choices.
  if (!check || link.IsEmpty()) {
    m_link = link;
    return;
  }
  CNavBarServices& services = GetNavBarServices();
  CNavBar* bar = services.GetNavBar();
  // Without a bar there is neither a default to compare with nor a list of choices to extend, and
  // the old link stays.
  if (!services.HasOperationsManager() || !bar) return;
  const CString defaultLink = DefaultLink();
  // The comparison ignores case: with a default of "index.html", "INDEX.HTML" is stored as the
  // marker too.
  if (link.CompareNoCase(defaultLink) != 0) {
    m_link = link;
    bar->AddURLChoice(link);
  } else {
    m_link = kDefaultURL;
  }
}

CNavBarMenuItem* CNavBarItem::GetChild(int index) const {
  if (index < 0 || index >= GetChildCount()) return nullptr;
  return m_children[static_cast<std::size_t>(index)];
}

CNavBarMenuItem* CNavBarItem::InsertChild(CNavBarMenuItem* child, int position) {
  // A position equal to the count is valid and appends. A refused position returns before anything
  // is attached, so the child still belongs to the caller.
  if (position < 0 || position > GetChildCount()) return nullptr;
  if (!child) {
    child = new (std::nothrow) CNavBarMenuItem;
    if (!child) {
      NavBarItemError(192);
      return nullptr;
    }
  }
  Attach(child);
  m_children.insert(m_children.begin() + position, child);
  return child;
}

CNavBarMenuItem* CNavBarItem::AppendChild(CNavBarMenuItem* child) {
  SetPageListCurrent(false);
  if (!child) {
    child = new (std::nothrow) CNavBarMenuItem;
    if (!child) {
      NavBarItemError(248);
      return nullptr;
    }
  }
  Attach(child);
  try {
    m_children.push_back(child);
  } catch (const std::bad_alloc&) {
    // This also deletes a child the caller passed in, so after a null result that pointer must not
    // be used again.
    delete child;
    return nullptr;
  }
  return child;
}

// Searches each child's branch before going on to the next sibling, and stops at the first match.
// Without deleteItem the caller becomes the owner of the removed item, which still carries its old
// parent links.
bool CNavBarItem::RemoveChild(CNavBarItem* item, bool deleteItem) {
  SetPageListCurrent(false);
  if (!item) return false;
  for (std::size_t i = 0; i < m_children.size(); ++i) {
    CNavBarMenuItem* child = m_children[i];
    if (child == item) {
      m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(i));
      if (deleteItem) delete child;
      return true;
    }
    if (child->GetChildCount() > 0 && child->RemoveChild(item, deleteItem)) return true;
  }
  return false;
}

// Looks only in this item's own array, not deeper, and leaves the child's links as they are for
// the next Attach to overwrite.
bool CNavBarItem::Detach(CNavBarMenuItem* child) {
  auto found = std::find(m_children.begin(), m_children.end(), child);
  if (found == m_children.end()) return false;
  m_children.erase(found);
  return true;
}

bool CNavBarItem::MoveChild(CNavBarMenuItem* item, int position) {
  CNavBarServices& services = GetNavBarServices();
  if (!services.HasOperationsManager()) {
    NavBarItemError(313);
    return false;
  }
  if (!services.GetNavBar()) {
    NavBarItemError(315);
    return false;
  }
  if (!item || item == this) return false;
  // An item moved under its own subtree would own itself: refuse instead of losing the branch.
  for (const CNavBarItem* up = this; up && up->GetKind() == 3;
       up = static_cast<const CNavBarMenuItem*>(up)->GetParentItem())
    if (up == item) return false;
  CNavBarItem* parent = item->GetParentItem();
  // A first-level item has no parent item and hangs directly in its button. If both are null the
  // item is in no tree yet and is simply inserted.
  if (!parent) parent = item->GetOwningButton();
  // The position counts places after the item has been taken out. With four children, a move
  // inside the same parent allows 0 to 3, and a move from elsewhere 0 to 4.
  const int count = GetChildCount() - (parent == this ? 1 : 0);
  if (position < 0 || position > count) return false;
  // The position was checked before this step, so InsertChild cannot refuse it once the item has
  // left its old array, which would leave the item without an owner.
  if (parent && !parent->Detach(item)) return false;
  SetPageListCurrent(false);
  return InsertChild(item, position) != nullptr;
}

const CStateImage* CNavBarItem::GetCachedImage(int state) const {
  if (state < 0 || state >= kStateCount) return nullptr;
  return m_cache[state].get();
}

int CNavBarItem::CacheImage() {
  const std::uint32_t* pixels = Pixels();
  if (!pixels || m_state < 0 || m_state >= kStateCount) return 0;
  const std::size_t count =
      static_cast<std::size_t>(std::max(Width(), 0)) * static_cast<std::size_t>(std::max(Height(), 0));
  try {
    if (!m_cache[m_state]) m_cache[m_state] = std::make_unique<CStateImage>();
  } catch (const std::bad_alloc&) {
    NavBarItemError(432);
    return 0;
  }
  CStateImage& entry = *m_cache[m_state];
  std::size_t pairs = 0;
  // This first pass only counts the runs of equal pixels, so that the storage form can be chosen
  // before anything is written.
  for (std::size_t i = 0; i < count; ++pairs) {
    std::size_t j = i + 1;
    while (j < count && pixels[j] == pixels[i]) ++j;
    i = j;
  }
  try {
    // Pairs are used when they take strictly fewer words than the pixels. For 100 pixels, 10 runs
    // need 20 words and are stored as pairs; 50 runs would need 100, so the raw pixels are kept.
    if (2 * pairs < count) {
      entry.words.assign(2 * pairs, 0);
      std::size_t out = 0;
      for (std::size_t i = 0; i < count;) {
        std::size_t j = i + 1;
        while (j < count && pixels[j] == pixels[i]) ++j;
        entry.words[out++] = pixels[i];
        entry.words[out++] = static_cast<std::uint32_t>(j - i);
        i = j;
      }
      entry.wordCount = static_cast<std::uint32_t>(2 * pairs);
    } else {
      entry.words.assign(pixels, pixels + count);
      // Zero marks the raw form for RestoreImage. A bitmap without area also ends up here with no
      // words, which RestoreImage reports as no entry.
      entry.wordCount = 0;
    }
  } catch (const std::bad_alloc&) {
    // Emptying the entry makes RestoreImage refuse it instead of using half-written data.
    entry.words.clear();
    entry.wordCount = 0;
    entry.width = entry.height = 0;
    NavBarItemError(2 * pairs < count ? 439 : 499);
    return 0;
  }
  entry.width = Width();
  entry.height = Height();
  return 1;
}

int CNavBarItem::RestoreImage() {
  if (m_state < 0 || m_state >= kStateCount || !m_cache[m_state]) return 0;
  const CStateImage& entry = *m_cache[m_state];
  if (entry.words.empty()) return 0;
  if (!Pixels() || entry.width != Width() || entry.height != Height()) {
    if (Create(entry.width, entry.height) != 0) {
      NavBarItemError(562);
      return 0;
    }
  }
  // Read only now, because Create above can give the bitmap a new buffer.
  std::uint32_t* pixels = Pixels();
  const std::size_t count = static_cast<std::size_t>(entry.width) * static_cast<std::size_t>(entry.height);
  if (entry.wordCount == 0) {
    std::copy(entry.words.begin(), entry.words.begin() + static_cast<std::ptrdiff_t>(std::min(count, entry.words.size())),
              pixels);
    return 1;
  }
  std::size_t out = 0;
  for (std::size_t k = 0; k + 1 < entry.words.size() && out < count; k += 2) {
    // The run is cut to the space left, so a pair can never write past the bitmap. The words {A,
    // 3, B, 2} for five pixels unfold to A A A B B.
    const std::size_t run = std::min<std::size_t>(entry.words[k + 1], count - out);
    std::fill(pixels + out, pixels + out + run, entry.words[k]);
    out += run;
  }
  return 1;
}

CNavBarMenuItem::CNavBarMenuItem() { m_text = kDefaultMenuText; }

bool CNavBarMenuItem::IsSeparator() const {
  for (int i = 0; i < m_text.GetLength(); ++i)
    if (m_text[i] != '-' && m_text[i] != '_') return false;
  return true;
}

void CNavBarMenuItem::SetOwner(CNavBarMenuItem* parent, CNavBarButton* owner) {
  m_parentItem = parent;
  m_owningButton = owner;
  // Descendants keep their place in the branch but need the new button as well, since a whole
  // branch can move from one button to another.
  for (CNavBarMenuItem* child : m_children) child->SetOwner(this, owner);
}

void CNavBarMenuItem::Attach(CNavBarMenuItem* child) { child->SetOwner(this, m_owningButton); }
