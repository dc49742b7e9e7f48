/*
 * Gives the string-to-pointer map its run-time class record, with CObject recorded as its direct
 * base.
 */
#include "framework/core/CMapStringToPtr.h"

IMPLEMENT_DYNAMIC(CMapStringToPtr, CObject)
