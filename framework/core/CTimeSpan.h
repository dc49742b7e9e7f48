// CTimeSpan: a signed number of seconds.
#pragma once

#include "framework/core/CString.h"

// Only the total is stored; days, hours, minutes and seconds are worked out from it on each call.
class CTimeSpan {
public:
    CTimeSpan() = default;
    CTimeSpan(LONGLONG seconds) : m_timeSpan(seconds) {}
    // Widening lDays first keeps the whole sum in 64 bits. 1 day, 2 h, 3 min, 4 s gives 93784.
    // Fields may exceed their usual range and carry over: 25 hours reads back as 1 day and 1 hour.
    CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs)
        : m_timeSpan(((static_cast<LONGLONG>(lDays) * 24 + nHours) * 60 + nMins) * 60 + nSecs)
    {
    }

    LONGLONG GetDays() const { return m_timeSpan / (24 * 3600); }
    LONGLONG GetTotalHours() const { return m_timeSpan / 3600; }
    // The hours left after whole days: 93784 s is 26 total hours less 24, giving 2. GetMinutes and
    // GetSeconds subtract the next larger unit the same way, giving 3 and 4.
    LONG GetHours() const { return static_cast<LONG>(GetTotalHours() - GetDays() * 24); }
    LONGLONG GetTotalMinutes() const { return m_timeSpan / 60; }
    LONG GetMinutes() const { return static_cast<LONG>(GetTotalMinutes() - GetTotalHours() * 60); }
    LONGLONG GetTotalSeconds() const { return m_timeSpan; }
    // Division truncates towards zero, so the parts of a negative span are negative or zero: -90 s
    // gives -1 minute and -30 seconds.
    LONG GetSeconds() const { return static_cast<LONG>(GetTotalSeconds() - GetTotalMinutes() * 60); }
    LONGLONG GetTimeSpan() const { return m_timeSpan; }

    // %D days, %H hours (00-23), %M minutes, %S seconds, %% a percent sign; other characters
    // are copied.
    CString Format(LPCTSTR pszFormat) const;

    CTimeSpan operator+(CTimeSpan span) const { return CTimeSpan(m_timeSpan + span.m_timeSpan); }
    CTimeSpan operator-(CTimeSpan span) const { return CTimeSpan(m_timeSpan - span.m_timeSpan); }
    CTimeSpan& operator+=(CTimeSpan span) { m_timeSpan += span.m_timeSpan; return *this; }
    CTimeSpan& operator-=(CTimeSpan span) { m_timeSpan -= span.m_timeSpan; return *this; }
    bool operator==(CTimeSpan span) const { return m_timeSpan == span.m_timeSpan; }
    bool operator!=(CTimeSpan span) const { return m_timeSpan != span.m_timeSpan; }
    bool operator<(CTimeSpan span) const { return m_timeSpan < span.m_timeSpan; }
    bool operator>(CTimeSpan span) const { return m_timeSpan > span.m_timeSpan; }
    bool operator<=(CTimeSpan span) const { return m_timeSpan <= span.m_timeSpan; }
    bool operator>=(CTimeSpan span) const { return m_timeSpan >= span.m_timeSpan; }

private:
    LONGLONG m_timeSpan = 0;
};
