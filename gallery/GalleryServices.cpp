/*
 * Hands out one program-wide services object, a built-in default until another is installed.
 */
#include "gallery/GalleryServices.h"

namespace {

CGalleryServices g_defaultGalleryServices;
CGalleryServices* g_galleryServices = &g_defaultGalleryServices;

}  // namespace

CGalleryServices::~CGalleryServices() = default;

CGalleryServices& GetGalleryServices()
{
    return *g_galleryServices;
}

void SetGalleryServices(CGalleryServices* services)
{
    // Only the address is kept, so the object must outlive its installation.
    g_galleryServices = services ? services : &g_defaultGalleryServices;
}
