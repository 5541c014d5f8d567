// The history database's statements as the client writes them: the tables of a new file in their
// order, the per-entity column lists, the system row and the password table. Table, column and
// memo spellings are the file format's own and must not be corrected.
#pragma once

extern const char* const kHgCreateTables[11];
extern const char* const kHgCreatePassword;
extern const char* const kHgMeetingColumns;
extern const char* const kHgGroupColumns;
extern const char* const kHgMemo;
extern const int kHgSchemaVersion;

// "Create Table tbl" + ID text + kHgPersonTableTail
extern const char* const kHgPersonTableHead;
extern const char* const kHgPersonTableTail;
