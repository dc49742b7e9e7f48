// Text placed into generated web pages and scripts: escaping for script strings, regular
// expressions and HTML, and the links of buttons and menu entries as a page refers to them.
#pragma once

#include "framework/core/CString.h"

// For a double- or single-quoted script string: backslash, both quotes and line ends are
// escaped, and "</" becomes "<\/" so that no text can end the surrounding script element.
// Every character beyond ASCII, read in the program's code page, is written as \uXXXX: the
// script then means the same text on a page of any charset.
CString EscapeScriptString(const CString& text);
// For a regular expression literal: every character with a meaning of its own is escaped, and
// characters beyond ASCII are written as \uXXXX as in script strings.
CString EscapeScriptRegex(const CString& text);
// The start of a bar's script (inside its own function): "me", the script's own element, and
// "loc", the folder of its address as the page gives it ("js/" for src="js/nav.js?v=3"), which
// the bar's pictures and links are found under. The element is the one the browser runs
// (document.currentScript); a browser without that runs the last script element named
// scriptName that the parser has met. Nothing else of the page counts: another script of the
// same name elsewhere, or the name in the page's text, never moves the bar's folder.
CString ScriptFolderProbe(const CString& scriptName);
// A file's path as a page's URL for it: a relative path stays relative, a drive or UNC path
// becomes a file URL ("file:///C:/My%20Site/nav.gif"); backslashes become slashes and what a
// URL cannot carry as it stands (blanks, '#', '%', '?', '&', quotes) is percent-encoded; a character
// beyond ASCII, read in the program's code page, is percent-encoded as its UTF-8 bytes, which is
// how a browser reads it back to the same file on a page of any charset.
CString PathToURL(const CString& path);
// For an HTML attribute value in double quotes: '&' becomes "&amp;", then '"' "&#34;".
CString EscapeHTMLAttribute(const CString& text);
// For HTML text: '&' becomes "&amp;", '"' "&#34;", '<' "&lt;", '>' "&gt;", in that order.
CString EscapeMenuText(const CString& text);
// A link as the page in pageFolder (with a trailing backslash) reaches it: a scheme-less
// host-like name gets "http://", an absolute path becomes relative to pageFolder (or a file
// URL on another drive), and every backslash becomes a slash.
CString NormalizeNavBarLink(const CString& link, const CString& pageFolder);
// The link runs in the browser without the page's folder in front: a URL (file URLs too), or
// "javascript:".
bool IsScriptOrURLLink(const CString& link);
