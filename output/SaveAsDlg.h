// CSaveAsDlg: the panel of the save page. The user types a name, browses to a folder and
// presses Save; the graphic's image goes into that folder and the work is kept in the current
// project (style file, thumbnail, type-file entry), in the order of output/ProjectSave.h. When
// an HTML editor started the program, the save also writes the editor's result file and closes
// the program. CSaveNavBarDlg derives from it and replaces what is written and asked.
#pragma once

#include <vector>

#include "panels/OptionsDlg.h"
#include "output/ProjectSave.h"
#include "gallery/GalleryScroll.h"
#include "gallery/PathCombo.h"

class CNavBar;
class COptions;
struct SaveCommandLine;

// The page that shows a save dialog: told when a save completed, and what it did.
class CSaveOwner {
 public:
  enum {
    kNotSaved = 0,
    kSavedIntoProject = 1,  // the files written and the graphic added to the current project
    kSavedToDisk = 2,       // the files written alone (a photo's save)
  };
  virtual ~CSaveOwner() = default;
  virtual void SetSaved(int saved) = 0;
};

// The folder's contents under the name field as thumbnails: sub-folders, pictures and pages.
// Its item popup has "Run HTML", which opens an HTML page of the folder in the browser.
class CSaveAsGallery : public CGalleryScroll {
  DECLARE_DYNAMIC(CSaveAsGallery)
 public:
  void OnContextMenu(CWnd* window, CPoint point) override;
  void OnMenuCommand(UINT id) override;

 protected:
  // A file of the folder is named whole: "site\index" would read as a folder that is not there.
  CString LocationName(const CGalleryItem* item, bool& alone) const override;
  // The dialog's line names the folder the save goes to, not a file the pointer passes over.
  bool ShowsLocationInHost() const override { return false; }
};

class CSaveAsDlg : public COptionsDlg, protected CProjectSaveSteps {
  DECLARE_DYNAMIC(CSaveAsDlg)
 public:
  explicit CSaveAsDlg(CSaveOwner* owner);
  ~CSaveAsDlg() override;

  // Creates the child dialog from its template with the proposed path.
  BOOL Create(UINT templateId, const CString& initialPath, CWnd* parent);

  virtual void SetFileName(const CString& path);
  virtual BOOL GetGalleryRect(const RECT& client, RECT& rect);
  bool DestinationExists(const CString& path) override;
  int AskOverwrite(CString& path, const CString& companion) override;
  bool WriteExportFile(const CString& path, bool reuse, const CTime* fileTime, SaveFileFailure& failure) override;
  virtual void Relayout();
  virtual void OnSave();
  virtual void TakeNameFromItem(const CGalleryItem& item);
  bool WriteEditorResult(const CString& imagePath, const CString& stylePath) override;
  virtual CString GetFileName() { return m_name; }
  virtual bool CheckName();
  virtual bool CheckDestination();
  virtual bool SaveToProject();
  // The name and the folders it goes into fit the system's path limit with every file of the
  // save; told and false otherwise, before anything is written.
  bool CheckNameFits();
  // Where and how this save writes, as the dialog stands.
  ProjectSaveContext MakeSaveContext();
  virtual bool FinishSave();

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnCancel() override;
  void GoUpFolder() override;
  void GoHomeFolder() override;
  int OnActivatePanel() override;
  int OnDeactivatePanel() override;
  int GetInitialFocusId() override;

  int ShowSaveInfo(const CString& projectFolderName, const CString& imagePath);
  int SelectSavedFile(const CString& imagePath);
  void FocusName();

  const CString& GetExtension() const { return m_extension; }
  CSaveAsGallery* GetGallery() const { return m_gallery; }
  CPathCombo* GetPathCombo() const { return m_pathCombo; }
  virtual CSaveAsGallery* CreateGallery();
  const ProjectSaveOutcome& GetLastSave() const { return m_lastSave; }

 protected:
  // Started by an HTML editor that waits for the result: the picture of a bar the editor
  // shows, which the save writes over "<image folder>\<name>.<ext>"; empty otherwise.
  CString EditorBarImagePath();
  CString NameToSave();
  // Where the gallery starts below the top row and the location line between them, in pixels.
  static constexpr int kGalleryTop = 60;
  static constexpr int kLocationLineGap = 4;

  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnNewFolder();
  // A folder was chosen in the "Save in:" drop-down.
  afx_msg void OnPathSelected();
  // WM_GALLERY_NOTIFY: wParam the item copy (deleted here), lParam the action.
  afx_msg LRESULT OnGalleryMessage(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  // A gallery item was clicked (action 1) or double-clicked (action 2).
  virtual void OnGalleryNotify(const CGalleryItem& item, int action);
  // Opens a folder in the gallery and updates the label and the Up and Home buttons.
  // false when the folder cannot be read (nothing changes then).
  bool OpenFolder(const CString& folder);
  // The folder the save goes to, in the line above the gallery (and the host's folder label).
  void ShowFolder(const CString& folder);
  // The gallery lists a folder, whoever asked for it (a folder opened from the keyboard or by a
  // click, the Up and Home buttons, the drop-down): the labels name it and are painted before
  // its files are.
  void SetCurrentFolder(const CString& folder) override;

  // The rest of the save steps.
  bool WriteAnimatedExport(const CString& path, SaveFileFailure& failure) override;
  bool WriteThumbnail(const CString& path, bool thumbnail) override;
  void ShowName(const CString& name) override;
  void SendCommand(const CString& command) override;
  bool AskTextureCopy() override;
  bool CopyAsTexture(const CString& target) override;
  void ReportError(unsigned messageId, const CString& argument) override;
  void ReportSaveFailed(unsigned messageId, const CString& path, const std::vector<CString>& kept,
                        const std::vector<std::pair<CString, CString>>& notBack) override;
  void MarkSaved() override;

  bool IsNavBarMode() const;
  CNavBar* GetBar() const;
  // A child's rectangle in client coordinates (empty when missing) and moving it there.
  RECT ItemRect(int id) const;
  void MoveItem(int id, int left, int top, int width, int height);

  CSaveOwner* m_owner;
  CSaveAsGallery* m_gallery = nullptr;
  CPathCombo* m_pathCombo = nullptr;
  CString m_name;
  CString m_extension;
  CString m_topFolder;
  CString m_previousFolder;
  int m_activated = 0;
  ProjectSaveOutcome m_lastSave;
};
