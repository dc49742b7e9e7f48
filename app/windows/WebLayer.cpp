/*
 * Defines the run-time class data that lets IsKindOf recognise layers.
 */
#include "app/windows/WebLayer.h"

IMPLEMENT_DYNAMIC(CWebLayer, CObject)
