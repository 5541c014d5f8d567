// Where an owner's history lives, under the program folder of StoreHost:
//
//   <program folder>vantordesk\                       the desk folder: backup copies, damage marks
//   <program folder>vantordesk\history\               the history folder
//   <program folder>vantordesk\history\<ID>.db        the owner's database
//   <program folder>vantordesk\history\<ID>           the older client's files of the owner
//   <program folder>vantordesk\history\image\<ID>\    the owner's pictures
//   <program folder>vantordesk\history\ini\           the per-owner settings files
//
// Every path is built from the owner's canonical ID text, never from a text as it arrived, so that
// nothing given on a command line can lead a path elsewhere; an owner that is no valid ID names no
// path (the answer is empty). Nothing here touches the disk except MakeFolders, which only
// CHistoryDB::Open calls.
#pragma once

#include "UserID.h"
#include "WinKit/Strings.h"

namespace HistoryPaths {

// The folders, each ending with a backslash.
CStringW DeskFolder();
CStringW HistoryFolder();
CStringW IniFolder();
// "<history folder><ID>.db"; empty for an invalid owner.
CStringW DatabasePath(const CUserID& owner);
// "<history folder><ID>" (no trailing backslash: its files are joined with "\"); empty for an
// invalid owner.
CStringW LegacyFolder(const CUserID& owner);
// "<history folder>image\<ID>\"; empty for an invalid owner.
CStringW PictureFolder(const CUserID& owner);

// Creates the desk, history and settings folders where they are missing. False when the history
// folder is not there afterwards.
bool MakeFolders();

}  // namespace HistoryPaths
