// The engine stand-in's update description: a small XML file written for the tests and the demo.
//
//   <update version="2.1.0" date="2026-12-01" program="Client.exe" hidestart="0">
//     <file id="1" kind="0" name="Client.exe" size="1234" md5="<32 hex>" url="http://..."/>
//     <file id="2" kind="-1" name="plugins"/>
//     <file id="3" kind="5" name="old.dat"/>
//   </update>
//
// Attribute values are in double quotes with the entities &amp; &lt; &gt; &quot; &apos;; text is
// UTF-8 and is kept in the ANSI code page for the records. Sizes are unsigned 32-bit; a size or a
// total beyond that is a damaged description.
#pragma once

#include <string>
#include <vector>

struct StandinFile {
    int nId = 0;
    int nKind = 0;
    unsigned nSize = 0;
    std::string strName;  // ANSI
    std::string strMd5;   // lowercase hex, empty for folders and deletions
    std::string strUrl;
};

struct StandinDescription {
    std::string strVersion;
    std::string strDate;  // year-month-day
    std::string strProgram;
    int bHideStart = 0;
    std::vector<StandinFile> files;
};

enum DescriptionResult {
    kDescriptionOk = 0,
    kDescriptionMissing = 3,
    kDescriptionBad = 8,
};

// Parses the text; kDescriptionBad for anything that is not the form above.
int ParseDescription(const std::string& strText, StandinDescription& out);
// Reads and parses the file; kDescriptionMissing when it cannot be read.
int LoadDescription(const wchar_t* pszPath, StandinDescription& out);
