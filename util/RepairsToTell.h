// The messages of repairs made at a start that have not reached the user yet: a start that ends
// before its window shows keeps them in a small file of the user's profile, and the next start
// that shows its window tells them, once. Each is a message's string id and the list of files it
// names.
//
// The file: the line "Barwright repairs to tell 1", then for each message a line "<id> <bytes>"
// (decimal) followed by that many bytes of the list and a line end. A file cut short or damaged
// gives the messages before the damage.
#pragma once

#include <string>
#include <vector>

#include "framework/core/CString.h"

struct RepairMessage {
    unsigned messageId = 0;
    CString list;
};

// Bounds on what a file is believed to hold: a damaged file never makes a flood of boxes.
constexpr std::size_t kMaxRepairsToTell = 64;
constexpr std::size_t kMaxRepairListBytes = 64 * 1024;

std::string FormatRepairsToTell(const std::vector<RepairMessage>& messages);
std::vector<RepairMessage> ParseRepairsToTell(const std::string& bytes);

// Written whole through the replacing writer; no messages remove the file. False when the file
// could not be written (or removed).
bool SaveRepairsToTell(const CString& path, const std::vector<RepairMessage>& messages);
// The messages the file holds; none when it is missing or unreadable.
std::vector<RepairMessage> LoadRepairsToTell(const CString& path);

// Each start keeps its messages in a file of its own, in its run folder below starts (a folder of
// the user's profile): another program started meanwhile, from any root, neither tells them nor
// drops them. The path of this start's file.
CString OwnRepairsToTellPath(const CString& starts);
// The messages of the starts below starts that are gone (ended or killed with messages untold),
// and those of the file that every start once shared (shared, when given): each start's taken
// over once, saved into ownPath with those before it before its own file goes. A start still
// running keeps its own. The messages taken, in the order found.
std::vector<RepairMessage> TakeOverRepairsToTell(const CString& starts, const CString& shared, const CString& ownPath);
