/*
 * Gives the pointer list its run-time class record, with CObject recorded as its direct base.
 */
#include "framework/core/CPtrList.h"

IMPLEMENT_DYNAMIC(CPtrList, CObject)
