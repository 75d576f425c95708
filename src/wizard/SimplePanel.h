#pragma once

// The common page of a step: a message at the top, a status line in the
// middle and a progress gauge (range 1000, one phase of weight 1.0) at the
// bottom. All three start hidden; the step shows what it uses. Under the
// gauge a throughput line, shown but empty, carries the rate and time left of
// a module load (CUpgradeStep::ReportTransfer).
//
// Created by a step's CreatePanel on the GUI thread, as a child of the wizard
// dialog, which owns and destroys it.

#include <wx/panel.h>

class wxGaugeEx;
class wxStaticText;

class SimplePanel : public wxPanel
{
public:
    // Control ids, taken from the toolkit's id counter once at start-up.
    static const long ID_STATICTEXT1; // m_message
    static const long ID_STATICTEXT2; // m_status
    static const long ID_GAUGE1;      // m_gauge
    static const long ID_THROUGHPUT;  // m_throughput

    explicit SimplePanel(wxWindow* parent);

    // Puts text into m_message and shows it (the page of a step that only
    // explains something).
    void ShowMessage(const wxString& text);

    // A CStatusText: a new text (SetLabel, also from a posted step event)
    // keeps the line centred across the page and shows it whole.
    wxStaticText* m_status = nullptr;
    wxGaugeEx* m_gauge = nullptr;
    wxStaticText* m_message = nullptr;
    // A CStatusText too: "10.9 kB/s, 0:12 left" while a module loads, else empty.
    wxStaticText* m_throughput = nullptr;
};
