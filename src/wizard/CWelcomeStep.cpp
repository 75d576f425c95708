/*
 * Shows the opening page of an attended run and drops out of runs that proceed without a user.
 * CreatePanel fills a SimplePanel with the text from GetText, which is static and so needs no step
 * object.
 */
#include "CWelcomeStep.h"

#include "CFinishedStep.h"
#include "CUpgradeSetup.h"
#include "NameTables.h"
#include "SimplePanel.h"

#include <wx/intl.h>

wxIMPLEMENT_DYNAMIC_CLASS(CWelcomeStep, wxObject);

bool CWelcomeStep::IsActive()
{
    // A run that ends by itself has no one to press Next.
    return !(m_setup->m_auto || m_setup->m_programFromFile ||
             CFinishedStep::ClosesByItself(*m_setup));
}

wxString CWelcomeStep::GetText()
{
    wxString text = _("Welcome to the <MODEL> firmware loader application.");
    text += _("\n\nThis program is used to upgrade the <MODEL> firmware or to load the correct "
              "firmware after installing an LQX upgrade.");
    text += _("\n\nIt is recommended that speakers and other outputs are disconnected while "
              "performing an upgrade.\n\nPlease press Next to continue.");
    // Replaced once all paragraphs are joined, so this one call fills the placeholder in both the
    // first and the second.
    text.Replace("<MODEL>", ModelFamilyName);
    return text;
}

wxWindow* CWelcomeStep::CreatePanel(wxWindow* dialog)
{
    SimplePanel* panel = new SimplePanel(dialog);
    m_panel = panel;
    panel->ShowMessage(GetText());
    return panel;
}
