#include "CComPortStep.h"

#include "CUpgradeSetup.h"
#include "ComPortPanel.h"

#include <wx/combobox.h>

wxIMPLEMENT_DYNAMIC_CLASS(CComPortStep, wxObject);

bool CComPortStep::IsActive()
{
    if (m_setup->m_commandLinePort.empty())
        return true;
    m_setup->m_portName = m_setup->m_commandLinePort;
    return false;
}

wxWindow* CComPortStep::CreatePanel(wxWindow* dialog)
{
    m_portPanel = new ComPortPanel(dialog);
    m_panel = m_portPanel;
    return m_portPanel;
}

int CComPortStep::GetNextStep()
{
    // A name typed by the user selects no entry: it is taken as it stands.
    if (m_portPanel->m_portCombo->GetSelection() != 0)
        m_setup->m_portName = m_portPanel->m_portCombo->GetValue();
    else
        m_setup->m_portName.clear();
    m_setup->m_buildChangeRequired = false;
    return STEP_NEXT;
}
