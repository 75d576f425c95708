// The step base's protocol members: the setup's port handed to the window-free
// protocol code.
#include "CUpgradeStep.h"

#include "CComPort.h"
#include "CUpgradeSetup.h"
#include "UnitProtocol.h"

wxString CUpgradeStep::QueryValue(const wxString& key, int timeoutMs)
{
    return UnitProtocol::QueryValue(*m_setup->m_port, key, timeoutMs);
}
