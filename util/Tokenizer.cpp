/*
 * Splits a text at its separator bytes, joins strings with one, and escapes fields that may hold
 * that byte themselves. Split fills the token array GetToken reads, so it has to run first. Escape
 * each field before joining and unescape only after splitting, since unescaping brings separators
 * back.
 */
#include "util/Tokenizer.h"

CTokenizer::CTokenizer(const CString& text) : m_text(text), m_separator(kFieldSeparator) {}

// The piece after the last separator is always added, so an empty text gives one empty token.
int CTokenizer::Split() {
    int start = 0;
    for (;;) {
        int separator = m_text.Find(m_separator, start);
        if (separator < 0) {
            m_tokens.Add(m_text.Mid(start));
            break;
        }
        m_tokens.Add(m_text.Mid(start, separator - start));
        start = separator + 1;
    }
    return static_cast<int>(m_tokens.GetSize());
}

CString CTokenizer::GetToken(int index) const {
    if (index < 0 || index >= static_cast<int>(m_tokens.GetSize()))
        return CString();
    return m_tokens.GetAt(index);
}

CString CJoiner::Join(const CStringArray* strings) const {
    CString result;
    if (!strings)
        return result;
    for (int i = 0; i < static_cast<int>(strings->GetSize()); ++i) {
        if (i > 0)
            result += m_separator;
        result += strings->GetAt(i);
    }
    return result;
}

CString EscapeField(const CString& field)
{
    if (field.Find(kFieldSeparator) < 0 && field.Find(kFieldEscape) < 0) return field;
    CString text;
    for (int i = 0; i < field.GetLength(); ++i) {
        const char c = field[i];
        // The escape byte is escaped too; otherwise a field already holding 0x01 's' would come
        // back as a separator.
        if (c == kFieldSeparator || c == kFieldEscape) {
            text += kFieldEscape;
            text += c == kFieldSeparator ? 's' : 'e';
        } else {
            text += c;
        }
    }
    return text;
}

CString UnescapeField(const CString& field)
{
    if (field.Find(kFieldEscape) < 0) return field;
    CString text;
    for (int i = 0; i < field.GetLength(); ++i) {
        const char c = field[i];
        // At the last byte next is NUL, so a trailing 0x01 is kept.
        const char next = i + 1 < field.GetLength() ? field[i + 1] : '\0';
        if (c == kFieldEscape && (next == 's' || next == 'e')) {
            text += next == 's' ? kFieldSeparator : kFieldEscape;
            // Skips the letter: 0x01 'e' 's' gives 0x01 's', which isn't decoded again.
            ++i;
        } else {
            text += c;
        }
    }
    return text;
}
