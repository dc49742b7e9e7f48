// Small filters every writer of web output applies to names, and the conversion of number
// texts between the point and the user's decimal separator.
#pragma once

#include "framework/core/CString.h"

// Replaces "&gt;", "&lt;", "&#39;", "&#34;", "&amp;", "%27", "%22" and "%20", in that order.
CString UnescapeHtml(const CString& text);
// Turns a name into an identifier that is valid in the generated scripts.
void MakeScriptIdentifier(CString& name);

// The user's decimal separator (may be longer than one character); "." when the platform
// gives none.
const CString& GetUserDecimalSeparator();
// Replaces the separator read from the platform (a locale change, tests).
void SetUserDecimalSeparator(const CString& separator);
// The first "." becomes the user's decimal separator.
void ToLocaleDecimal(CString& number);
// The first user's decimal separator becomes ".".
void FromLocaleDecimal(CString& number);
