// Save operations: write the current graphic to a file with a writer of its own, without the
// exporter objects. All return 1 on success and 0 on failure.
#pragma once

#include "framework/core/CString.h"

class Bitmap32;
class ExportRecord;
class ImageExporter;

// By the record's export type; with an image and more than one state, an animated GIF of all
// states (the image itself is not used then).
int SaveGraphic(const char* path, const Bitmap32* image);
// One image: the given one as it is, or a fresh render of the current graphic.
int SaveGif(const char* path, const Bitmap32* image);
int SavePng(const char* path, const Bitmap32* image);
int SaveJpeg(const char* path, const Bitmap32* image);
// Renders every state and writes them as one animated GIF (through a temporary that takes the
// file's place only once it is whole), which it also hands to the animation preview. Says
// nothing to the user when the file fails (it cannot be made, the disk fills, it is read only):
// what happened to it is the thread's last write failure (FileSystem::LastWriteFailure), for
// the caller to tell once with the rest of its work (DescribeFailedWrite). A picture that could
// not be made is noted as the program's internal error.
int SaveAnimatedGif(const char* path, bool showWaitCursor);

// How a failed write of path is told: a message with one "%s", and what fills it: the path, and,
// where its folder refused the new file, why (the folder is missing, or the system's reason).
// From the thread's last write failure when it was a write of path; "could not be written"
// otherwise.
struct FailedWriteText {
  unsigned message = 0;
  CString argument;
};
FailedWriteText DescribeFailedWrite(const CString& path);
// Adds the background colour to the fixed palette colours of an opaque palette export;
// 0 only when that fails.
int ApplyExportBackground(ImageExporter* writer, ExportRecord* record);
