// The file layer the utilities and every module above them use, one header per job:
//   FilePlatform.h     the platform's file calls, the link checks, listings and working names
//   ReplacingWriter.h  a whole file written through a temporary that replaces the old one
//   ReplacementBatch.h files replaced together (a folder's batch, a save across folders)
//   FolderRepair.h     interrupted commits put right, and the start-up notes that find them
//   FileFaults.h       where tests make the disk fail or stop a commit as a crash would
#pragma once

#include "util/FileFaults.h"
#include "util/FilePlatform.h"
#include "util/FolderRepair.h"
#include "util/ReplacementBatch.h"
#include "util/ReplacingWriter.h"
