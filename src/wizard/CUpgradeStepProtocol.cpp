// The step base's protocol members: the setup's port handed to the window-free
// protocol code, the step's gauge as its progress sink.
#include "CUpgradeStep.h"

#include "CComPort.h"
#include "CGaugeProgressSink.h"
#include "CUpgradeSetup.h"
#include "UnitProtocol.h"

wxString CUpgradeStep::QueryValue(const wxString& key, int timeoutMs)
{
    return UnitProtocol::QueryValue(*m_setup->m_port, key, timeoutMs);
}

bool CUpgradeStep::DownloadBootLoader(const unsigned char* image, int length,
                                      const wxString& readyPattern)
{
    return UnitProtocol::DownloadBootLoader(*m_setup->m_port, image, length, readyPattern);
}

void CUpgradeStep::BreakAndSettle()
{
    UnitProtocol::BreakAndSettle(*m_setup->m_port);
}

bool CUpgradeStep::SendBlocks(const unsigned char* data, unsigned length, unsigned blockSize,
                              unsigned window, int ackTimeoutMs, wxGaugeEx* gauge)
{
    CGaugeProgressSink progress(*this, gauge);
    return UnitProtocol::SendBlocks(*m_setup->m_port, data, length, blockSize, window, ackTimeoutMs,
                                    &progress);
}

bool CUpgradeStep::ReadUInt32(uint32_t& value, int timeoutMs)
{
    return UnitProtocol::ReadUInt32(*m_setup->m_port, value, timeoutMs);
}

bool CUpgradeStep::VerifyChecksum(uint32_t expected, int timeoutMs)
{
    return UnitProtocol::VerifyChecksum(*m_setup->m_port, expected, timeoutMs);
}
