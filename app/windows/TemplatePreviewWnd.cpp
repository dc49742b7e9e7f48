/*
 * Defines the run-time class data that DECLARE_DYNAMIC declares in the header.
 */
#include "app/windows/TemplatePreviewWnd.h"

IMPLEMENT_DYNAMIC(CTemplatePreviewWnd, CompactRendererInt)
