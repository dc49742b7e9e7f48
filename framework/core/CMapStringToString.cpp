/*
 * Gives the string-to-string map its run-time class record, with CObject recorded as its direct
 * base.
 */
#include "framework/core/CMapStringToString.h"

IMPLEMENT_DYNAMIC(CMapStringToString, CObject)
