// CButtonWindow: a picture button of the button bar. Its face is a vector document with the
// layers "background", "off", "over", "on" and "disabled", shown in a child CPromptWnd. The
// background is rendered once and kept as a snapshot; each state layer is rendered alone into
// a layer cache; a state change composes background and state without rendering again.
#pragma once

#include "app/windows/ButtonDef.h"
#include "app/windows/PromptWnd.h"
#include "framework/win/Static.h"

class CButtonWindow : public CStatic {
    DECLARE_DYNAMIC(CButtonWindow)
public:
    enum { kStateOff = 0, kStateOn = 1, kStateOver = 2, kStateDisabled = 3 };

    explicit CButtonWindow(const CButtonDef& definition);
    ~CButtonWindow() override;

    // A child button over the given rectangle of the parent's client area.
    BOOL Create(CWnd* parent, const RECT& rect, UINT id);
    // Asked before Create: the face (its window and document) is made at the button's first
    // paint, not with the button. Until then the states move as they would, and the face shows
    // the state of that moment. A bar's buttons wait so: none is seen before its window's paint.
    void MakeFaceAtFirstPaint() { m_faceAtFirstPaint = true; }

    virtual void Select();
    virtual void Deselect();
    virtual void TrackHover(int x, int y);
    virtual void Press(int x, int y);
    virtual BOOL IsSelected() const { return m_state == kStateOn; }
    BOOL PreTranslateMessage(MSG* msg) override;

    void SetDisabled(int disabled);
    int GetState() const { return m_state; }
    // The keyboard's cue: a focus rectangle over the face while Tab has stopped on the button.
    void SetKeyFocus(bool focused);
    CPromptWnd* GetFaceWindow() const { return m_face; }
    // Renders the background snapshot and the caches of one state (-1: all four states).
    void PreRenderStates(int state);
    int ComposeState(int state);
    static const char* LayerForState(int state);

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg LRESULT OnFaceRenderDue(WPARAM wParam, LPARAM lParam);

    CPromptWnd* m_face;
    CButtonDef m_definition;
    int m_state;
    POINT m_lastPoint;
    int m_faceWidth;
    int m_faceHeight;
    RECT m_rect;  // in the parent's client coordinates, as of the last size change
    bool m_keyFocus = false;

protected:
    bool m_faceAtFirstPaint = false;  // and not made yet (see MakeFaceAtFirstPaint)
    bool m_renderAllWhenMade = false;  // every state asked for before the face was made
    // A face made, or one due at the first paint.
    bool HasFace() const { return m_face || m_faceAtFirstPaint; }
    CString FacePath() const;
    // The face window with its document, at the button's size; false (told as an internal
    // error) when the document cannot be read or lacks a layer.
    bool MakeFace();
    void ShowState(int state);
    bool ContainsScreenPoint(int x, int y) const;
    DECLARE_MESSAGE_MAP()
};
