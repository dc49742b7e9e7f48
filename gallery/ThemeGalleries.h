// The two galleries of the projects page: the project folders and their graphics on the left,
// the graphics selected for a change on the right (one shortcut each).
#pragma once

#include <functional>

#include "gallery/ProjectsGallery.h"

class CThemeProjectsGallery : public CProjectsGallery {
    DECLARE_DYNAMIC(CThemeProjectsGallery)
public:
    // At the templates folder: its project folders (and, when projects live in the per-user
    // folder, those); inside a project: its graphics that have a thumbnail.
    void FillItems() override;

private:
    void AddProjectFolderItem(const CString& folder);
    void AddProjectGraphicItems();
};

class CSelectedGraphicsGallery : public CGalleryScroll {
public:
    void FillItems() override;
    void OnContextMenu(CWnd* window, CPoint point) override;
    // Shows the host's menu where the mouse is when no selected graphic is under it.
    void SetBackgroundMenu(std::function<void(CPoint)> show) { m_showBackgroundMenu = std::move(show); }

private:
    // The gallery's own margin at each side of a row.
    static constexpr int kFitMargin = 15;
    static constexpr int kFitMinWidth = 48;
    void FitThumbnailsToWidth();

    std::function<void(CPoint)> m_showBackgroundMenu;
};
