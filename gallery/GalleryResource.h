// String ids of the folder galleries (gallery/Gallery.rc). The name message is the save page's
// own (output/Output.rc): one text for every name the user types.
#pragma once

#define IDS_GALLERY_TEMPLATE_OF_PROGRAM 32890
#define IDS_GALLERY_TYPE_FILE_NOT_WRITTEN 32891
#define IDS_GALLERY_INVALID_FOLDER_NAME 32893
#define IDS_GALLERY_INVALID_FILE_NAME 32898
#define IDS_GALLERY_FOLDER_NOT_CREATED 32899
#define IDS_GALLERY_DELETE_FOLDER 32900
#define IDS_GALLERY_FILE_MESSAGE 32901
#define IDS_GALLERY_CD_REMOVED 32984
#define IDS_GALLERY_READ_ONLY_SUFFIX 32988
#define IDS_GALLERY_TYPED_NAME 32981
#define IDS_GALLERY_LINK_LEFT 33330
// A type file that cannot be read: kept aside under the name given, or left where it is.
#define IDS_GALLERY_TYPE_FILE_KEPT_ASIDE 33362
#define IDS_GALLERY_TYPE_FILE_UNREADABLE 33363
// Kept aside, but no new list written: the text says where it went and why.
#define IDS_GALLERY_TYPE_FILE_NOT_REBUILT 33366
// The label of a graphic whose style file cannot be read (its file name for %s).
#define IDS_GALLERY_DAMAGED_LABEL 33367
#define IDS_GALLERY_TREE_NOT_DELETED 33296
#define IDS_GALLERY_NOT_DELETED_SUFFIX 33364
#define IDS_GALLERY_FILE_NOT_DELETED 33365
