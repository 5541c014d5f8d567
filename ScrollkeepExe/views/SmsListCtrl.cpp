// CSmsListCtrl: days with SMS messages, their export and deletion.
#include "SmsListCtrl.h"

#include "ConvPaneParts.h"
#include "ScrollkeepData.h"
#include "TxtFileDialog.h"
#include "ViewerMessages.h"
#include "ViewerResources.h"
#include "WinKit/UiSeam.h"

CSmsListCtrl::~CSmsListCtrl()
{
    // The image list is destroyed explicitly here, since SetListIcon filled it for this control.
    m_images.Destroy();
}

void CSmsListCtrl::Init()
{
    SetExtendedListViewStyle(LVS_EX_UNDERLINEHOT | LVS_EX_ONECLICKACTIVATE | LVS_EX_FULLROWSELECT |
                             LVS_EX_GRIDLINES);
    CreateImageList();
    // The date column is centred at 200 pixels and the SMS column is left-aligned at 500; the
    // header gets the skin bitmap last, once the columns exist.
    const ListColumn columns[] = {{IDS_SK_COLUMN_SMS_DATE, LVCFMT_CENTER, 200},
                                  {IDS_SK_COLUMN_SMS, LVCFMT_LEFT, 500}};
    InsertListColumns(m_hWnd, columns, 2);
    SkinHeader(IDB_SK_HEADER);
}

void CSmsListCtrl::CreateImageList()
{
    SetListIcon(m_hWnd, m_images, ILC_COLOR8 | ILC_MASK, 2, IDI_SK_DATE);
}

int CSmsListCtrl::AddDay(const BX_DateEx& day)
{
    // The row keeps the day number, which export and delete use instead of the displayed text.
    // DeleteSelectedDay frees the row after removing its list item.
    CSmsListItem* pRow = new CSmsListItem(this, day.GetDays());
    int nIndex = InsertRow(GetItemCount(), pRow);
    // The date text is set only when the insert succeeded, because SetText needs the row's index.
    if (nIndex >= 0) {
        CStringW strFormat, strText;
        strFormat.LoadString(IDS_SK_DATE_FORMAT);
        strText.Format(strFormat, day.GetYear(), day.GetMonth(), day.GetDay());
        pRow->SetText(strText, 0, nIndex);
    }
    return nIndex;
}

LRESULT CSmsListCtrl::SendToContentView(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // The list sits in the SMS pane, which sits in the content view, so the grandparent receives
    // the message. Without one, nothing is sent and 0 is answered.
    HWND hView = ::GetParent(::GetParent(m_hWnd));
    return hView != nullptr ? ::SendMessageW(hView, uMsg, wParam, lParam) : 0;
}

CSmsListItem* CSmsListCtrl::GetSelectedRow(int& nIndex) const
{
    // The index is -1 when no row is selected; every caller treats a null row as "nothing to act
    // on".
    nIndex = GetFirstSelected();
    return static_cast<CSmsListItem*>(GetRow(nIndex));
}

void CSmsListCtrl::OnItemChanged(NMLISTVIEW* pInfo)
{
    // Only notifications that give a row the focus count, so losing selection or focus never
    // switches the shown day.
    if (!(pInfo->uNewState & LVIS_FOCUSED)) {
        return;
    }
    int nIndex = -1;
    CSmsListItem* pRow = GetSelectedRow(nIndex);
    if (pRow == nullptr) {
        return;
    }
    m_nShownDay = pRow->m_nDay;
    SendToContentView(WM_SK_SMS_DAY, static_cast<WPARAM>(m_nShownDay), 0);
}

bool CSmsListCtrl::ExportSelectedDay()
{
    int nIndex = -1;
    CSmsListItem* pRow = GetSelectedRow(nIndex);
    if (pRow == nullptr || m_pData == nullptr) {
        return false;
    }
    BX_DateEx day(pRow->m_nDay);
    BX_List<CSmsRecord> list;
    // The day is loaded before the dialog opens. The name is the owner's ID text, the day written
    // with "-" separators, and the suffix resource string.
    m_pData->LoadSmsDay(day, list);
    CStringW strName = m_pData->m_ownerId.FormatW() + day.FormatW(0, "-");
    CStringW strSuffix;
    strSuffix.LoadString(IDS_SK_SMS_FILE_NAME);
    strName += strSuffix;
    CStringW strPath;
    // A cancelled dialog and a file that cannot be created both answer false; Open has already
    // told the user in the second case.
    if (!ChooseTxtExportPath(::GetActiveWindow(), strName, nullptr, strPath)) {
        return false;
    }
    CTxtExportFile file;
    if (!file.Open(strPath, m_hWnd)) {
        return false;
    }
    bool bOk = file.Finish(m_pData->ExportSmsText(file.Get(), list));
    ReportExportResult(m_hWnd, bOk, IDS_SK_SMS_EXPORT_DONE);
    return bOk;
}

bool CSmsListCtrl::DeleteSelectedDay()
{
    int nIndex = -1;
    CSmsListItem* pRow = GetSelectedRow(nIndex);
    if (pRow == nullptr || m_pData == nullptr) {
        return false;
    }
    // The text is read before the row goes away, and is used only in the question.
    CStringW strDate = GetItemText(nIndex, 0);
    CStringW strAsk, strCaption, strQuestion;
    strAsk.LoadString(IDS_SK_ASK_DELETE_SMS_DAY);
    strCaption.LoadString(IDS_SK_BOX_CAPTION);
    strQuestion.Format(strAsk, static_cast<const wchar_t*>(strDate));
    if (WinKit::UiSeam().ShowMessageBox(m_hWnd, strQuestion, strCaption,
                                        MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK) {
        // Cancelling still answers true, because a row was selected; false is kept for "nothing to
        // delete".
        return true;
    }
    // The row's own day number: the text is made from a translation's date format and need not
    // read back as a date.
    if (m_pData->DeleteSmsDay(BX_DateEx(pRow->m_nDay)) != 0) {
        ReportDeleteRefused(m_hWnd);  // the store kept the day: so does the list
        return true;
    }
    DeleteItem(nIndex);
    // Deleted only after DeleteItem, once the control no longer refers to the row.
    delete pRow;
    int nCount = GetItemCount();
    if (nCount == 0) {
        SendToContentView(WM_SK_SMS_DAY, 0, 0);
        return true;
    }
    // The row that moved into the deleted slot is selected, or the new last row. Deleting index 1
    // of 5 selects index 1; deleting index 4 of 5 leaves 4 rows and selects index 3.
    int nSelect = nIndex < nCount ? nIndex : nCount - 1;
    SetItemState(nSelect, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EnsureVisible(nSelect, FALSE);
    return true;
}
