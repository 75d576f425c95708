/*
 * Runs one unit job that stops after reading, then sorts its exit status and the setup it filled
 * into a single answer with the identity strings. The setup lives only inside Run, so whatever the
 * getters return is copied out before it ends.
 */
#include "CPortProbe.h"

#include "CUpgradeSetup.h"
#include "FlashStop.h"
#include "FlashText.h"

#include <cstdlib>

CPortProbe::CPortProbe(const std::string& port, bool whole) : m_port(port), m_whole(whole) {}

void CPortProbe::Run()
{
    CUpgradeSetup setup;
    setup.m_portName = wxString::FromUTF8(m_port.c_str());
    JobChoices choices;
    // Exactly one of the two flags is set, so the job ends after the read either way.
    choices.detectOnly = m_whole;
    choices.identifyOnly = !m_whole;
    CUnitJob job(setup, choices);
    const ExitStatus status = job.Run(*this);
    if (status == ExitStatus::Interrupted)
    {
        m_answer = Answer::Stopped;
        return;
    }
    if (status == ExitStatus::PortNotOpened)
    {
        m_answer = Answer::PortError;
        // Without a recorded failure the reason stays empty, though the answer is still PortError.
        if (!setup.m_portOpenFailures.empty())
            m_portError = Utf8(setup.m_portOpenFailures.front().reason);
        return;
    }
    if (status != ExitStatus::Done)
    {
        m_answer = Answer::None;
        return;
    }
    // Tested before the identity is copied: a recovery unit gets only the recovery flag, its
    // serial and model stay empty.
    if (setup.m_recoveryMode)
    {
        m_answer = Answer::Recovery;
        m_identity.recovery = true;
        return;
    }
    m_answer = Answer::Unit;
    const CBuildInfo& detected = setup.m_detected;
    m_identity.serial = Utf8(setup.m_serialNumber);
    m_identity.model = Utf8(detected.m_model);
    if (!m_whole)
        return;
    m_identity.build = Utf8(detected.m_build);
    // Padded to eight hex digits: 0x1A2B becomes "00001A2B".
    m_identity.config = Utf8(wxString::Format("%08X", detected.m_hardwareConfig));
    m_identity.mainVersion = Utf8(detected.m_mainVersion);
    m_identity.dspVersion = Utf8(detected.m_dspVersion);
    m_identity.videoVersion = Utf8(detected.m_videoVersion);
    m_dspBoard = Utf8(detected.GetChoiceName(CHOICE_ROW_DSP));
    m_videoBoard = Utf8(detected.GetChoiceName(CHOICE_ROW_VIDEO));
    m_tuner = Utf8(detected.GetChoiceName(CHOICE_ROW_TUNER));
}

bool CPortProbe::ShouldStop() const
{
    return FlashStopRequested();
}

CLoadFeedback& CPortProbe::ModuleStarted(JobModule, const wxString*)
{
    // A probe's job ends after the read: no load ever starts.
    std::abort();
}
