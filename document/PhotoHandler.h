// CPhotoHandler: the document handler of pictures opened as photos (PNG, JPEG, GIF, BMP).
//
// A photo is the picture itself: the record's size starts as the picture's (shrunk to the
// largest design the program makes), the size page scales it, and every render resamples the
// decoded picture to the size asked for. There is no template behind it, so the design
// changes a template handler passes to its engine have nothing to act on here.
#pragma once

#ifdef _WIN32

#include <memory>

#include "document/OperationsHandler.h"
#include "util/ReplacingWriter.h"

class CPhotoHandler : public COperationsHandler {
 public:
  CPhotoHandler();
  ~CPhotoHandler() override;

  int GetHandlerKind() override { return kKindPhoto; }
  // Decodes the picture; says so and answers FALSE when it cannot be read, so that the caller
  // can leave the current graphic as it is.
  BOOL PrepareFile(const CString& path) override;
  BOOL LoadFile(const CString& path, int flagA, int flagB) override;
  BOOL OnTextChanged(COptions*, int, int) override { return TRUE; }
  BOOL OnFontChanged(COptions*, int, DWORD, int) override { return TRUE; }
  BOOL OnColourChanged(COptions*, int, DWORD) override { return TRUE; }
  BOOL OnShadowChanged(COptions*, int) override { return TRUE; }
  BOOL OnTextureChanged(COptions*, int, int) override { return TRUE; }
  BOOL OnSizeChanged(COptions*, int) override { return TRUE; }
  BOOL OnExportSettingsChanged(COptions*, int) override { return TRUE; }
  BOOL OnConstraintChanged(COptions*, int) override { return TRUE; }
  BOOL OnBevelChanged(COptions*, int) override { return TRUE; }
  int SelectState(int) override { return TRUE; }
  BOOL RenderDesign(int width, int height, DWORD* pixels, int quality, HDC dc, int flag) override;
  BOOL GetDesignBounds(RECT*, HDC) override { return FALSE; }
  void ReservedHook(int) override {}
  BOOL GetFileExtensions(std::vector<CString>* extensions) override;
  CTemplateWnd* CreateWindow(CWnd* parent, const RECT& rect) override;

  // The picture being edited (null before the first load).
  const Bitmap32* GetPicture() const { return m_picture.get(); }

  // Message shown when a picture cannot be read (one "%s": the path).
  static constexpr unsigned kMsgPictureUnreadable = 33293;

 private:
  std::unique_ptr<Bitmap32> m_picture;
  // The picture's file as it was when it was read: a save over it replaces it only while it is
  // so (another program's change since is kept).
  std::unique_ptr<FileSystem::KeptLook> m_pictureLook;
  // A picture decoded by PrepareFile and not yet loaded, with its path and its file's look.
  std::unique_ptr<Bitmap32> m_prepared;
  CString m_preparedPath;
  std::unique_ptr<FileSystem::KeptLook> m_preparedLook;
};

#endif  // _WIN32
