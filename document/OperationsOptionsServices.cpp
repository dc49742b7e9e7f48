/*
 * Lets the option record reach the operations manager without holding a pointer to it. Each call
 * looks the manager up through the operations services and, when there is none, does nothing or
 * answers false, 0 or an empty rectangle, so a record can be used before a manager exists or after
 * it has gone. The calls also turn bool into the manager's int flags and, apart from
 * NotifyChanged, supply the current record themselves.
 */
#include "document/OperationsOptionsServices.h"
#include "util/FilePlatform.h"

#ifdef _WIN32

#include "document/OperationsHandler.h"
#include "document/OperationsManager.h"
#include "document/OperationsServices.h"
#include "document/TemplateWnd.h"

namespace {
const char kBlankImage[] = "SysResources\\Graphics\\__sysblank.jpg";
}  // namespace

// Looked up for each call and not kept, since the manager may be replaced or deleted between two
// calls.
COperationsManager* COperationsOptionsServices::Manager() { return GetOperationsServices().GetOperationsManager(); }

bool COperationsOptionsServices::HasOperationsManager() { return Manager() != nullptr; }

bool COperationsOptionsServices::IsNavBarMode() { return Manager() && Manager()->IsNavBarMode(); }

void COperationsOptionsServices::SetNavBarMode(bool on) {
  if (Manager()) Manager()->SetNavBarMode(on ? 1 : 0);
}

bool COperationsOptionsServices::HasCurrentHandler() { return Manager() && Manager()->GetCurrentHandler(); }

// A template a style file names replaces the user's settings, as for a new graphic.
bool COperationsOptionsServices::OpenDocument(const CString& path) {
  // The 0 keeps OpenDocument out of its style-file branch, which needs both flags, so a style that
  // names another style file does not load it in turn.
  return Manager() && Manager()->OpenDocument(path, 0, 1);
}

RECT COperationsOptionsServices::GetPageRect() {
  RECT rect = {0, 0, 0, 0};
  if (Manager()) Manager()->GetPageRect(&rect);
  return rect;
}

void COperationsOptionsServices::StopPreviewStateDisplay() {
  COperationsManager* manager = Manager();
  COperationsHandler* handler = manager ? manager->GetCurrentHandler() : nullptr;
  // A handler may be current without a window, for instance when its Activate failed, so both are
  // tested.
  if (handler && handler->GetPreviewWindow()) handler->GetPreviewWindow()->StopStateTimer();
}

void COperationsOptionsServices::NotifyChanged(COptions* record, DWORD mask, bool redraw) {
  // The manager takes redraw before the mask, the reverse of the order here; both are integers
  // there, so a swap would compile.
  if (Manager()) Manager()->NotifyChanged(record, redraw ? 1 : 0, mask);
}

void COperationsOptionsServices::NotifyTextChanged(bool redraw, int story) {
  if (Manager()) Manager()->NotifyTextChanged(GetOperationsServices().GetOptions(), redraw ? 1 : 0, story);
}

void COperationsOptionsServices::NotifyTextureChanged(bool redraw, int texture) {
  if (Manager()) Manager()->NotifyTextureChanged(GetOperationsServices().GetOptions(), redraw ? 1 : 0, texture);
}

void COperationsOptionsServices::NotifyConstraintChanged(bool redraw) {
  if (Manager()) Manager()->NotifyConstraintChanged(GetOperationsServices().GetOptions(), redraw ? 1 : 0);
}

void COperationsOptionsServices::NotifyShadowChanged(bool redraw) {
  if (Manager()) Manager()->NotifyShadowChanged(GetOperationsServices().GetOptions(), redraw ? 1 : 0);
}

int COperationsOptionsServices::SelectState(int state) { return Manager() ? Manager()->SelectState(state) : 0; }

// The record already holds the colour; the manager writes its swatch over the blank texture.
void COperationsOptionsServices::WriteColourSwatch(COLORREF) {
  if (Manager()) Manager()->WriteColourSwatch(FileSystem::InstanceFileName(GetOperationsServices().GetRootPath() + kBlankImage));
}

#endif  // _WIN32
