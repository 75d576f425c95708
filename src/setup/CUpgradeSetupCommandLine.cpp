// The options a technician gives the loader on its command line. They only fill
// the setup; the steps read it when they come.
#include "CUpgradeSetup.h"

#include "LogText.h"

#include <wx/log.h>
#include <wx/regex.h>

#include <cstdio>

namespace
{

// Why the run ends, in the log and as one line on the standard error stream:
// the technician who typed the command sees it where he typed it.
void Refuse(const wxString& text)
{
    wxLogMessage(wxS("%s"), text);
    std::fprintf(stderr, "rxx4-loader: %s\n", static_cast<const char*>(text.utf8_str()));
    std::fflush(stderr);
}

// Loads a module file into a catalogue; a file that cannot be used ends the run,
// and the log and the standard error stream say which and why.
bool LoadModuleFile(CUpgradeData& data, const wxString& option, const wxString& path, int image)
{
    if (data.LoadFile(path, image))
        return true;
    const wxString why =
        data.GetLoadError().empty() ? wxString(wxS("cannot be used")) : data.GetLoadError();
    Refuse(wxString::Format(wxS("module file for -%s refused: %s %s"), option, LogText(path), why));
    return false;
}

// A Windows port name: "COM" and its number, in any letter case.
bool IsWindowsPortName(const wxString& name)
{
    static const wxRegEx pattern(wxS("^com[0-9]+$"), wxRE_EXTENDED | wxRE_ICASE | wxRE_NOSUB);
    return pattern.Matches(name);
}

// The arguments of one run and how far they have been used.
class ArgumentWalk
{
public:
    ArgumentWalk(int argc, const wxChar* const* argv) : m_argc(argc), m_argv(argv) {}

    bool AtEnd() const { return m_next >= m_argc; }
    // The next argument, used up.
    wxString Take() { return wxString(m_argv[m_next++]); }
    // The next argument when there is one and it is no option word: an option's
    // optional second value.
    bool TakeSecondValue(wxString& value)
    {
        if (AtEnd())
            return false;
        const wxString next(m_argv[m_next]);
        if (next.StartsWith(wxS("-")))
            return false;
        value = next;
        ++m_next;
        return true;
    }

private:
    const int m_argc;
    const wxChar* const* const m_argv;
    int m_next = 1; // argv[0] is the program's path
};

} // namespace

CommandLineOutcome CUpgradeSetup::ApplyCommandLine(int argc, const wxChar* const* argv)
{
    if (argc > 1 && argv != nullptr)
    {
        wxString line;
        for (int i = 0; i < argc; ++i)
            line += (i > 0 ? wxS(" ") : wxS("")) + LogText(wxString(argv[i]));
        wxLogMessage(wxS("command line: %s"), line);
    }

    ArgumentWalk walk(argc, argv);
    while (argv != nullptr && !walk.AtEnd())
    {
        const wxString word = walk.Take().Lower();
        if (!word.StartsWith(wxS("-")))
            return CommandLineOutcome::Help;
        const wxString option = word.Mid(1);
        // An option that takes a value is only that option when a value follows.
        const bool valueFollows = !walk.AtEnd();

        if (option == wxS("auto"))
            m_auto = true;
        else if (option == wxS("model") && valueFollows)
        {
            const wxString model = walk.Take().Upper();
            if (FindName(model, ModelNames, MODEL_COUNT) < 0)
                return CommandLineOutcome::Help;
            m_forcedModel = model;
        }
        else if (option == wxS("com") && valueFollows)
        {
            const wxString port = walk.Take();
            m_commandLinePort = IsWindowsPortName(port) ? port.Upper() : port;
        }
        else if (option == wxS("mcu") && valueFollows)
        {
            if (!LoadModuleFile(m_mcuData, option, walk.Take(), 0))
                return CommandLineOutcome::Refused;
            wxString config;
            if (walk.TakeSecondValue(config) &&
                (!m_selected.ParseHardwareConfig(config) ||
                 !m_mcuData.SetHardwareConfig(m_selected.m_hardwareConfig)))
            {
                Refuse(wxString::Format(wxS("configuration word for -mcu refused: %s is not eight "
                                            "hexadecimal digits"),
                                        LogText(config)));
                return CommandLineOutcome::Refused;
            }
            m_loadModule[MODULE_MAIN] = true;
            m_programFromFile = true;
        }
        else if (option == wxS("dsp") && valueFollows)
        {
            // The master may be "NULL": only the slave DSP is loaded then.
            if (!LoadModuleFile(m_dspData, option, walk.Take(), 0))
                return CommandLineOutcome::Refused;
            wxString slave;
            if (walk.TakeSecondValue(slave) && !LoadModuleFile(m_dspData, option, slave, 1))
                return CommandLineOutcome::Refused;
            if (m_dspData.GetImageCount() == 0)
            {
                Refuse(wxS("module files for -dsp refused: no DSP image in them"));
                return CommandLineOutcome::Refused;
            }
            m_loadModule[MODULE_DSP] = true;
            m_programFromFile = true;
        }
        else if ((option == wxS("hx400") || option == wxS("hx450")) && valueFollows)
        {
            const bool hx400 = option == wxS("hx400");
            CUpgradeData& data = hx400 ? static_cast<CUpgradeData&>(m_zn782Data)
                                       : static_cast<CUpgradeData&>(m_zn782mData);
            if (!LoadModuleFile(data, option, walk.Take(), 0))
                return CommandLineOutcome::Refused;
            m_selected.m_videoBoard = hx400 ? 2 : 4;
            m_loadModule[MODULE_VIDEO_MCU] = true;
            m_programFromFile = true;
        }
        else if (option == wxS("log-settings"))
            m_logSettings = true;
        else if (option == wxS("fast"))
            m_fast = true;
        else if (option == wxS("trace") && valueFollows)
            m_traceFile = walk.Take();
        else if (option == wxS("restore-settings") && valueFollows)
            m_restoreSettingsFile = walk.Take();
        else
            return CommandLineOutcome::Help;
    }
    return CommandLineOutcome::Go;
}
