/*
 * Defines the run-time class data for CStringArray, naming CObject as base.
 */
#include "framework/core/CStringArray.h"

IMPLEMENT_DYNAMIC(CStringArray, CObject)
