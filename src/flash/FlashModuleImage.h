#pragma once

// What a module load is about to send, for the report: the image's source
// (built-in or a file named on the command line), its version and its size.

#include "CFlashReport.h"

class CUpgradeData;

// data: the catalogue the load sends from; fromFile: the run loads module
// files (their version is unknown); words: the catalogue counts 32-bit words
// (DSP). The size is that of every image the catalogue holds.
CFlashReport::ModuleImage FlashModuleImage(CUpgradeData& data, bool fromFile, bool words);
