/*
 * Answers the base-class requests by forwarding most of them to whatever GetOptionsServices
 * returns at that moment, so replacing the record's services changes these answers too. Two
 * file-level pointers hold the shared state: the installed services, with a static default behind
 * them, and the last registered manager. Neither pointer owns its object, so each must be reset
 * before its object goes away.
 */
#include "document/OperationsServices.h"

#include "bitmap/ImageImport.h"
#include "document/OperationsManager.h"
#include "document/OptionsServices.h"

namespace {
COperationsServices g_defaultOperationsServices;
COperationsServices* g_operationsServices = nullptr;
}  // namespace

COperationsServices::~COperationsServices() = default;

// The severity is dropped here: kError and kWarning both end up as a warning.
void COperationsServices::ShowMessage(MessageSeverity, unsigned messageId, const CString& argument) {
  GetOptionsServices().ReportWarning(messageId, argument);
}

void COperationsServices::ShowError(unsigned messageId) { GetOptionsServices().InformError(messageId); }

void COperationsServices::InternalError(int line, const char* source) {
  GetOptionsServices().SetInternalError(line, source);
}

COptions* COperationsServices::GetOptions() { return GetOptionsServices().GetCurrentOptions(); }

namespace {
// Kept here rather than beside the manager so this library does not depend on the Windows one.
COperationsManager* g_initialisedManager = nullptr;
}  // namespace

COperationsManager* GetInitialisedOperationsManager() { return g_initialisedManager; }

void SetInitialisedOperationsManager(COperationsManager* manager) { g_initialisedManager = manager; }

COperationsManager* COperationsServices::GetOperationsManager() { return g_initialisedManager; }

CString COperationsServices::GetRootPath() { return GetOptionsServices().GetRootPath(); }

// Negative import results become -1 and the rest 0, so callers can test for 0 alone.
int COperationsServices::LoadImage32(const CString& path, Bitmap32& bitmap) {
  return ::LoadImage32(&bitmap, path) < 0 ? -1 : 0;
}

COperationsServices& GetOperationsServices() { return g_operationsServices ? *g_operationsServices : g_defaultOperationsServices; }

void SetOperationsServices(COperationsServices* services) { g_operationsServices = services; }

