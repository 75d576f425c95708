/*
 * Builds a step's page as one column, with its message, status line and gauge hidden until they
 * are needed. Hidden controls take no room in the sizer, so whoever shows one must lay the page
 * out again, as ShowMessage does.
 */
#include "SimplePanel.h"

#include "CStatusText.h"
#include "CWrappedText.h"
#include "wxGaugeEx.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

const long SimplePanel::ID_STATICTEXT1 = wxNewId();
const long SimplePanel::ID_STATICTEXT2 = wxNewId();
const long SimplePanel::ID_GAUGE1 = wxNewId();
const long SimplePanel::ID_THROUGHPUT = wxNewId();

SimplePanel::SimplePanel(wxWindow* parent)
{
    // Hidden before the native window exists, so the page does not appear half built; the wizard
    // shows it once it is laid out.
    Hide();
    Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "wxID_ANY");

    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    // Shown whole at the page's width, however long the text put in later.
    m_message = CWrappedText::Add(this, sizer, "Label", ID_STATICTEXT1, "ID_STATICTEXT1");
    m_message->Hide();
    // This spacer and the one below the status line share the spare height equally, which keeps
    // that line midway between message and gauge.
    sizer->Add(-1, -1, 1, wxALL, 5);
    // Stays centred across the page whatever text a worker puts in.
    m_status = new CStatusText(this, ID_STATICTEXT2, "Label", wxDefaultPosition, wxDefaultSize,
                               wxALIGN_CENTRE, "ID_STATICTEXT2");
    m_status->Hide();
    sizer->Add(m_status, 0, wxALL | wxEXPAND, 5);
    sizer->Add(-1, -1, 1, wxALL, 5);
    m_gauge = new wxGaugeEx(this, ID_GAUGE1, 1000, wxDefaultPosition, wxDefaultSize,
                            wxGA_HORIZONTAL, wxDefaultValidator, "ID_GAUGE1");
    m_gauge->Hide();
    sizer->Add(m_gauge, 0, wxALL | wxEXPAND, 5);
    m_throughput = new CStatusText(this, ID_THROUGHPUT, wxEmptyString, wxDefaultPosition,
                                   wxDefaultSize, wxALIGN_CENTRE, "ID_THROUGHPUT");
    sizer->Add(m_throughput, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 5);

    SetSizer(sizer);
    sizer->Fit(this);
    sizer->SetSizeHints(this);

    const double single[] = {1.0};
    m_gauge->SetPhases(single, 1);
}

void SimplePanel::ShowMessage(const wxString& text)
{
    // Setting the label may lay the page out while the message is still hidden and skipped, so the
    // layout after Show is the one that gives it room.
    m_message->SetLabel(text);
    m_message->Show();
    Layout();
}
