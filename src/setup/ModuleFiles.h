#pragma once

// Module files named on a command line, loaded into the setup's catalogues:
// one way for the wizard's options (-mcu, -dsp, -hx400, -hx450) and for
// rxx4-flash's (--mcu, --dsp, --hx400, --hx450). Each marks the module for
// loading and the run as one from files (m_programFromFile), and notes the
// files with their SHA-256 in m_moduleFiles for the service record (the DSP's
// master first, an empty entry for "NULL", then the slave).
//
// option is the option's name as the user typed it ("-mcu", "--dsp-slave"):
// on failure error gets one line naming it, the file and why, for the log and
// the standard error stream (the caller shows it; nothing is printed here).
// A failed call leaves the catalogue as it was. Window-free; any thread that
// owns the setup.
//
// loaded (may be null): a setup that the same call filled from the same files
// before. Its file images are then shared read-only instead of being read
// again (several units load one file); it must outlive setup.

#include <wx/string.h>

class CUpgradeSetup;

// The main MCU's S-record file. config: the configuration word written into
// the image (eight hexadecimal digits), or null to send the file byte for byte.
bool LoadMainModuleFile(CUpgradeSetup& setup, const wxString& option, const wxString& path,
                        const wxString* config, const wxString& configOption, wxString& error,
                        const CUpgradeSetup* loaded = nullptr);

// The DSP's word-list files: master ("NULL": none, the slave only) and, when
// slave is not empty, the slave's file. Refused when no DSP image results.
bool LoadDspModuleFiles(CUpgradeSetup& setup, const wxString& option, const wxString& master,
                        const wxString& slaveOption, const wxString& slave, wxString& error,
                        const CUpgradeSetup* loaded = nullptr);

// A video board's image: the HX400's raw ZN782 image (hx400) or the
// HX420/HX450's ZN782M S-record file; selects that board.
bool LoadVideoModuleFile(CUpgradeSetup& setup, const wxString& option, bool hx400,
                         const wxString& path, wxString& error,
                         const CUpgradeSetup* loaded = nullptr);

// The settings file of a restore, checked before any port is opened: it must
// be a readable regular file of a backup's size from which at least one
// setting is taken (SettingsBackup::Read, which logs what it skipped). error
// names option, the file and why ("no such file", "is a folder", "is not a
// regular file", "cannot be read (permission denied)", "is larger than a
// settings backup can be", "is not a settings backup", "holds no setting").
bool CheckRestoreSettingsFile(const wxString& option, const wxString& path, wxString& error);
