#include "CGaugeProgressSink.h"

#include "CUpgradeStep.h"

void CGaugeProgressSink::SetProgress(int percent)
{
    m_step.SetGaugeValue(m_gauge, percent);
}
