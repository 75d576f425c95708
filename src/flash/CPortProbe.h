#pragma once

// One port of a listing (--list --detect) or of a search by serial number
// (--serial), probed on a worker thread of its own as a unit's job does
// (CUnitJob with detectOnly or identifyOnly): the recovery probe, the model
// query, then what the unit is (the whole read) or only its serial number.
// Nothing is loaded, no setting read or written. Prints nothing; logs
// through the calling thread's target.

#include "CFlashReport.h"
#include "CUnitJob.h"

#include <string>

class CPortProbe : private CJobFront
{
public:
    // What answered on the port.
    enum class Answer
    {
        Unit,      // a unit's main firmware (identity filled)
        Recovery,  // a unit in recovery mode: only its boot ROM answers
        None,      // nothing that answers as a unit
        PortError, // the port would not open (portError says why)
        Stopped,   // Ctrl+C
    };

    // whole: read everything the unit tells (model, build, versions, boards;
    // about ten seconds), else its serial number only.
    CPortProbe(const std::string& port, bool whole);

    // The probe (worker thread).
    void Run();

    const std::string& Port() const { return m_port; }
    Answer GetAnswer() const { return m_answer; }
    const std::string& PortError() const { return m_portError; }
    // Unit: what was read (serial only unless whole).
    const CFlashReport::Identity& GetIdentity() const { return m_identity; }
    // Unit, whole: the boards' names ("unknown" when the unit did not tell).
    const std::string& DspBoard() const { return m_dspBoard; }
    const std::string& VideoBoard() const { return m_videoBoard; }
    const std::string& Tuner() const { return m_tuner; }

private:
    // CJobFront: nothing is loaded, nothing asked.
    bool ShouldStop() const override;
    void Detected() override {}
    void Note(const wxString&) override {}
    void Refused(const wxString&) override {}
    CLoadFeedback& ModuleStarted(JobModule, const wxString*) override;
    void ModuleEnded(JobModule, const wxString&, bool) override {}
    bool RefusedWithoutSettings() const override { return false; }

    std::string m_port;
    bool m_whole;
    Answer m_answer = Answer::None;
    std::string m_portError;
    CFlashReport::Identity m_identity;
    std::string m_dspBoard, m_videoBoard, m_tuner;
};
