// The rules of a unit's job that the wizard's pages and rxx4-flash share:
// default selection, video boards and their configuration word, the second
// read, the programmer of each board load and the exit status.
#include "CUnitJob.h"

#include "CComPort.h"
#include "CDspProgrammer.h"
#include "CUpgradeSetup.h"
#include "CZN782MProgrammer.h"
#include "CZN782Programmer.h"
#include "FirmwareImages.h"
#include "LoadResults.h"
#include "ModuleLoads.h"
#include "Versions.h"

#include <wx/log.h>

namespace
{
// Bits of the configuration word that the video options own; the rest is kept.
constexpr uint32_t kOptionBits = 0xFFFFFF00u;
constexpr uint32_t kHx450AvBit = 1u << 8;
constexpr uint32_t kHx420Mark = 1u << 28;

bool IsR514OrR516(const wxString& model)
{
    return model.IsSameAs(wxS("R514"), false) || model.IsSameAs(wxS("R516"), false);
}
} // namespace

CUnitJob::DefaultChoice CUnitJob::DefaultLoad(const wxString& latest, const wxString& detected)
{
    int major = 0, minor = 0, beta = 0;
    wxChar letterA = 0, letterB = 0;
    const bool comparable = ParseVersion(latest, major, minor, beta, letterA) &&
                            ParseVersion(detected, major, minor, beta, letterB) &&
                            letterA == letterB;
    if (!comparable)
        return DefaultChoice::Incomparable;
    return CompareVersions(latest, detected) > 0 ? DefaultChoice::Load : DefaultChoice::UpToDate;
}

bool CUnitJob::TickedByDefault(const wxString& latest, const wxString& detected)
{
    return DefaultLoad(latest, detected) != DefaultChoice::UpToDate;
}

bool CUnitJob::HasVideoLoad(int videoBoard)
{
    return videoBoard == VIDEO_BOARD_HX400 || videoBoard == VIDEO_BOARD_HX420 ||
           videoBoard == VIDEO_BOARD_HX450;
}

bool CUnitJob::HasVideoOptions(const wxString& model, int videoBoard)
{
    return videoBoard == VIDEO_BOARD_HX450 && !IsR514OrR516(model);
}

uint32_t CUnitJob::NormaliseVideoConfig(const wxString& model, int videoBoard, uint32_t word)
{
    if (videoBoard != VIDEO_BOARD_HX420 && !IsR514OrR516(model))
        return word;
    word &= ~kOptionBits;
    if (videoBoard == VIDEO_BOARD_HX420)
        word |= kHx420Mark;
    return word;
}

uint32_t CUnitJob::DefaultVideoOptions(const wxString& model, uint32_t word)
{
    word &= ~kOptionBits;
    if (!IsR514OrR516(model))
        word |= kHx450AvBit;
    return word;
}

void CUnitJob::PrepareSelection(CUpgradeSetup& setup)
{
    // Without a main image for the build the latest versions keep what they
    // held.
    setup.PrepareUpgradeSelection();
    // The ZN782M board's options travel in the configuration word of the main
    // image: a different word means loading the main firmware first.
    const CBuildInfo& selected = setup.m_selected;
    if (selected.m_build.Contains(wxS("ZN782M")) &&
        selected.m_hardwareConfig != setup.m_detected.m_hardwareConfig)
    {
        wxLogMessage("hardware config changed");
        setup.m_buildChangeRequired = true;
    }
}

CUnitReader::Result CUnitJob::ReadAgain(CUpgradeSetup& setup, CProgressSink* progress,
                                        const std::function<bool()>& stopped)
{
    if (setup.m_port == nullptr)
        return CUnitReader::Result::PortLost;
    const wxString model = setup.m_detected.m_model;
    // What the unit ran before this job changed it, for the service record.
    if (setup.m_firstRead.m_model.empty())
        setup.m_firstRead = setup.m_detected;
    setup.m_detected.Clear();
    setup.m_detected.SetModel(model);
    return CUnitReader(setup, *setup.m_port, progress, stopped).Read();
}

std::unique_ptr<CModuleProgrammer> CUnitJob::MakeProgrammer(BoardLoad load, CUpgradeSetup& setup,
                                                            CComPort& port, CLoadFeedback& feedback)
{
    switch (load)
    {
    case BoardLoad::Dsp:
        return std::make_unique<CDspProgrammer>(port, setup.m_dspData, feedback);
    case BoardLoad::ZN782:
        return std::make_unique<CZN782Programmer>(port, setup.m_zn782Data, feedback);
    case BoardLoad::ZN782M:
        break;
    }
    return std::make_unique<CZN782MProgrammer>(port, setup.m_zn782mData, feedback);
}

bool CUnitJob::Applies(BoardLoad load, const CUpgradeSetup& setup)
{
    switch (load)
    {
    case BoardLoad::Dsp:
        return DspLoadApplies(setup);
    case BoardLoad::ZN782:
        return ZN782LoadApplies(setup);
    case BoardLoad::ZN782M:
        break;
    }
    return ZN782MLoadApplies(setup);
}

int CUnitJob::ModuleKind(BoardLoad load)
{
    return load == BoardLoad::Dsp ? MODULE_DSP : MODULE_VIDEO_MCU;
}

bool CUnitJob::AllSelectedLoaded(const CUpgradeSetup& setup)
{
    for (int kind = 0; kind < MODULE_COUNT; ++kind)
    {
        if (setup.m_loadModule[kind] && setup.m_moduleResult[kind] != LoadResults::kProgramOk)
            return false;
    }
    return true;
}

bool CUnitJob::AllSettingsConfirmed(const CUpgradeSetup& setup)
{
    return setup.m_settingsToRestore < 0 || setup.m_settingsConfirmed >= setup.m_settingsToRestore;
}

bool CUnitJob::SettingsFileRestored(const CUpgradeSetup& setup)
{
    if (setup.m_restoreSettingsFile.empty())
        return true;
    // A unit found in its boot ROM gets no settings: the file is not read.
    if (setup.m_recoveryMode)
        return false;
    // Nothing (a run that ended before the restore) or a failure text.
    const wxString& result = setup.m_moduleResult[MODULE_MAIN];
    if (result.empty() || result == LoadResults::kError || result == LoadResults::kProgramError ||
        result == LoadResults::kChecksumError)
        return false;
    return AllSettingsConfirmed(setup);
}

ExitStatus CUnitJob::Status(const CUpgradeSetup& setup)
{
    return AllSelectedLoaded(setup) && AllSettingsConfirmed(setup) && SettingsFileRestored(setup)
               ? ExitStatus::Done
               : ExitStatus::Failed;
}

wxString CUnitJob::RecoveryBuildNames()
{
    wxString names;
    for (const McuImageEntry& entry : McuImageTable)
        names << (names.empty() ? wxS("") : wxS(", ")) << entry.name;
    return names;
}
