// CSmsListCtrl: days with SMS messages, their export and deletion.
#include "SmsListCtrl.h"

void CSmsListCtrl::Init() {}

bool CSmsListCtrl::ExportSelectedDay()
{
    return false;
}

bool CSmsListCtrl::DeleteSelectedDay()
{
    return false;
}
