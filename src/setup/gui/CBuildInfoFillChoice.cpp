// The part of CBuildInfo that touches a window: kept in its own library so that
// the build information itself needs no more than wxBase.
#include "CBuildInfo.h"

#include <wx/choice.h>

void CBuildInfo::FillChoice(wxChoice* choice, int row) const
{
    if (choice == nullptr)
        return;
    const wxString previous = choice->GetStringSelection();
    std::vector<ChoiceEntry> entries;
    int selection = -1;
    GetChoiceEntries(row, previous, entries, selection);

    choice->Clear();
    // The table index travels as the item's untyped client data, a number in a pointer.
    for (const ChoiceEntry& entry : entries)
    {
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        choice->Append(entry.name, reinterpret_cast<void*>(static_cast<wxIntPtr>(entry.index)));
    }
    if (selection >= 0)
        choice->SetSelection(selection);
}

int CBuildInfo::GetChoiceClientIndex(const wxChoice* choice, int item)
{
    if (choice == nullptr || item < 0 || static_cast<unsigned>(item) >= choice->GetCount() ||
        !choice->HasClientUntypedData())
        return -1;
    return static_cast<int>(reinterpret_cast<wxIntPtr>(choice->GetClientData(item)));
}
