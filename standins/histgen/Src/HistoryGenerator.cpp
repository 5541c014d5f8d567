/*
 * Runs one generation: settles the emotion codes, builds the plan, derives every output path from
 * the owner's ID text, refuses to overwrite existing output unless forced, then writes the
 * database with its pictures and the legacy files. Both writers share the plan, the text maker and
 * result.summary. The plan must be built before the paths, because the owner text comes from its
 * first contact.
 */
#include "HistoryGenerator.h"

#include "HgCalendar.h"
#include "HgFiles.h"
#include "HgLegacyWriter.h"
#include "HgPlan.h"
#include "HgTexts.h"

#include <windows.h>

#include <algorithm>

namespace {

// Each char becomes a wchar_t of the same value, which keeps ASCII text such as ID digits and
// picture file names unchanged.
std::wstring Wide(const std::string& ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

}  // namespace

HgStatus HgGenerate(const HgOptions& options, HgResult& result, std::wstring& error)
{
    const ULONGLONG started = ::GetTickCount64();
    result = HgResult();

    // Codes come from the options first, then from the emotions file, then from the defaults; a
    // file that cannot be read fails the run rather than falling back.
    std::vector<std::wstring> codes = options.codes;
    if (codes.empty() && !options.emotionsFile.empty()) {
        if (!HgLoadEmotionCodes(options.emotionsFile, codes, error))
            return HgStatus::Failed;
    }
    if (codes.empty())
        codes = HgDefaultEmotionCodes();
    if (options.pictures > 0 &&
        std::find(codes.begin(), codes.end(), std::wstring(kHgPictureToken)) == codes.end())
        result.warnings.push_back(
            L"the emotion codes lack the picture token /-ur: the viewer "
            L"will show the picture markers as text");

    CHgPlan plan;
    if (!plan.Build(options, error))
        return HgStatus::Failed;
    const CHgTextMaker texts(codes, options.pictures);

    const std::wstring owner = Wide(plan.contacts[0].idText);
    const std::wstring history = options.programFolder + L"vantordesk\\history\\";
    const bool wantDatabase = options.legacy != HgLegacyMode::Only;
    const bool wantLegacy = options.legacy != HgLegacyMode::None;
    result.pictureFolder = history + L"image\\" + owner + L"\\";
    if (wantDatabase)
        result.databasePath = history + owner + L".db";
    if (wantLegacy)
        result.legacyFolder = history + owner + L"\\";
    // Built even without legacy output, when legacyFolder is empty; it is only checked when
    // wantLegacy is set.
    const std::wstring indexPath = result.legacyFolder + owner + L".ind";

    // Someone's history may already live here: never overwrite it unasked.
    if (!options.force) {
        if (wantDatabase && HgFileExists(result.databasePath)) {
            error = L"a history of this owner exists already (use --force to replace it): " +
                    result.databasePath;
            return HgStatus::Refused;
        }
        if (wantLegacy && HgFileExists(indexPath)) {
            error = L"legacy files of this owner exist already (use --force to replace them): " +
                    indexPath;
            return HgStatus::Refused;
        }
    }
    if (!HgCreateFolders(history, error))
        return HgStatus::Failed;
    if (wantDatabase) {
        // Any old database and its journal are removed before writing; past the check above, they
        // can only exist here under force.
        if (!HgDeleteFile(result.databasePath, error) ||
            !HgDeleteFile(result.databasePath + L"-journal", error))
            return HgStatus::Failed;
        CHgDatabaseWriter writer(options, plan, texts);
        if (!writer.Write(result.databasePath, result.summary, error)) {
            // Cleanup errors go to a throwaway string, so error keeps the writer's message.
            std::wstring ignored;
            HgDeleteFile(result.databasePath, ignored);
            HgDeleteFile(result.databasePath + L"-journal", ignored);
            return HgStatus::Failed;
        }
        // The viewer reads at most 6000 IDs of one list and drops a longer list whole.
        if (result.summary.widestPersonDay > 6000)
            result.warnings.push_back(L"a day of the person day index lists " +
                                      HgNumberW(result.summary.widestPersonDay) +
                                      L" peers; the viewer reads lists of at most 6000 IDs");
        // Pictures are written only together with the database.
        if (!plan.pictures.empty()) {
            if (!HgCreateFolders(result.pictureFolder, error))
                return HgStatus::Failed;
            for (const HgPicture& picture : plan.pictures) {
                // Side lengths cycle through 16, 24, 32 and 40 by index, so index 5 gives 24.
                const int side = 16 + static_cast<int>(picture.index % 4) * 8;
                if (!HgWriteFile(result.pictureFolder + Wide(picture.fileName),
                                 HgMakeBitmap(picture.index, side, side), error))
                    return HgStatus::Failed;
            }
        }
    }
    if (wantLegacy) {
        if (!HgCreateFolders(result.legacyFolder, error))
            return HgStatus::Failed;
        CHgLegacyWriter writer(plan, texts);
        if (!writer.Write(result.legacyFolder, result.summary, error))
            return HgStatus::Failed;
    }
    result.milliseconds = ::GetTickCount64() - started;
    return HgStatus::Ok;
}
